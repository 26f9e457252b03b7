#pragma once
// The component framework's base classes: TPersistent (assignment, defined properties),
// TComponent (owner, owned components, name, state, notifications) and TCollection with its
// items. Every streamable class declares KX_CLASS in its body and defines StaticClass() with a
// TClassBuilder listing its published properties (TypInfo.h).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/TypInfo.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

class TFiler;
class TReader;
class TWriter;

KX_DECLARE_EXCEPTION(EComponentError, Exception)
KX_DECLARE_EXCEPTION(EInvalidImage, EFilerError)

// Declares the class's type information; the .cpp defines StaticClass().
#define KX_CLASS(Name)                                                 \
 public:                                                               \
  static ::kx::TClass StaticClass();                                   \
  ::kx::TClass ClassType() const override { return StaticClass(); }   \
                                                                       \
 private:

class TPersistent : public TObject {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  ~TPersistent() override = default;

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType()->ClassName; }
  bool InheritsFrom(TClass ancestor) const { return ClassType()->InheritsFrom(ancestor); }

  // Copies Source into this object: Source->AssignTo(this); a nil source or one that cannot be
  // copied raises EConvertError "Cannot assign a %s to a %s".
  virtual void Assign(const TPersistent* source);
  // Runs once after the factory constructed the object, before any stream is read into it: the
  // place for start-up work that needs the object's final class (virtual calls).
  virtual void AfterConstruction() {}
  // The object that owns this one (for name paths and collections); nullptr when none.
  virtual TPersistent* GetOwner() const { return nullptr; }
  virtual std::string GetNamePath() const { return ClassName(); }

  // Registers properties stored beyond the published ones (DefineProperty,
  // DefineBinaryProperty). Called by the writer after the published properties and by the reader
  // when a stream names a property that is not published.
  virtual void DefineProperties(TFiler& filer);

 protected:
  virtual void AssignTo(TPersistent* dest) const;
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

enum TComponentStateBit : Word {
  csLoading = 0x0001,
  csReading = 0x0002,
  csWriting = 0x0004,
  csDestroying = 0x0008,
  csDesigning = 0x0010,
  csAncestor = 0x0020,
  csUpdating = 0x0040,
  csFixups = 0x0080,
  csFreeNotification = 0x0100,
  csInline = 0x0200,
  csDesignInstance = 0x0400,
};
using TComponentState = Word;

enum TOperation { opInsert, opRemove };

using TGetChildProc = std::function<void(class TComponent*)>;

class TComponent : public TPersistent {
  KX_CLASS(TComponent)

 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* GetOwner() const override { return owner_; }
  TComponent* Owner() const { return owner_; }
  Integer ComponentCount() const { return Integer(components_.size()); }
  TComponent* Components(Integer index) const;
  Integer ComponentIndex() const;
  // Finds an owned component by name, without regard to ASCII case; nullptr when absent.
  TComponent* FindComponent(std::string_view name) const;

  const std::string& GetName() const { return name_; }
  // A name is empty or an identifier (letter or "_", then letters, digits, "_"); otherwise
  // EComponentError "'%s' is not a valid component name". Within one owner names are unique:
  // EComponentError "A component named %s already exists".
  virtual void SetName(const std::string& newName);
  Integer GetTag() const { return tag_; }
  void SetTag(Integer v) { tag_ = v; }
  std::string GetNamePath() const override { return name_; }

  TComponentState ComponentState() const { return state_; }
  bool HasState(TComponentState bits) const { return (state_ & bits) != 0; }
  // Sets or clears csDesigning here and in every owned component.
  void SetDesigning(bool value, bool setChildren = true);

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  void DestroyComponents();
  // Sets csDestroying here and in owned components; destructors of derived classes may call it
  // first so that notifications see the object going.
  void Destroying();

  // Asks Component to tell this one (Notification opRemove) when it is freed, across owners.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Streaming: the components written as this one's children, their owner and parent when read.
  virtual void GetChildren(const TGetChildProc& proc, TComponent* root);
  virtual TComponent* GetChildOwner() { return nullptr; }
  virtual TComponent* GetChildParent() { return this; }
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* /*parent*/) {}
  virtual void ReadState(TReader& reader);
  virtual void WriteState(TWriter& writer);

  // Called after the component and all others read with it are loaded; clears csLoading.
  virtual void Loaded();
  virtual void Notification(TComponent* component, TOperation operation);

  // The reader and writer set and clear the streaming states.
  void SetComponentStateBits(TComponentState bits) { state_ |= bits; }
  void ClearComponentStateBits(TComponentState bits) { state_ &= TComponentState(~bits); }

 protected:
  virtual void ValidateRename(TComponent* component, const std::string& curName,
                              const std::string& newName);

 private:
  void Insert(TComponent* c);
  void Remove(TComponent* c);

  TComponent* owner_ = nullptr;
  std::string name_;
  Integer tag_ = 0;
  TComponentState state_ = 0;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

bool IsValidIdent(std::string_view ident);

class TCollection;

class TCollectionItem : public TPersistent {
  KX_CLASS(TCollectionItem)

 public:
  explicit TCollectionItem(TCollection* collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return collection_; }
  void SetCollection(TCollection* value);
  Integer GetIndex() const;
  // Moves the item to another position in its collection.
  virtual void SetIndex(Integer value);
  Integer ID() const { return id_; }
  TPersistent* GetOwner() const override;
  virtual std::string GetDisplayName() const { return ClassName(); }
  std::string GetNamePath() const override;

 protected:
  // Tells the collection (Update) unless it is updating: the item, or nil when AllItems.
  void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  Integer id_ = 0;
};

class TCollection : public TPersistent {
  KX_CLASS(TCollection)

 public:
  explicit TCollection(TClass itemClass);
  ~TCollection() override;

  TClass ItemClass() const { return itemClass_; }
  Integer Count() const { return Integer(items_.size()); }
  // EListError "List index out of bounds (%d)" outside 0 .. Count-1.
  TCollectionItem* Items(Integer index) const;
  TCollectionItem* Add();
  TCollectionItem* Insert(Integer index);
  void Delete(Integer index);
  void Clear();
  TCollectionItem* FindItemID(Integer id) const;

  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  Integer UpdateCount() const { return updateCount_; }
  // Called after changes while not updating: the item changed, or nil for the whole collection.
  virtual void Update(TCollectionItem* /*item*/) {}

  // Replaces the items with copies (Assign) of Source's items.
  void Assign(const TPersistent* source) override;
  std::string GetNamePath() const override;

 protected:
  void Changed();
  // Called when an item joins (before Changed) and just before one leaves.
  virtual void Added(TCollectionItem* /*item*/) {}
  virtual void Deleting(TCollectionItem* /*item*/) {}

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  TClass itemClass_;
  std::vector<TCollectionItem*> items_;
  Integer updateCount_ = 0;
  Integer nextId_ = 0;
};

// A collection with an owner (for name paths and GetOwner).
class TOwnedCollection : public TCollection {
  KX_CLASS(TOwnedCollection)

 public:
  TOwnedCollection(TPersistent* owner, TClass itemClass) : TCollection(itemClass), owner_(owner) {}
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

// The class of the object, for code that holds a class reference.
template <class T>
TClass ClassOf() {
  return T::StaticClass();
}

}  // namespace kx
