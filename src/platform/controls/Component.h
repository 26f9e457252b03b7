#pragma once
// Stand-in for the component framework's TComponent, with the same members as far as the
// windowing classes use them (Owner, owned components, name, tag, state, Notification). It gives
// way to the component framework's class as soon as that is available to this layer.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

namespace kx {

using TComponentState = Word;
enum : TComponentState {
  csLoading = 0x1, csReading = 0x2, csWriting = 0x4, csDestroying = 0x8, csDesigning = 0x10
};
enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
  }
  ~TComponent() override {
    Destroying();
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
  }
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  virtual void AfterConstruction() {}
  TComponent* Owner() const { return owner_; }
  Integer ComponentCount() const { return Integer(components_.size()); }
  TComponent* Components(Integer i) const { return components_.at(size_t(i)); }
  void InsertComponent(TComponent* c) {
    if (c->owner_) c->owner_->RemoveComponent(c);
    c->owner_ = this;
    components_.push_back(c);
    Notification(c, opInsert);
  }
  void RemoveComponent(TComponent* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it == components_.end()) return;
    components_.erase(it);
    c->owner_ = nullptr;
    Notification(c, opRemove);
  }
  // Frees the owned components, last first.
  void DestroyComponents() {
    while (!components_.empty()) {
      TComponent* c = components_.back();
      RemoveComponent(c);
      delete c;
    }
  }
  void Destroying() { state_ |= csDestroying; }
  virtual void Notification(TComponent*, TOperation) {}
  virtual void Loaded() { state_ &= TComponentState(~csLoading); }

  const std::string& GetName() const { return name_; }
  virtual void SetName(const std::string& name) { name_ = name; }
  Integer GetTag() const { return tag_; }
  void SetTag(Integer v) { tag_ = v; }
  TComponentState ComponentState() const { return state_; }
  bool HasState(TComponentState bits) const { return (state_ & bits) != 0; }
  void SetComponentStateBits(TComponentState bits) { state_ |= bits; }
  void ClearComponentStateBits(TComponentState bits) { state_ &= TComponentState(~bits); }

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::string name_;
  Integer tag_ = 0;
  TComponentState state_ = 0;
};

}  // namespace kx
