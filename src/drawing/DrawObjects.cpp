/*
 * Creates, copies, stores and frees the objects a drawing is made of and the lists that hold them.
 * A stored object is its class name followed by its values; reading finds the class by that name,
 * creates the object and lets it read itself, which recurses for lists. Binary bytes travel
 * separately in "S" and are read into items that "P" has already created. TUndoSaveComponentList
 * and its descendants delete their items, whereas TMyList only refers to figures, except those it
 * has read and not yet handed over. Changed climbs the owner chain, and the Updating flag keeps it
 * from running in circles.
 */
#include "drawing/DrawObjects.h"

#include <algorithm>

#include "platform/classes/WholeText.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

const char* const SErrorFormat = "Error Format！";

// ReadFontGroup picks the stored layout by this value, so it must be set before the fonts of an
// older file are read.
double ReadingFileVersion = 3.01;
Integer ScreenPixelsPerInch = 96;

namespace {

[[noreturn]] void IndexError(Integer index) { throw EListError(Format("List index out of bounds (%d)", {index})); }

// Writes the low byte first whatever the machine's byte order: 258 becomes 02 01 00 00.
void WriteInt32(TStream& stream, Integer v) {
  Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  stream.WriteBuffer(b, 4);
}

Integer ReadInt32(TStream& stream) {
  Byte b[4];
  stream.ReadBuffer(b, 4);
  // The bytes are widened to unsigned before shifting, so a top byte of 128 or more does not shift
  // into the sign bit.
  return Integer(Cardinal(b[0]) | Cardinal(b[1]) << 8 | Cardinal(b[2]) << 16 | Cardinal(b[3]) << 24);
}

// The writers skip empty entries, so a stored count must leave them out too or the reader would
// expect more items than follow.
Integer StoredCount(const std::vector<TMyPersistent*>& items) {
  return Integer(std::count_if(items.begin(), items.end(), [](auto* p) { return p != nullptr; }));
}

// "P" of an item list in brackets: list begin, class name and values of every item, list end.
void WriteObjectList(TWriter& writer, const std::vector<TMyPersistent*>& items) {
  // No count is stored here; the reader goes on until it meets the end mark.
  writer.WriteListBegin();
  for (TMyPersistent* item : items)
    if (item) WriteDrawObject(writer, item);
  writer.WriteListEnd();
}

// "S" of an item list: Int32 count, then every item's binary bytes. Reading gives item I its
// bytes; a count beyond the items is a list-index error.
void WriteBinaries(TStream& stream, const std::vector<TMyPersistent*>& items) {
  WriteInt32(stream, StoredCount(items));
  for (TMyPersistent* item : items)
    if (item) item->WriteBinary(stream);
}

void ReadBinaries(TStream& stream, const std::vector<TMyPersistent*>& items) {
  Integer count = ReadInt32(stream);
  for (Integer i = 0; i < count; ++i) {
    // Checked item by item, so the items before the bad index have already taken their bytes when
    // the error is raised.
    if (i >= Integer(items.size())) IndexError(i);
    if (items[size_t(i)]) items[size_t(i)]->ReadBinary(stream);
  }
}

// newIndex is the position after the move, because the entry is taken out first: moving 0 to 2 in
// A B C D leaves B C D, then gives B C A D. Both indexes are checked before the erase, so an error
// cannot lose the entry. Equal indexes return before any check.
void MoveEntry(std::vector<TMyPersistent*>& items, Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  if (curIndex < 0 || curIndex >= Integer(items.size())) IndexError(curIndex);
  if (newIndex < 0 || newIndex >= Integer(items.size())) IndexError(newIndex);
  TMyPersistent* item = items[size_t(curIndex)];
  items.erase(items.begin() + curIndex);
  items.insert(items.begin() + newIndex, item);
}

}  // namespace

// ---- TMyPersistent ----

KX_DRAW_CLASS_INFO(TMyPersistent, TPersistent)

