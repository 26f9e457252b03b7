#pragma once
// The root of every drawing object and the owned lists they travel in.
//
// Stored form. Every drawing object defines two properties in the component stream:
//   "P"  not one value but the sequence of values its WriteData writes (Integer, Float as
//        Extended, String, Boolean, list begin and end, and raw untagged bytes for pen, brush and
//        font styles); ReadData reads the same sequence back in the same order. An object that
//        writes nothing still has the name "P", followed directly by the next property.
//   "S"  a Binary value: the bytes WriteBinary wrote (count 0 when none); ReadBinary gets a
//        stream over exactly those bytes.
// A drawing object inside a component is the value of a class-typed published property: its own
// published object properties come first under dotted names, then "<path>.P" and "<path>.S".
//
// Lists (TUndoSaveComponentList and descendants) store each item as its class name followed by
// the item's own "P" values, and re-create items by class name through the class registry; only
// registered descendants of TMyPersistent are created. Counts read from a stream are bounded by
// the data (every item consumes bytes), nesting is capped by the reader, and an item whose
// reading fails is freed, never left half-read in its list.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/Filer.h"
#include "platform/classes/WholeText.h"
#include "platform/graphics/Graphics.h"

namespace kx {

class TMyPersistent;

// The factory of drawing classes: the virtual constructor Create(AOwner) with a drawing owner.
template <class T>
TClassFactory DrawObjectFactory() {
  if constexpr (std::is_abstract_v<T>)
    return nullptr;
  else
    return [](TPersistent* owner) -> TPersistent* { return new T(dynamic_cast<typename typinfo_detail::Dependent<T, TMyPersistent>::type*>(owner)); };
}

// Defines Class::StaticClass() for a drawing class without published properties of its own.
#define KX_DRAW_CLASS_INFO(Class, Parent)                                                    \
  ::kx::TClass Class::StaticClass() {                                                        \
    static const ::kx::TClassInfo info = ::kx::TClassBuilder<Class>(#Class, Parent::StaticClass()) \
                                             .Factory(::kx::DrawObjectFactory<Class>())       \
                                             .Build();                                        \
    return &info;                                                                            \
  }

// The version of the drawing file being read (3.01 outside a read) and the screen's vertical
// resolution, taken once at start-up; readers of old files use both for fonts.
extern double ReadingFileVersion;
extern Integer ScreenPixelsPerInch;

class TMyPersistent : public TPersistent {
  KX_CLASS(TMyPersistent)

 public:
  explicit TMyPersistent(TMyPersistent* owner) : Owner(owner) {}

  TMyPersistent* Owner = nullptr;
  // True while the object is changed in several steps and while its Changed runs.
  bool Updating = false;
  // 1, or 2 for the drawing page whose record carries extra fields. Not stored.
  Integer StoreKind = 1;

  TPersistent* GetOwner() const override { return Owner; }
  void DefineProperties(TFiler& filer) override;

  virtual void ReadData(TReader& /*reader*/) {}
  virtual void WriteData(TWriter& /*writer*/) {}
  virtual void ReadBinary(TStream& /*stream*/) {}
  virtual void WriteBinary(TStream& /*stream*/) {}
  virtual void Invalidate() {}
  virtual void Changed() { Invalidate(); }
  virtual void Recalculate() { Invalidate(); }
  virtual void Refresh() {}
  virtual void RemoveChild(TMyPersistent* /*child*/) {}

 protected:
  void AssignTo(TPersistent* /*dest*/) const override {}
};

// Runs Body with Obj's Updating set, restoring the previous value afterwards (also on an error).
void WithUpdating(TMyPersistent& obj, const std::function<void()>& body);

// Creates a drawing object of a registered class by name through its virtual constructor.
// EClassNotFound "Class %s not found" for a name that is not registered or not a drawing class.
std::unique_ptr<TMyPersistent> CreateDrawObject(const std::string& className, TMyPersistent* owner);
// Reads a class name and the object's "P" values (one nesting level); the object is freed when
// its reading fails.
std::unique_ptr<TMyPersistent> ReadDrawObject(TReader& reader, TMyPersistent* owner);
// Writes the class name and the object's "P" values.
void WriteDrawObject(TWriter& writer, TMyPersistent* object);

// Forwards changes to the owner.
class TTxPersistent : public TMyPersistent {
  KX_CLASS(TTxPersistent)

 public:
  using TMyPersistent::TMyPersistent;
  void Invalidate() override;
  void Changed() override;
};

class TCapPersistent : public TTxPersistent {
  KX_CLASS(TCapPersistent)

 public:
  explicit TCapPersistent(TMyPersistent* owner);
  AnsiString Caption;  // "编号" at creation
  AnsiString Text;
  WideString CaptionW, TextW;  // the whole texts when GBK cannot hold them (see SetWholeText)

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

// An owned list of drawing objects: Clear, Delete and the destructor free the items.
class TUndoSaveComponentList : public TTxPersistent {
  KX_CLASS(TUndoSaveComponentList)

 public:
  explicit TUndoSaveComponentList(TMyPersistent* owner) : TTxPersistent(owner) {}
  ~TUndoSaveComponentList() override;

  virtual void GetItemText(Integer index, AnsiString& s);
  virtual void GetItemCaption(Integer index, AnsiString& s);
  // Appends Item; with Adopt, an item owned elsewhere is taken from its old owner (RemoveChild)
  // and owned here. Returns the index.
  virtual Integer Add(TMyPersistent* item, bool adopt);
  // Index below 0 counts as 0, at or beyond Count appends; the item's Owner becomes this list.
  virtual void Insert(Integer index, TMyPersistent* item);
  virtual void Clear();
  virtual void Delete(Integer index);
  // Removes the entry without freeing; its former index or -1.
  virtual Integer Remove(TMyPersistent* item);
  virtual void Move(Integer curIndex, Integer newIndex);

  // EListError "List index out of bounds (%d)" outside 0 .. Count - 1.
  TMyPersistent* GetItem(Integer index) const;
  Integer GetCount() const { return Integer(items_.size()); }
  Integer IndexOf(const TMyPersistent* item) const;

  void RemoveChild(TMyPersistent* child) override;
  void Changed() override;
  void Recalculate() override;
  void Refresh() override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void ReadBinary(TStream& stream) override;
  void WriteBinary(TStream& stream) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
  // Appends an item read from a stream (no Add, no ItemAdded).
  void AppendRead(std::unique_ptr<TMyPersistent> item) { items_.push_back(item.release()); }

  std::vector<TMyPersistent*> items_;
};

// A list whose new items are made of one class.
class TSameComponentList : public TUndoSaveComponentList {
  KX_CLASS(TSameComponentList)

 public:
  explicit TSameComponentList(TMyPersistent* owner);
  TClass ItemClass;

  // Called by AddNew and InsertNew only.
  virtual void ItemAdded(TMyPersistent* /*item*/) {}
  void AddNew();
  void InsertNew(Integer index);

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;

 private:
  TMyPersistent* NewItem();
};

class TTxCollectFound : public TSameComponentList {
  KX_CLASS(TTxCollectFound)

 public:
  explicit TTxCollectFound(TMyPersistent* owner);
  void GetItemText(Integer index, AnsiString& s) override;
  void GetItemCaption(Integer index, AnsiString& s) override;
};

// Texts of drawing objects with letters GBK lacks keep their whole form beside their GBK form
// (platform/classes/WholeText.h).
//
// Calls Use with the whole form (a WideString) when it counts, else with the GBK form (an
// AnsiString), so that a GBK text still goes through the font's own code page when it shows.
template <class F>
decltype(auto) WithDrawText(const AnsiString& ansi, const WideString& whole, F&& use) {
  if (WholeTextCounts(ansi, whole)) return use(whole);
  return use(ansi);
}

// The font of text figures. Not stored on its own: its figure writes the font group.
class TMyFont : public TPersistent {
  KX_CLASS(TMyFont)

 public:
  TMyFont();
  AnsiString Name;  // "宋体"
  WideString NameW;  // the whole name when GBK cannot hold it (see SetWholeText)
  TColor Color = 0;
  double Height = 12.0;  // negative: character height in pixels at PixelsPerInch
  Byte Style = 0;        // 1 bold, 2 italic, 4 underline, 8 strike-out
  Integer PixelsPerInch = 96;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

// The font group inside figure records: String Name, Integer Color, Integer PixelsPerInch,
// Float Height, raw byte Style. Files of version 2.12 and older hold String Name, Integer Color,
// Integer Size in points, raw byte Style, read for the screen's resolution.
void WriteFontGroup(TWriter& writer, const TMyFont& font);
void ReadFontGroup(TReader& reader, TMyFont& font);

// A figure carrier that does not own its figures: selections and the clipboard object.
class TMyList : public TComponent {
  KX_CLASS(TMyList)

 public:
  explicit TMyList(TComponent* owner) : TComponent(owner) {}
  // Frees the pointer list only; figures of a read that did not complete, or of a list read as a
  // child of another root (nobody takes them over), are freed.
  ~TMyList() override;
  void Loaded() override;
  std::vector<TMyPersistent*> Items;
  TPoint Origin;

  virtual Integer Add(TMyPersistent* figure);
  virtual void Clear() { Items.clear(); }
  virtual void Delete(Integer index);
  virtual void Exchange(Integer index1, Integer index2);
  virtual TMyPersistent* First() const;
  virtual Integer IndexOf(const TMyPersistent* figure) const;
  virtual void Insert(Integer index, TMyPersistent* figure);
  virtual TMyPersistent* Last() const;
  virtual void Move(Integer curIndex, Integer newIndex);
  virtual Integer Remove(const TMyPersistent* figure);
  virtual void Pack();
  virtual void Sort(const std::function<Integer(TMyPersistent*, TMyPersistent*)>& compare);
  Integer GetCount() const { return Integer(Items.size()); }
  TMyPersistent* GetItem(Integer index) const;

  void DefineProperties(TFiler& filer) override;
  // Frees every carried figure and empties the list (for carriers that own what they read).
  void FreeFigures();

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  void ReadP(TReader& reader);
  void WriteP(TWriter& writer);
  void ReadS(TStream& stream);
  void WriteS(TStream& stream);
  bool ownsRead_ = false;  // figures read, and not handed to the caller of the read (Loaded)
  bool readAsRoot_ = false;  // the figures were read with this list as the root of the read
};

// Reads a resource-wrapped component stream into Instance; any failure raises
// EReadError "Error Format！".
void LoadComponentFile(const std::string& fileName, TComponent* instance);
// True when the clipboard holds a figure carrier; what was read is freed again.
bool ClipboardHasFigures();
// An OK/Cancel message box captioned "信息"; True when OK was pressed.
bool ConfirmMessage(const std::string& text);
// Registers TCapPersistent, TMyList and TTxCollectFound.
void RegisterDrawObjectClasses();

extern const char* const SErrorFormat;  // "Error Format！"

}  // namespace kx
