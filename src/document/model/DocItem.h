#pragma once
// Document items: the abstract item TCusDocElement with its intermediate bases, the checkpoint
// TkxExamFlag, the item factory with its registry of extra kinds, cloning and the style-usage
// record of the unused-style clean-up.
//
// An item's style number says what it is: 0 or more (or MaxInt) a text run in that text style,
// a negative number an item kind (see the constants below). Every operation that layout,
// painting, the writers, the readers and the editor ask of an item is virtual here, with the
// base behaviour; each kind overrides what it does differently.
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceScale.h"
#include "core/KxErrors.h"
#include "core/KxLists.h"
#include "core/KxTag.h"
#include "platform/rtl/BlockPool.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

class TStream;
class TCanvas;
class TBitmap;
class TControl;
class TCanvasLine;
class TFormat;
class TkxCustomValue;
class TkxCusRichValue;
class TKxHttpC;
class TkxExamFlag;
struct TItemPrintHost;
struct TRtfTables;
struct THtmlImageNames;


constexpr Integer MaxInt = INT_MAX;

// Item kinds (negative style numbers).
enum : Integer {
  kxsBreak = -1,          // horizontal rule
  kxsCheckpoint = -2,     // a checkpoint line of the native stream, never an item
  kxsPicture = -3,
  kxsHotspot = -4,
  kxsControl = -5,
  kxsBullet = -6,
  kxsHotPicture = -10,
  kxsListMarker = -11,
  kxsTab = -12,
  kxsTable = -60,
};

// A bit of the state an item is painted in (the DrawState of Paint and PaintFullWidth): the item
// is painted as the printed page shows it (a page of print, preview or PDF, the BMP export): no
// selection or screen marks, and a control as its picture, which on the screen its own window
// shows.
constexpr Integer kxpsAsPrinted = 0x800;

// Item option bits.
enum : Byte {
  kxioSameAsPrev = 0x01,     // continues the line of the item before it
  kxioPageBreakBefore = 0x02,
  kxioBR = 0x04,             // a line break comes before it
  kxioUnicode = 0x08,        // its text is UTF-16
};

// Item actions reported to the document's DoItemAction.
enum : Integer {
  kxiaBeforeInsert = 0,
  kxiaAfterInsert = 1,
  kxiaTextModified = 2,
  kxiaFreeing = 3,
  kxiaRemoving = 4,
};

// The record of a clean-up of unused styles: per kind (text, paragraph, list) a usage list that
// becomes a renumbering table, whether the kind is cleaned, and whether the lists are prepared.
struct TStyleUsageLists {
  TkxIntList TextStyles;
  TkxIntList ParaStyles;
  TkxIntList ListStyles;
  bool ConvertTextStyles = false;
  bool ConvertParaStyles = false;
  bool ConvertListStyles = false;
  Byte Prepared = 0;
};

// Builds the usage lists once (nothing when already prepared).
void PrepareStyleUsage(TStyleUsageLists& usage, TFormat* styleSheet);
// Marks style N used in a usage list (ignored when N lies outside it).
void MarkStyleUsed(TkxIntList& list, Integer styleNo);
// Renumbers N through a renumbering table: N - (table[N] - 1); unchanged outside the table.
Integer RemapStyleNo(const TkxIntList& table, Integer styleNo);

// Base of the iteration states that GetNextChild hands out.
class TKxSaveChildValue {
 public:
  virtual ~TKxSaveChildValue() = default;
  virtual Integer GetItemNo() const { return 0; }
  virtual Integer GetChildIndex() const { return 0; }
};

// Base of page-slice records.
class TKxSelfPaintEle {
 public:
  virtual ~TKxSelfPaintEle() = default;
  virtual Integer GetSliceOffset() const { return -1; }
};

// What the stream reader tells an item about a line of its record, and what the item answers.
struct TItemRecordRead {
  Integer LineCount = 0;    // lines after the header
  Integer LineIndex = 0;    // this line's index, from 0
  Integer BodyMode = 0;     // 0 hexadecimal body, 1 none, 2 binary block
  Integer State = 1;        // the item sets 3 once its body is read
  Integer NextIsBlock = 0;  // the item sets 3 when the next line is a binary block
  AnsiString ItemText;      // receives the item's text (its name line)
};

class TCusDocElement;
using TDocItemFactory = std::function<TCusDocElement*(TkxCustomValue* document)>;