void TMyPersistent::DefineProperties(TFiler& filer) {
  filer.DefineProperty(
      "P", [this](TReader& r) { ReadData(r); }, [this](TWriter& w) { WriteData(w); }, true);
  // Defined after "P" because a list's bytes go to items that reading "P" creates.
  filer.DefineBinaryProperty(
      "S", [this](TStream& s) { ReadBinary(s); }, [this](TStream& s) { WriteBinary(s); }, true);
}

// Puts back the former value rather than false, so a nested call does not end the outer one's
// update. The flag is restored on an exception as well, otherwise the object would ignore Changed
// from then on.
void WithUpdating(TMyPersistent& obj, const std::function<void()>& body) {
  bool was = obj.Updating;
  obj.Updating = true;
  try {
    body();
  } catch (...) {
    obj.Updating = was;
    throw;
  }
  obj.Updating = was;
}

std::unique_ptr<TMyPersistent> CreateDrawObject(const std::string& className, TMyPersistent* owner) {
  TClass cls = FindClass(className);
  // The name may come from a stream, so the class is checked before an instance is made; a
  // registered class of another family is refused without running its constructor.
  if (!cls->InheritsFrom(TMyPersistent::StaticClass()))
    throw EClassNotFound(Format("Class %s not found", {className}));
  std::unique_ptr<TPersistent> obj(cls->Create(owner));
  auto* result = dynamic_cast<TMyPersistent*>(obj.get());
  if (!result) throw EClassNotFound(Format("Class %s not found", {className}));
  // Until here obj frees the instance if the cast fails. It is released before the new pointer
  // takes over, so there is one owner at a time.
  obj.release();
  return std::unique_ptr<TMyPersistent>(result);
}

std::unique_ptr<TMyPersistent> ReadDrawObject(TReader& reader, TMyPersistent* owner) {
  // The ReadData call below comes back here for the items of a list, so the guard stays alive
  // until the whole object, nested ones included, has been read.
  TReader::DepthGuard guard(reader);
  std::unique_ptr<TMyPersistent> obj = CreateDrawObject(reader.ReadString(), owner);
  obj->ReadData(reader);
  return obj;
}

// Writes the name and the "P" values only; the object's binary bytes are left to WriteBinary.
void WriteDrawObject(TWriter& writer, TMyPersistent* object) {
  writer.WriteString(object->ClassName());
  object->WriteData(writer);
}

// ---- TTxPersistent ----

KX_DRAW_CLASS_INFO(TTxPersistent, TMyPersistent)

void TTxPersistent::Invalidate() {
  if (Owner) Owner->Invalidate();
}

void TTxPersistent::Changed() {
  // Breaks the loop between owner and item. When a list announces a change it sets its own flag
  // and calls its items; each item then finds its owner updating and does not call back. A change
  // made while the flag is set is dropped, not repeated later.
  if (Updating) return;
  WithUpdating(*this, [this] {
    if (Owner && !Owner->Updating) Owner->Changed();
  });
}

// ---- TCapPersistent ----

KX_DRAW_CLASS_INFO(TCapPersistent, TTxPersistent)

TCapPersistent::TCapPersistent(TMyPersistent* owner) : TTxPersistent(owner), Caption(Utf8ToAnsi("编号")) {}

void TCapPersistent::ReadData(TReader& reader) {
  TTxPersistent::ReadData(reader);
  ReadWholeText(reader, Caption, CaptionW);
  ReadWholeText(reader, Text, TextW);
}

void TCapPersistent::WriteData(TWriter& writer) {
  TTxPersistent::WriteData(writer);
  WriteWholeText(writer, Caption, CaptionW);
  WriteWholeText(writer, Text, TextW);
}

void TCapPersistent::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCapPersistent*>(dest);
  // A destination of another class is left to the base class.
  if (!d) return TTxPersistent::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->Caption = Caption;
    d->CaptionW = CaptionW;
    d->Text = Text;
    d->TextW = TextW;
  });
}

