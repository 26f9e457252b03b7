/*
 * Keeps trees of owned objects alive and in order: components owned by components, and items owned
 * by collections. Each link is a raw pointer in the owner's list plus a back pointer in the child,
 * and the insert and remove helpers change both sides together. Deleting an owner deletes what it
 * owns, last added first, while a child deleted by itself first leaves its owner's list. Component
 * changes travel down the tree as Notification calls; collection changes end in Update, held back
 * while updateCount_ is above zero. The StaticClass functions supply the type information by which
 * the streaming code finds properties and creates objects.
 */
#include "platform/classes/Classes.h"

#include <algorithm>

#include "platform/classes/Filer.h"

namespace kx {

// ---- TPersistent ----

TClass TPersistent::StaticClass() {
  // Built at the first call, so a derived class that asks for its ancestor's information gets it
  // ready, whatever the order of static initialization.
  static const TClassInfo info = TClassBuilder<TPersistent>("TPersistent", nullptr).Build();
  return &info;
}

void TPersistent::Assign(const TPersistent* source) {
  // AssignError does not return, so the call below is not reached with a null source.
  if (!source) AssignError(nullptr);
  source->AssignTo(this);
}

// The error is raised on the destination, so its class comes second: a TComponent assigned to a
// TCollection gives "Cannot assign a TComponent to a TCollection".
void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  std::string sourceName = source ? source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler& /*filer*/) {}

// ---- TComponent ----

TClass TComponent::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TComponent> b("TComponent", TPersistent::StaticClass());
    // Name is not stored as a property because TWriter::WriteData puts it in the component's
    // header, from which the reader sets it.
    b.Str("Name", &TComponent::GetName, &TComponent::SetName).Stored = [](const TPersistent&) {
      return false;
    };
    b.Int("Tag", &TComponent::GetTag, &TComponent::SetTag, 0);
    return b.Build();
  }();
  return &info;
}

// ASCII only, and a dot is refused, which leaves "." free to separate owner and component in
// streamed references.
bool IsValidIdent(std::string_view ident) {
  if (ident.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(ident[0])) return false;
  for (char c : ident)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

TComponent::TComponent(TComponent* owner) {
  // The owner's Notification runs here, before the constructors of derived classes, so a handler
  // sees no more than a bare, unnamed TComponent.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The whole owned subtree is marked first, so the handlers called below can see that it is
  // going.
  Destroying();
  // Tell every component that asked to be told; each removes its own entry from our list.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    // Both halves of the pair are gone before the call, so RemoveFreeNotification inside the
    // other's Notification finds nothing and stops.
    other->freeNotifies_.erase(std::remove(other->freeNotifies_.begin(), other->freeNotifies_.end(), this),
                               other->freeNotifies_.end());
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(Integer index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[size_t(index)];
}

Integer TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : Integer(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Without this an empty name would match the first unnamed component.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SamePropName(c->name_, name)) return c;
  return nullptr;
}

void TComponent::SetName(const std::string& newName) {
  if (name_ == newName) return;
  if (!newName.empty() && !IsValidIdent(newName))
    throw EComponentError("'" + newName + "' is not a valid component name");
  // The owner does the check because it holds the siblings the new name could clash with.
  if (owner_)
    owner_->ValidateRename(this, name_, newName);
  else
    ValidateRename(nullptr, name_, newName);
  name_ = newName;
}

void TComponent::ValidateRename(TComponent* component, const std::string& curName,
                                const std::string& newName) {
  // A change of case alone is no new name: "edit1" to "Edit1" skips the search but is still stored
  // by SetName.
  if (component && !SamePropName(curName, newName) && component->owner_ == this) {
    TComponent* other = FindComponent(newName);
    if (other && other != component)
      throw EComponentError("A component named " + newName + " already exists");
  }
}

void TComponent::SetDesigning(bool value, bool setChildren) {
  if (value)
    state_ |= csDesigning;
  else
    state_ &= TComponentState(~csDesigning);
  if (setChildren)
    for (TComponent* c : components_) c->SetDesigning(value, true);
}

void TComponent::Insert(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::Remove(TComponent* c) {
  components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
  c->owner_ = nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // Leaving the old owner first, with its opRemove notifications, keeps a component from standing
  // in two lists and being deleted twice.
  if (component->owner_) component->owner_->RemoveComponent(component);
  ValidateRename(component, std::string(), component->name_);
  Insert(component);
  // A designing owner passes the state on to the newcomer and what it owns; another owner leaves
  // the newcomer's flag as it was.
  if (HasState(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  // Sent while the component is still in the list and owner_ still set, so handlers can look at
  // both.
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    // The list is looked at afresh in each round since a destructor may change it. Both branches
    // detach the component before delete, so its destructor finds no owner and does not call
    // RemoveComponent again.
    TComponent* c = components_.back();
    if (c->HasState(csFreeNotification))
      RemoveComponent(c);
    else
      Remove(c);
    delete c;
  }
}

void TComponent::Destroying() {
  if (HasState(csDestroying)) return;
  state_ |= csDestroying;
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (owner_ && component->owner_ == owner_) return;  // the owner tells its components anyway
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    // The entry must be added before the mirrored call: that call comes back here, finds the entry
    // and ends the recursion. Each side thus lists the other, and whichever dies first can tell
    // its partner.
    freeNotifies_.push_back(component);
    component->FreeNotification(this);
  }
  state_ |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), component);
  if (it == freeNotifies_.end()) return;
  // Erased before the mirrored call for the same reason as in FreeNotification: the call that
  // comes back finds nothing and returns.
  freeNotifies_.erase(it);
  component->RemoveFreeNotification(this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Owned components hear about each other; copy first since a handler may change the list.
  std::vector<TComponent*> list = components_;
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it != component) (*it)->Notification(component, operation);
}

