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
  for (TControl* child : controls_) child->parent_ = nullptr;
  if (parent_) std::erase(parent_->controls_, this);
}

void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  if (parent_) std::erase(parent_->controls_, this);
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
}

}  // namespace virelo::engine