// ---- TUndoSaveComponentList ----

KX_DRAW_CLASS_INFO(TUndoSaveComponentList, TTxPersistent)

TUndoSaveComponentList::~TUndoSaveComponentList() { TUndoSaveComponentList::Clear(); }

void TUndoSaveComponentList::GetItemText(Integer, AnsiString& s) { s.clear(); }
void TUndoSaveComponentList::GetItemCaption(Integer, AnsiString& s) { s.clear(); }

// Returns the new index. With adopt, an item held by another owner is taken out there first, so
// that two lists do not both delete it. Whatever adopt says, the pointer is stored and Clear will
// delete it. A null item is accepted and leaves an empty entry.
Integer TUndoSaveComponentList::Add(TMyPersistent* item, bool adopt) {
  if (adopt && item && item->Owner && item->Owner != this) {
    item->Owner->RemoveChild(item);
    item->Owner = this;
  }
  items_.push_back(item);
  return Integer(items_.size()) - 1;
}

void TUndoSaveComponentList::Insert(Integer index, TMyPersistent* item) {
  // An index out of range is moved to the nearest end instead of raising an error: with 3 items,
  // -5 becomes 0 and 99 becomes 3.
  index = std::clamp(index, 0, GetCount());
  items_.insert(items_.begin() + index, item);
  // The former owner is not told, so an item still held by another list must be removed from it
  // beforehand.
  if (item) item->Owner = this;
}

void TUndoSaveComponentList::Clear() {
  std::vector<TMyPersistent*> items;
  // The list is emptied before the items die, so an item that calls RemoveChild from its
  // destructor finds nothing and cannot disturb the loop.
  items.swap(items_);
  for (TMyPersistent* item : items) delete item;
}

void TUndoSaveComponentList::Delete(Integer index) {
  // GetItem also does the range check, so a bad index raises before anything is erased.
  TMyPersistent* item = GetItem(index);
  items_.erase(items_.begin() + index);
  delete item;
}

// Takes the item out without freeing it, so the caller becomes responsible for it. Returns its
// former index, or -1 when it was not in the list.
Integer TUndoSaveComponentList::Remove(TMyPersistent* item) {
  Integer i = IndexOf(item);
  if (i >= 0) items_.erase(items_.begin() + i);
  return i;
}

void TUndoSaveComponentList::Move(Integer curIndex, Integer newIndex) { MoveEntry(items_, curIndex, newIndex); }

TMyPersistent* TUndoSaveComponentList::GetItem(Integer index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return items_[size_t(index)];
}

Integer TUndoSaveComponentList::IndexOf(const TMyPersistent* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : Integer(it - items_.begin());
}

// Reached from Add of another list that adopts one of these items.
void TUndoSaveComponentList::RemoveChild(TMyPersistent* child) { Remove(child); }

void TUndoSaveComponentList::Changed() {
  if (Updating) return;
  WithUpdating(*this, [this] {
    // Runs by index and rereads the size on each pass, because an item's Changed may add or remove
    // entries and would invalidate an iterator.
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i]) items_[i]->Changed();
    if (Owner && !Owner->Updating) Owner->Changed();
  });
}

void TUndoSaveComponentList::Recalculate() {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]) items_[i]->Recalculate();
}

void TUndoSaveComponentList::Refresh() {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]) items_[i]->Refresh();
}

void TUndoSaveComponentList::ReadData(TReader& reader) {
  reader.ReadListBegin();
  while (!reader.EndOfList()) AppendRead(ReadDrawObject(reader, this));
  reader.ReadListEnd();
}

void TUndoSaveComponentList::WriteData(TWriter& writer) { WriteObjectList(writer, items_); }
void TUndoSaveComponentList::ReadBinary(TStream& stream) { ReadBinaries(stream, items_); }
void TUndoSaveComponentList::WriteBinary(TStream& stream) { WriteBinaries(stream, items_); }

