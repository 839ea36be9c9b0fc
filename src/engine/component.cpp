#include "engine/component.h"

#include <algorithm>

namespace virelo::engine {

TComponent::~TComponent() {
  // Last created goes first, so nothing outlives what it was built on.
  while (!components_.empty()) components_.pop_back();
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
