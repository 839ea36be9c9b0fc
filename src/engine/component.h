// Components and controls: the ownership and parent structure every report
// part lives in. An owner destroys what it owns and keeps the owned names in
// creation order; a parent holds its controls in placing order and lends them
// its font until they get one of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics.h"

namespace virelo::engine {

// Moves on at every change to any report's bands (their order or types) or
// to any component's children: what lets the item store keep what it has
// learnt of a band's items, and know when to learn it again.
inline std::uint32_t g_shapeGeneration = 1;
inline void ShapeChanged() noexcept { ++g_shapeGeneration; }

// Lets maps keyed by std::string be searched with a string_view.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class TComponent {
 public:
  TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  virtual ~TComponent();

  const std::string& Name() const { return name_; }
  // Overrides call this one: it keeps the owner's name index.
  virtual void SetName(const std::string& name);

  TComponent* Owner() const { return owner_; }
  // Position in the owner's component list.
  std::size_t OwnedIndex() const { return ownedIndex_; }
  std::size_t ComponentCount() const { return components_.size(); }
  TComponent* Component(std::size_t i) const { return components_[i].get(); }
  // Whether a component this one owns bears the name; empty names never count.
  // Indexed, so a definition with many fields is read in linear time.
  bool OwnsName(std::string_view name) const;

  // Creates a component owned by this one, appended to its component list.
  template <class T, class... Args>
  T* CreateOwned(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    raw->owner_ = this;
    raw->ownedIndex_ = components_.size();
    components_.push_back(std::move(owned));
    return raw;
  }

 private:
  std::string name_;
  TComponent* owner_ = nullptr;
  std::size_t ownedIndex_ = 0;
  std::vector<std::unique_ptr<TComponent>> components_;
  // Owned components by non-empty name: how many bear each.
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> ownedNames_;
};

class TControl : public TComponent {
 public:
  ~TControl() override;

  TControl* Parent() const { return parent_; }
  // Moves the control to the end of the new parent's controls.
  virtual void SetParent(TControl* parent);
  std::size_t ControlCount() const { return controls_.size(); }
  TControl* Control(std::size_t i) const { return controls_[i]; }
  // The position of the first control bearing exactly the name, or -1.
  std::ptrdiff_t ControlIndex(std::string_view name) const;
  // Overrides call this one: it keeps the parent's name index.
  void SetName(const std::string& name) override;

  // The parent's font while this control has none of its own.
  const platform::TFont& Font() const {
    return (parentFont_ && parent_) ? parent_->Font() : font_;
  }
  bool ParentFont() const { return parentFont_ && parent_; }
  void SetFont(const platform::TFont& font) {
    font_ = font;
    parentFont_ = false;
  }
  // A font to change in place; from then on it is the control's own.
  platform::TFont& FontForChange() {
    if (ParentFont()) font_ = parent_->Font();
    parentFont_ = false;
    return font_;
  }

 private:
  TControl* parent_ = nullptr;
  std::vector<TControl*> controls_;  // not owned
  // The first position of each control name, built at the first look-up so
  // a host that looks up every item of a large band pays once; appends keep
  // it, anything that shifts or renames a control drops it.
  mutable std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> controlIndex_;
  mutable bool controlIndexed_ = false;
  void DropControl(TControl* child);
  void ForgetControlIndex() const;
  platform::TFont font_;
  bool parentFont_ = true;
};

}  // namespace virelo::engine
