/*
 * Keeps ownership, which decides lifetime, apart from the parent links, which order controls for
 * placing. A rename touches both: the owner counts its components' names, and the parent drops its
 * index from name to position, which the next ControlIndex call builds again.
 */
#include "engine/component.h"

#include <algorithm>

namespace virelo::engine {

TComponent::~TComponent() {
  ownedNames_.clear();
  // Last created goes first, so nothing outlives what it was built on.
  while (!components_.empty()) components_.pop_back();
}

void TComponent::SetName(const std::string& name) {
  if (owner_ && name != name_) {
    auto& names = owner_->ownedNames_;
    if (!name_.empty()) {
      const auto it = names.find(name_);
      if (it != names.end() && --it->second == 0) names.erase(it);
    }
    if (!name.empty()) ++names[name];
  }
  name_ = name;
}

bool TComponent::OwnsName(std::string_view name) const {
  return !name.empty() && ownedNames_.find(name) != ownedNames_.end();
}

TControl::~TControl() {
  // Children are not owned here and may live on; clearing their link keeps their destructors from
  // calling a dead parent.
  for (TControl* child : controls_) child->parent_ = nullptr;
  if (parent_) parent_->DropControl(this);
}

void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  ShapeChanged();
  if (parent_) parent_->DropControl(this);
  parent_ = parent;
  if (!parent_) return;
  // Done before the append, so the size is the new control's position; a name already indexed
  // keeps its first position.
  if (parent_->controlIndexed_) parent_->controlIndex_.try_emplace(Name(), parent_->controls_.size());
  parent_->controls_.push_back(this);
}

void TControl::SetName(const std::string& name) {
  if (parent_ && name != Name()) parent_->ForgetControlIndex();
  TComponent::SetName(name);
}

// Searched from the end: a report is taken apart newest first, so each
// field leaving its band is the band's last.
void TControl::DropControl(TControl* child) {
  const auto it = std::find(controls_.rbegin(), controls_.rend(), child);
  // A reverse iterator's base lies one element further on: dropping B from A, B, C, it.base()
  // points at C and the next one's base at B.
  if (it != controls_.rend()) controls_.erase(std::next(it).base());
  ShapeChanged();
  ForgetControlIndex();
}

void TControl::ForgetControlIndex() const {
  if (!controlIndexed_) return;
  controlIndex_ = {};
  controlIndexed_ = false;
}

std::ptrdiff_t TControl::ControlIndex(std::string_view name) const {
  if (!controlIndexed_) {
    controlIndex_.reserve(controls_.size());
    for (std::size_t i = 0; i < controls_.size(); ++i) controlIndex_.try_emplace(controls_[i]->Name(), i);
    controlIndexed_ = true;
  }
  const auto it = controlIndex_.find(name);
  return it == controlIndex_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
}

}  // namespace virelo::engine