void TUndoSaveComponentList::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TUndoSaveComponentList*>(dest);
  if (!d) return TTxPersistent::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->Clear();
    for (TMyPersistent* item : items_) {
      // Empty entries are not copied, so later items move up: A, null, B arrives as A, B.
      if (!item) continue;
      // Creating by class name gives the copy the item's actual class, not the list's item class.
      // It stays in the smart pointer until Assign has succeeded.
      std::unique_ptr<TMyPersistent> copy = CreateDrawObject(item->ClassName(), nullptr);
      copy->Assign(item);
      d->Add(copy.release(), true);
    }
  });
}

// ---- TSameComponentList ----

KX_DRAW_CLASS_INFO(TSameComponentList, TUndoSaveComponentList)

TSameComponentList::TSameComponentList(TMyPersistent* owner)
    : TUndoSaveComponentList(owner), ItemClass(TMyPersistent::StaticClass()) {}

// ItemClass is a plain class reference that a descendant may set, so the result is checked; an
// instance of the wrong family is freed as the exception leaves.
TMyPersistent* TSameComponentList::NewItem() {
  std::unique_ptr<TPersistent> obj(ItemClass->Create(this));
  auto* item = dynamic_cast<TMyPersistent*>(obj.get());
  if (!item) throw EClassNotFound(Format("Class %s not found", {ItemClass->ClassName}));
  obj.release();
  return item;
}

void TSameComponentList::AddNew() {
  TMyPersistent* item = NewItem();
  items_.push_back(item);
  // The hook runs once the item is in the list, so it can already find it there by index.
  ItemAdded(item);
}

void TSameComponentList::InsertNew(Integer index) {
  TMyPersistent* item = NewItem();
  index = std::clamp(index, 0, GetCount());
  items_.insert(items_.begin() + index, item);
  ItemAdded(item);
}

// Replaces the bracketed form of the base class by a leading count, so data written by one cannot
// be read by the other.
void TSameComponentList::ReadData(TReader& reader) {
  // Every item takes bytes, so a count larger than the data ends in a read error.
  Integer n = reader.ReadInteger();
  for (Integer i = 0; i < n; ++i) AppendRead(ReadDrawObject(reader, this));
}

void TSameComponentList::WriteData(TWriter& writer) {
  writer.WriteInteger(StoredCount(items_));
  for (TMyPersistent* item : items_)
    if (item) WriteDrawObject(writer, item);
}

// ---- TTxCollectFound ----

KX_DRAW_CLASS_INFO(TTxCollectFound, TSameComponentList)

TTxCollectFound::TTxCollectFound(TMyPersistent* owner) : TSameComponentList(owner) {
  // Decides what AddNew and InsertNew create. Reading still takes the class from the stream, which
  // is why the two methods below cast each item and return an empty string for any other class.
  ItemClass = TCapPersistent::StaticClass();
}

void TTxCollectFound::GetItemCaption(Integer index, AnsiString& s) {
  auto* item = dynamic_cast<TCapPersistent*>(GetItem(index));
  s = item ? item->Caption : AnsiString();
}

void TTxCollectFound::GetItemText(Integer index, AnsiString& s) {
  auto* item = dynamic_cast<TCapPersistent*>(GetItem(index));
  // Caption "A" with Text "B" gives "A : B".
  s = item ? item->Caption + " : " + item->Text : AnsiString();
}

// ---- TMyFont ----

TClass TMyFont::StaticClass() {
  // Built on the first call and shared from then on; its address serves as the class reference.
  static const TClassInfo info = TClassBuilder<TMyFont>("TMyFont", TPersistent::StaticClass()).Build();
  return &info;
}

TMyFont::TMyFont() : Name(Utf8ToAnsi("宋体")) {}