// The item class: a name and a virtual constructor, so that the factory, the registry and cloning
// make items of the right class.
struct TDocItemClass {
  const char* ClassName = nullptr;
  TCusDocElement* (*Create)(TkxCustomValue* document) = nullptr;
  friend bool operator==(const TDocItemClass& a, const TDocItemClass& b) {
    return a.Create == b.Create;
  }
};

// Makes the class record of an item class whose constructor takes the document.
template <class T>
TDocItemClass DocItemClassOf(const char* name) {
  return TDocItemClass{name, [](TkxCustomValue* doc) -> TCusDocElement* {
                         T* item = new T();
                         item->Create(doc);
                         return item;
                       }};
}

class TCusDocElement {
 public:
  TCusDocElement() = default;
  TCusDocElement(const TCusDocElement&) = delete;
  TCusDocElement& operator=(const TCusDocElement&) = delete;
  virtual ~TCusDocElement();
  // Items of every kind come from the item pool: a document holds them by the hundred thousand.
  static void* operator new(std::size_t size) { return AllocateItemBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept { FreeItemBlock(block, size); }

  // The class this item was created as (the factory and cloning use it).
  virtual TDocItemClass GetItemClass() const = 0;
  const char* ClassName() const { return GetItemClass().ClassName; }

  // Fields, in order.
  Integer StyleNo = 0;
  Integer ParaNo = 0;
  Byte ItemOptions = 0;
  TkxExamFlag* Checkpoint = nullptr;  // owned by the document's checkpoint list
  Integer JumpIndex = 0;
  TkxTag Tag;
  Integer FirstLine = -1;
  AnsiString Hint;

  // Option setters keep the three break bits exclusive.
  void SetContinuesPrev(bool value);
  void SetPageBreakBefore(bool value);
  void SetLineBreakBefore(bool value);
  bool GetContinuesPrev() const { return ItemOptions & kxioSameAsPrev; }
  bool GetPageBreakBefore() const { return ItemOptions & kxioPageBreakBefore; }
  bool GetLineBreakBefore() const { return ItemOptions & kxioBR; }
  bool StartsParagraph() const { return (ItemOptions & (kxioSameAsPrev | kxioBR)) == 0; }
  bool IsUnicode() const { return ItemOptions & kxioUnicode; }
  // StyleNo, with MaxInt resolved to the paragraph style's DefStyleNo (0 when that is negative).
  Integer GetEffectiveStyleNo(TFormat* styleSheet) const;

  // Virtual operations, in slot order.
  virtual Integer GetTextStyleNo() const { return -1; }
  virtual void SetTextStyleNo(Integer) {}
  // The virtual constructor's body: runs after construction, reaching the overrides.
  virtual void Create(TkxCustomValue* document);
  virtual Integer GetMinWidth(const TDeviceScale* scale, TkxCustomValue* document);
  virtual void* GetGraphic() const { return nullptr; }
  virtual bool QueryFlag(Integer trait) const;
  virtual bool QueryFlagEx(Integer trait, TFormat* styleSheet) const;
  virtual void PaintFullWidth(Integer /*left*/, Integer /*right*/, Integer /*top*/,
                              TCanvas* /*canvas*/, Integer /*drawState*/, TFormat* /*styleSheet*/,
                              TkxCustomValue* /*document*/) {}
  virtual void Paint(Integer /*x*/, Integer /*y*/, TCanvasLine* /*drawLine*/,
                     TFormat* /*styleSheet*/, Integer /*drawState*/, TCanvas* /*canvas*/,
                     TkxCustomValue* /*document*/) {}
  virtual bool PrintToBitmap(TBitmap* /*bitmap*/, bool /*useDisplayCopy*/,
                             TkxCustomValue* /*document*/, Integer /*sliceIndex*/,
                             TCanvasLine* /*drawItem*/, TItemPrintHost* /*printer*/) {
    return false;
  }
  virtual void Print(TCanvas* /*canvas*/, Integer /*x*/, Integer /*y*/, Integer /*x2*/,
                     bool /*preview*/, bool /*correctY*/, const TDeviceScale* /*scale*/,
                     TkxCustomValue* /*document*/, TCanvasLine* /*drawItem*/,
                     Integer /*colorMode*/) {}
  virtual Integer GetWidth(TFormat* /*styleSheet*/) const { return 0; }
  virtual Integer GetHeight(TFormat* /*styleSheet*/) const { return 0; }
  virtual Integer GetHSpacing() const { return 0; }
  virtual Integer GetVSpacing() const { return 0; }
  // A new draw line for the item; the caller owns it.
  // Document is the document value that lays the item out (a print copy for print slicers).
  virtual TCanvasLine* CreateDrawItem(const TDeviceScale* scale, TkxCustomValue* document = nullptr);
  virtual void BeforeInsert(TkxCustomValue* document, AnsiString& text);
  virtual void AfterInsert(TkxCustomValue* document, Integer itemNo);
  virtual void CalcSize(Integer availableWidth, TCanvasLine* drawLine, bool measureOnly,
                        TCanvas* canvas, TkxCustomValue* document, const TDeviceScale* scale,
                        Integer& xOffset, Integer& descent, Integer& lineHeight);
  virtual void PaintBackground(TCanvas* /*canvas*/, const TRect& /*rect*/,
                               TkxCustomValue* /*document*/) {}

  // Dynamic operations, in index order.
  virtual void GetHeaderParam(TkxCustomValue* document, AnsiString& text);
  virtual Integer GetPropLineCount() const;
  virtual void WritePropLines(TStream& stream, TkxCustomValue* document);
  // Copies this class's fields from Source when Source is of its class; kinds copy their own
  // fields and then call the parent.
  virtual void AssignItem(const TCusDocElement& source);
  virtual void ResetCaches() {}
  // A table's cell border width and its four spacings; other items have none.
  virtual void SetBorderLook(Integer /*cellBorderWidth*/, Integer /*spacing*/) {}
  virtual TkxCustomValue* GetSubValueAt(Integer /*x*/, Integer /*y*/) { return nullptr; }
  virtual bool OwnsControl(const TControl* /*control*/) const { return false; }
  virtual bool IsOwnEditor(const TControl* /*editor*/) const { return false; }
  // The item's HTML (Parts of the writers): ImageNames is the writer's list of picture files
  // made for bullets and images; CssForm is set by the writer with style sheet classes.
  virtual void SaveHtml(TStream& /*stream*/, TkxCustomValue* /*document*/,
                        THtmlImageNames* /*imageNames*/, bool /*cssForm*/,
                        Integer /*options*/, Integer /*pageColor*/, Integer& /*imageCounter*/,
                        const std::string& /*imagesPrefix*/, const std::string& /*path*/,
                        const AnsiString& /*text*/, Integer /*itemNo*/) {}
  virtual void SaveText(AnsiString& text, Integer /*lineWidth*/, TkxCustomValue* /*document*/,
                        const std::string& /*path*/, bool /*unicode*/, Integer /*itemNo*/) {
    text.clear();
  }
  virtual void UpdatePalette(Integer /*mode*/, bool /*forceRecreate*/, void* /*palette*/,
                             void* /*logPalette*/) {}
  // Reads the header parameters after the common fields; Cursor is the 0-based position in Line.
  virtual bool ReadHeaderParam(const AnsiString& /*line*/, size_t& /*cursor*/,
                               TkxCustomValue* /*document*/) {
    return true;
  }
  // One line of the item's record (a binary block comes as one line holding its bytes). The base
  // applies it as a property line. False makes the stream read fail.
  virtual bool ReadData(const AnsiString& line, TkxCustomValue* document, TItemRecordRead& read);
  // Writes the item's whole record; ContinuesLine asks kinds that honour it to write the item as
  // continuing the line. Text is the item's text from the item list.
  virtual void SaveToStream(TStream& /*stream*/, TkxCustomValue* /*document*/,
                            bool /*continuesLine*/, const AnsiString& /*text*/, Integer /*paraNo*/,
                            Integer /*itemNo*/) {}
  // The item's RTF; Tables are the writer's colour, font and list tables (output/RtfOutput.h).
  virtual void SaveRtf(TStream& /*stream*/, TkxCustomValue* /*document*/,
                       const std::string& /*path*/, const AnsiString& /*text*/,
                       Integer /*itemNo*/, double /*twipsPerPixel*/, Integer /*level*/,
                       TRtfTables* /*tables*/) {}
  // Adds the item's colours to the colour table and counts list overrides (per list style).
  virtual void FillRtfTables(TMyRGBs& /*colors*/, TkxIntList* /*listCounts*/,
                             TkxCustomValue* /*document*/) {}
  virtual void BeforeRemove(Integer itemNo, TkxCustomValue* document, void* record);
  virtual void AfterRestore(Integer /*itemNo*/, TkxCustomValue* /*document*/) {}
  virtual void CancelEditing() {}
  virtual bool MouseMove(TkxCustomValue* document, Integer itemNo, Integer x, Integer y,
                         Integer shift);
  virtual bool MouseDown(TkxCustomValue* /*document*/, Integer /*button*/, Integer /*shift*/,
                         Integer /*x*/, Integer /*y*/, Integer /*itemNo*/) {
    return false;
  }
  virtual bool MouseUp(TkxCustomValue* /*document*/, Integer /*button*/, Integer /*shift*/,
                       Integer /*x*/, Integer /*y*/, Integer /*itemNo*/) {
    return false;
  }
  virtual void BeforeLoading(Integer /*kind*/) {}
  virtual void AfterLoading(Integer /*kind*/) {}
  virtual void Deactivate() {}
  virtual bool HasInnerSelection() const { return false; }
  virtual bool CanCopyInnerSelection() const { return false; }
  // Deletes the item's inner selection; False when it may not (nothing changed).
  virtual bool ClearInnerSelection() { return false; }
  virtual void ApplyTextStyle(Integer /*styleNo*/, bool /*active*/, Integer /*mode*/) {}
  // Calls ApplyTextStyle with mode 3.
  virtual void ApplyStyleConversion(TkxCustomValue* document, Integer command, bool active);
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual void Detach() {}
  virtual void Attach() {}
  virtual bool MoveFocus(Integer /*direction*/, Integer /*x*/) { return false; }
  // The cursor shown over the item when it is a hot link: the style sheet's JumpCursor.
  virtual Word GetDefaultValue(TFormat* styleSheet) const;
  virtual void CollectSubValues(std::vector<TkxCustomValue*>& /*list*/) {}
  // The hot-link rectangles of the nested documents, numbered on from Next (which moves past
  // them), placed by (DX, DY): the item's place in the document being numbered.
  virtual void CollectSubValues(Integer /*dx*/, Integer /*dy*/,
                                std::vector<std::unique_ptr<TKxHttpC>>& /*list*/,
                                Integer& /*next*/) {}
  virtual void FocusControl() {}
  virtual bool MouseEnter(TkxCustomValue* /*document*/, Integer /*itemNo*/) { return false; }
  virtual void MouseLeave() {}
  virtual void ExecuteJump(TkxCustomValue* /*document*/) {}
  // Finds the embedded control inside the item (a table's cells); Value and ItemNo receive the
  // document and item that hold it. False when the item does not hold it.
  virtual bool GetControlPlace(const TControl* /*control*/, TkxCusRichValue*& /*value*/,
                               Integer& /*itemNo*/) {
    return false;
  }
  // Moves the keyboard focus to the next (previous) focusable part inside the item; Document and
  // ItemNo receive the document and item that now hold it. False when none is left.
  virtual bool FindNextFocusItem(bool /*forward*/, TkxCusRichValue*& /*document*/,
                                 Integer& /*itemNo*/) {
    return false;
  }
  // The item lets its focused embedded control go.
  virtual void LeaveFocusedItem() {}
  virtual void MarkUsedStyles(TStyleUsageLists& usage);
  virtual void RemapStyles(const TStyleUsageLists& usage);
  // Iterates nested documents; the caller frees State. The base answers nil with no state.
  virtual TkxCustomValue* GetNextChild(TKxSaveChildValue*& state, Integer kind);
  virtual TkxCustomValue* GetChildByState(TKxSaveChildValue* /*state*/) { return nullptr; }
  // A nested document the screen shows that holds no text of the document (a table's row of
  // column numbers): a search passes it, nothing selects or changes it.
  virtual bool ChildIsShownOnly(const TkxCustomValue* /*child*/) const { return false; }
  virtual void ResetChildState() {}
  virtual void ChildChanged() {}
  virtual bool SetIntProp(Integer /*key*/, Integer /*value*/) { return false; }
  virtual bool GetIntProp(Integer /*key*/, Integer& /*value*/) const { return false; }
  // Key 1 is the hint.
  virtual bool SetStrProp(Integer key, const AnsiString& value);
  virtual bool GetStrProp(Integer key, AnsiString& value) const;
  virtual bool GetKeyValue(const AnsiString& /*key*/, const AnsiString& /*value*/) {
    return false;
  }
  virtual Integer GetBreakPosition(Integer n) { return n; }
};

// Items that are not text runs.
class TKxNonStringEle : public TCusDocElement {
 public:
  Byte Unremovable = 0;  // property key 12: protects the item from deletion