void TComponent::GetChildren(const TGetChildProc& /*proc*/, TComponent* /*root*/) {}

void TComponent::ReadState(TReader& reader) {
  // The parent is the one the enclosing component's ReadData set in the reader, and it is attached
  // before the component's properties are read.
  if (HasParent()) SetParentComponent(reader.Parent());
  reader.ReadData(this);
}

void TComponent::WriteState(TWriter& writer) { writer.WriteData(this); }

void TComponent::Loaded() { state_ &= TComponentState(~csLoading); }

// ---- TCollectionItem ----

TClass TCollectionItem::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCollectionItem>("TCollectionItem", TPersistent::StaticClass()).Build();
  return &info;
}

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

// Deleting an item takes it out of its collection by this call; Delete and Clear rely on it.
TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* value) {
  if (collection_ == value) return;
  if (collection_) collection_->RemoveItem(this);
  if (value) value->InsertItem(this);
}

Integer TCollectionItem::GetIndex() const {
  if (!collection_) return -1;
  auto& list = collection_->items_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : Integer(it - list.begin());
}

void TCollectionItem::SetIndex(Integer value) {
  Integer cur = GetIndex();
  if (cur < 0 || cur == value) return;
  auto& list = collection_->items_;
  if (value < 0 || value >= Integer(list.size()))
    throw EListError("List index out of bounds (" + std::to_string(value) + ")");
  // The index is the final position, after the item has been taken out: moving A to 2 in A B C D
  // leaves B C D, then gives B C A D.
  list.erase(list.begin() + cur);
  list.insert(list.begin() + value, this);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

std::string TCollectionItem::GetNamePath() const {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(GetIndex()) + "]";
}

void TCollectionItem::Changed(bool allItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

// ---- TCollection ----

TClass TCollection::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCollection>("TCollection", TPersistent::StaticClass()).Build();
  return &info;
}

TClass TOwnedCollection::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TOwnedCollection>("TOwnedCollection", TCollection::StaticClass()).Build();
  return &info;
}

TCollection::TCollection(TClass itemClass) : itemClass_(itemClass) {}

TCollection::~TCollection() {
  ++updateCount_;  // no Update calls while the collection goes
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    items_.pop_back();
    // With the back pointer cleared the item's destructor does not call RemoveItem, so Deleting is
    // not called for items that go with the collection.
    item->collection_ = nullptr;
    delete item;
  }
}

TCollectionItem* TCollection::Items(Integer index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[size_t(index)];
}

TCollectionItem* TCollection::Add() {
  if (!itemClass_ || !itemClass_->InheritsFrom(TCollectionItem::StaticClass()))
    throw EInvalidOperation("Collection of " + ClassName() + " has no item class");
  TPersistent* obj = itemClass_->Create(this);
  auto* item = dynamic_cast<TCollectionItem*>(obj);
  if (!item) {
    delete obj;
    throw EInvalidOperation("Collection of " + ClassName() + " has no item class");
  }
  // An item whose constructor has already joined this collection is not inserted twice; one that
  // has not is joined here.
  if (item->collection_ != this) item->SetCollection(this);
  return item;
}

TCollectionItem* TCollection::Insert(Integer index) {
  TCollectionItem* item = Add();
  // Add has already put the item last, so an index outside the range leaves it there without an
  // error. With three items, Insert(1) moves it from 3 to 1, while Insert(-1) and Insert(9) keep
  // it at 3.
  if (index >= 0 && index < Count() - 1) item->SetIndex(index);
  return item;
}

void TCollection::Delete(Integer index) { delete Items(index); }

void TCollection::Clear() {
  if (items_.empty()) return;
  // Each delete below reaches Changed through RemoveItem; the raised count turns those calls into
  // a single Update at the end.
  BeginUpdate();
  try {
    while (!items_.empty()) delete items_.back();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(Integer id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  // In nested updates the inner calls find the count still above zero, so the outermost one
  // reaches Update.
  Changed();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  // The counter only rises, so the id of a removed item is not given out again, and an item that
  // changes collections gets a new one.
  item->id_ = nextId_++;
  Added(item);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // Deleting is called while the item is still listed, so an override can still ask for its index.
  Deleting(item);
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  item->collection_ = nullptr;
  Changed();
}

void TCollection::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TCollection*>(source)) {
    // Clear would otherwise destroy the items about to be copied.
    if (src == this) return;
    BeginUpdate();
    try {
      Clear();
      // New items are of this collection's item class, whatever the source's is. If a copy fails,
      // the items made so far stay.
      for (TCollectionItem* item : src->items_) Add()->Assign(item);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

// Built from the owner's path: a TOwnedCollection owned by a component named Grid1 gives
// "Grid1.TOwnedCollection", and its third item adds "[2]".
std::string TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  return owner->GetNamePath() + "." + ClassName();
}

}  // namespace kx