void TMyFont::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TMyFont*>(dest);
  if (!d) return TPersistent::AssignTo(dest);
  d->Name = Name;
  d->NameW = NameW;
  d->Color = Color;
  d->Height = Height;
  d->Style = Style;
  d->PixelsPerInch = PixelsPerInch;
}

// Writes the newer layout, in the order ReadFontGroup expects for versions above 2.12.
void WriteFontGroup(TWriter& writer, const TMyFont& font) {
  WriteWholeText(writer, font.Name, font.NameW);
  writer.WriteInteger(font.Color);
  writer.WriteInteger(font.PixelsPerInch);
  writer.WriteFloat(font.Height);
  writer.Write(&font.Style, 1);
}

void ReadFontGroup(TReader& reader, TMyFont& font) {
  ReadWholeText(reader, font.Name, font.NameW);
  font.Color = reader.ReadInteger();
  // Up to version 2.12 the colour is followed by a size in points and the style, with no
  // resolution stored, so the screen's is used.
  if (ReadingFileVersion <= 2.12) {
    Integer size = reader.ReadInteger();
    reader.Read(&font.Style, 1);
    font.PixelsPerInch = ScreenPixelsPerInch;
    // A point is 1/72 inch: 9 points at 96 pixels per inch give -9 * 96 / 72 = -12. A negative
    // height means character height without the internal leading, as in a Windows font.
    font.Height = -double(size) * ScreenPixelsPerInch / 72;
    return;
  }
  font.PixelsPerInch = reader.ReadInteger();
  font.Height = reader.ReadFloat();
  reader.Read(&font.Style, 1);
}

// ---- TMyList ----

TClass TMyList::StaticClass() {
  static const TClassInfo info = TClassBuilder<TMyList>("TMyList", TComponent::StaticClass()).Build();
  return &info;
}

TMyList::~TMyList() {
  // True only for figures that were read and not handed to a caller, for instance when loading
  // failed after "P".
  if (ownsRead_) FreeFigures();
}

// Ownership is given up here and not in ReadP, because reading "S" can still fail after the
// figures exist.
void TMyList::Loaded() {
  TComponent::Loaded();
  // The caller of a read takes over the figures of the list it asked for (the root). A list read
  // as a child of another root is handed to nobody: it keeps its figures and frees them.
  if (readAsRoot_) ownsRead_ = false;
}

Integer TMyList::Add(TMyPersistent* figure) {
  Items.push_back(figure);
  return Integer(Items.size()) - 1;
}

void TMyList::Delete(Integer index) {
  // Called for its range check alone. Only the entry is erased; the figure lives on.
  GetItem(index);
  Items.erase(Items.begin() + index);
}

void TMyList::Exchange(Integer index1, Integer index2) {
  GetItem(index1);
  GetItem(index2);
  std::swap(Items[size_t(index1)], Items[size_t(index2)]);
}

TMyPersistent* TMyList::First() const { return GetItem(0); }
// An empty list raises the index error, here with index -1.
TMyPersistent* TMyList::Last() const { return GetItem(GetCount() - 1); }

Integer TMyList::IndexOf(const TMyPersistent* figure) const {
  auto it = std::find(Items.begin(), Items.end(), figure);
  return it == Items.end() ? -1 : Integer(it - Items.begin());
}

void TMyList::Insert(Integer index, TMyPersistent* figure) {
  // An index equal to the count appends. Unlike the owning list, this one rejects other values
  // instead of clamping them.
  if (index < 0 || index > GetCount()) IndexError(index);
  Items.insert(Items.begin() + index, figure);
}

void TMyList::Move(Integer curIndex, Integer newIndex) { MoveEntry(Items, curIndex, newIndex); }

Integer TMyList::Remove(const TMyPersistent* figure) {
  Integer i = IndexOf(figure);
  if (i >= 0) Items.erase(Items.begin() + i);
  return i;
}