  void AssignItem(const TCusDocElement& source) override;
  Integer GetPropLineCount() const override;
  void WritePropLines(TStream& stream, TkxCustomValue* document) override;
  bool SetIntProp(Integer key, Integer value) override;
  bool GetIntProp(Integer key, Integer& value) const override;
  virtual Integer GetBoxHeight() const { return 0; }
  virtual Integer GetBoxWidth() const { return 0; }
  virtual Integer GetMarkerOffset() const { return 0; }
  virtual void SetPosition(Integer /*x*/, Integer /*y*/, bool /*show*/) {}
  // True when SetPosition moves a control of the item's own (the layout places only those).
  virtual bool PlacesControl() const { return false; }
};

// Items that fill a whole line (horizontal rule, table).
class TKxwholeLineEle : public TKxNonStringEle {
 public:
  bool QueryFlag(Integer trait) const override;
};

// Items with a box and spacing.
class TSquareEle : public TKxNonStringEle {
 public:
  Integer MinHeightOnPage = 0;  // key 9
  Byte VAlign = 0;
  Integer VShift = 0;           // key 2
  Byte VShiftAbs = 0;           // key 3
  Integer Spacing = 1;          // key 10

  void Create(TkxCustomValue* document) override;
  void AssignItem(const TCusDocElement& source) override;
  Integer GetPropLineCount() const override;
  void WritePropLines(TStream& stream, TkxCustomValue* document) override;
  bool SetIntProp(Integer key, Integer value) override;
  bool GetIntProp(Integer key, Integer& value) const override;
  Integer GetHSpacing() const override { return Spacing; }
  Integer GetVSpacing() const override { return Spacing; }
  virtual Integer GetDescent() const { return Spacing; }
};

// A checkpoint: a named mark on an item, chained per document in item order.
class TkxExamFlag {
 public:
  AnsiString Name;
  TkxExamFlag* Next = nullptr;
  TkxExamFlag* Prev = nullptr;
  Byte RaiseEvent = 0;
  Byte Persist = 0;  // the keep flag: stored and copied with the checkpoint
  TCusDocElement* Item = nullptr;
  Integer ItemNo = -1;  // cache refreshed by UpdateCheckpointIndexes
  TkxTag Tag;

