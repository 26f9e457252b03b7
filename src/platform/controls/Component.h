#pragma once
// Stand-in for the component framework's TObject and TComponent, kept to the members the
// windowing classes use (Owner, owned components, Name, Tag, ComponentState, Notification). It is
// replaced by the component framework's classes when those are available to this layer.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TComponentState = Word;
enum : TComponentState {
  csLoading = 0x1, csReading = 0x2, csWriting = 0x4, csDestroying = 0x8, csDesigning = 0x10
};
enum TOperation : Byte { opInsert, opRemove };

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
  }
  ~TComponent() override {
    ComponentState |= csDestroying;
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
  }
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* GetOwner() const { return owner_; }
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
  virtual void Notification(TComponent*, TOperation) {}
  virtual void Loaded() { ComponentState &= TComponentState(~csLoading); }
  bool IsDestroying() const { return (ComponentState & csDestroying) != 0; }

  std::string Name;
  Integer Tag = 0;
  TComponentState ComponentState = 0;

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};

}  // namespace kx