void TMyList::Pack() { Items.erase(std::remove(Items.begin(), Items.end(), nullptr), Items.end()); }

// Compare returns a negative number when its first argument belongs in front. Figures that compare
// equal keep their order. Empty entries are passed to compare as null, so call Pack first unless
// it can take them.
void TMyList::Sort(const std::function<Integer(TMyPersistent*, TMyPersistent*)>& compare) {
  std::stable_sort(Items.begin(), Items.end(), [&](TMyPersistent* a, TMyPersistent* b) { return compare(a, b) < 0; });
}

TMyPersistent* TMyList::GetItem(Integer index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return Items[size_t(index)];
}

void TMyList::FreeFigures() {
  std::vector<TMyPersistent*> items;
  items.swap(Items);
  for (TMyPersistent* f : items) delete f;
}

void TMyList::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TMyList*>(dest);
  if (!d) return TComponent::AssignTo(dest);
  d->Clear();
  // Copies the pointers, not the figures: afterwards both lists refer to the same objects.
  for (TMyPersistent* f : Items) d->Add(f);
}

void TMyList::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  filer.DefineProperty(
      "P", [this](TReader& r) { ReadP(r); }, [this](TWriter& w) { WriteP(w); }, true);
  filer.DefineBinaryProperty(
      "S", [this](TStream& s) { ReadS(s); }, [this](TStream& s) { WriteS(s); }, true);
}

void TMyList::ReadP(TReader& reader) {
  // Figures read here have no owner: when the read fails they are freed again, so that a damaged
  // clipboard or file leaves nothing behind.
  std::vector<std::unique_ptr<TMyPersistent>> read;
  reader.ReadListBegin();
  while (!reader.EndOfList()) read.push_back(ReadDrawObject(reader, nullptr));
  reader.ReadListEnd();
  // Read into locals, so a failure up to this point leaves the list as it was.
  Integer x = reader.ReadInteger();
  Integer y = reader.ReadInteger();
  for (auto& f : read) Items.push_back(f.release());
  // The vector still has its entries after the release, now null, so this tells whether any figure
  // was read.
  if (!read.empty()) ownsRead_ = true;
  readAsRoot_ = reader.Root() == this;
  Origin = Point(x, y);
}

void TMyList::WriteP(TWriter& writer) {
  WriteObjectList(writer, Items);
  writer.WriteInteger(Origin.X);
  writer.WriteInteger(Origin.Y);
}

void TMyList::ReadS(TStream& stream) { ReadBinaries(stream, Items); }
void TMyList::WriteS(TStream& stream) { WriteBinaries(stream, Items); }

// ---- files, clipboard, messages ----

void LoadComponentFile(const std::string& fileName, TComponent* instance) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    ReadComponentRes(stream, instance);
  } catch (const Exception&) {
    // Whatever went wrong, from a file that cannot be opened to damaged content, the caller gets
    // this one error type and text.
    throw EReadError(SErrorFormat);
  }
}

bool ClipboardHasFigures() {
  std::unique_ptr<TComponent> c;
  try {
    // The test really loads the component from the clipboard, so it costs as much as a paste. Data
    // that cannot be read counts as no figures.
    c.reset(Clipboard().GetComponent(nullptr, nullptr));
  } catch (const Exception&) {
    return false;
  }
  auto* list = dynamic_cast<TMyList*>(c.get());
  if (!list) return false;
  // As the root of the read, the list has given up its figures in Loaded, so they must be freed
  // here; the smart pointer frees only the list.
  list->FreeFigures();
  return true;
}

bool ConfirmMessage(const std::string& text) {
  return MessageBox(text, "信息", MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

// Must run before any stream or clipboard data naming these classes is read, since they are looked
// up by name.
void RegisterDrawObjectClasses() {
  RegisterClasses({TCapPersistent::StaticClass(), TMyList::StaticClass(), TTxCollectFound::StaticClass()});
}

}  // namespace kx