  // Name, RaiseEvent, the keep flag and the tag (its text duplicated when StringTags).
  void AssignFrom(const TkxExamFlag& source, bool stringTags);
};

// Property lines ("name=value"): the names of the integer keys (index = key number; "" for a
// number without a name) and of the string keys.
extern const char* const ItemIntPropNames[17];
extern const char* const ItemStrPropNames[4];
// Applies one property line to an item: an integer key through SetIntProp (a value that is not a
// number gives 0), a string key through SetStrProp, any other name through GetKeyValue.
void ReadPropLine(TCusDocElement& item, const AnsiString& line);
// Writes "name=value" and CR LF.
void WritePropLine(TStream& stream, const char* name, const AnsiString& value);

// The item factory and registry.
TCusDocElement* CreateDocItem(Integer styleNo, TkxCustomValue* document);
void RegisterDocItemClass(Integer styleNo, const TDocItemClass& itemClass);
void InitDocItemClasses();
// Supplies the class of a built-in kind (-1, -3, -4, -5, -6, -10, -11, -12); each kind's unit calls
// it from its start-up registration. Any other number raises "Inner Error".
void SetBuiltinDocItemClass(Integer styleNo, const TDocItemClass& itemClass);
void FreeDocItemClasses();
// The class of text items (the factory makes it for numbers of 0 and more).
extern TDocItemClass DocStringEleClass;

TCusDocElement* CloneDocItem(const TCusDocElement& item, TkxCustomValue* document,
                             bool withCheckpoint);
TkxExamFlag* CloneExamFlag(const TkxExamFlag& checkpoint, bool stringTags);

}  // namespace kx
