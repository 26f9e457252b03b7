#pragma once
// TkxCustomValue: the root of every document data class. It owns the ordered item list of one
// document (each entry a text in storage form and its item), the chain of checkpoints, and
// implements adding, inserting and deleting items, paragraph and line walking and checkpoints.
// Settings of the whole document (options, palette, style sheet, host hooks) are asked of the
// root or top value; classes that can be a root override the forwarded getters.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/model/DocItem.h"

namespace kx {

class TObject;
class TkxCustomValue;
class TGraphic;
class TWinControl;
class TCustomImageList;
class TFlagers;
class TWordSOpener;
class TStream;
struct TRtfTables;
struct THtmlImageNames;
class TBackground;

// General option bits read by the document data.
enum : Integer {
  kxoStringTags = 0x80,     // item and checkpoint tags are strings
  kxoShowItemHints = 0x20000,
};

// State word bits.
enum : Cardinal {
  kxsfClearing = 0x100,
  // RTF writing: the next paragraph opens without "\par" (the first of a call, or the one after
  // a table, whose rows end their own paragraphs).
  kxsfRtfNoParagraphBreak = 0x20000,
  kxsfReadingCellData = 0x40000,
  kxsfFormatted1 = 0x400000,
  kxsfFormatted2 = 0x800000,
};

// One entry of the item list: the item's text in storage form and the item (owned).
struct TkxItemEntry {
  AnsiString Text;
  TCusDocElement* Item = nullptr;
  static void* operator new(std::size_t size) { return AllocateItemBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept { FreeItemBlock(block, size); }
};

// The item list: text with item per entry, in document order. Entries are held by plain pointer
// (owned), so an item inserted or deleted in the middle of a long document moves one block of
// pointers, not texts.
class TkxItemList {
 public:
  TkxItemList() = default;
  TkxItemList(const TkxItemList&) = delete;
  TkxItemList& operator=(const TkxItemList&) = delete;
  ~TkxItemList() { Clear(); }
  Integer Count() const { return Integer(entries_.size()); }
  const TkxItemEntry& operator[](Integer i) const { return *entries_.at(size_t(i)); }
  TkxItemEntry& operator[](Integer i) { return *entries_.at(size_t(i)); }
  Integer AddObject(AnsiString text, TCusDocElement* item) {
    auto entry = std::make_unique<TkxItemEntry>(TkxItemEntry{std::move(text), item});
    ReserveFirst();
    entries_.push_back(entry.get());
    entry.release();
    return Count() - 1;
  }
  void InsertObject(Integer index, AnsiString text, TCusDocElement* item) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    auto entry = std::make_unique<TkxItemEntry>(TkxItemEntry{std::move(text), item});
    ReserveFirst();
    entries_.insert(entries_.begin() + index, entry.get());
    entry.release();
  }
  void Delete(Integer index) {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    delete entries_[size_t(index)];
    entries_.erase(entries_.begin() + index);
  }
  void DeleteRange(Integer first, Integer count) {
    for (Integer i = first; i < first + count; ++i) delete entries_.at(size_t(i));
    entries_.erase(entries_.begin() + first, entries_.begin() + first + count);
  }
  void Clear() {
    for (TkxItemEntry* e : entries_) delete e;
    entries_.clear();
  }
  // Deletes the entries whose item has been taken out (Item null), in one pass.
  void RemoveEmptyEntries() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](TkxItemEntry* e) {
                                    if (e->Item) return false;
                                    delete e;
                                    return true;
                                  }),
                   entries_.end());
  }
  void Reserve(Integer count) {
    if (count > Count()) entries_.reserve(size_t(count));
  }
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() { --updateCount_; }

 private:
  // A list starts with room for a few entries: most documents (table cells) hold only a few.
  void ReserveFirst() {
    if (entries_.capacity() == 0) entries_.reserve(4);
  }
  std::vector<TkxItemEntry*> entries_;
  Integer updateCount_ = 0;
};

// The three load holders of a document: the index maps from a read stream's text, paragraph and
// list styles to the style sheet's, made while a style section is merged and kept until the read
// ends. A nested document read inside the same stream (a table cell's data) finds them through
// its root, so that its items are renumbered as the stream's own.
struct TLoadTargets {
  std::unique_ptr<TkxIntList> TextMap, ParaMap, ListMap;
  bool Empty() const { return !TextMap && !ParaMap && !ListMap; }
  void Free() {
    TextMap.reset();
    ParaMap.reset();
    ListMap.reset();
  }
};

class TkxCustomValue {
 public:
  TkxCustomValue();
  TkxCustomValue(const TkxCustomValue&) = delete;
  TkxCustomValue& operator=(const TkxCustomValue&) = delete;
  virtual ~TkxCustomValue();
  // Runs what the destructor must run while the overrides are still reachable; a derived class's
  // destructor calls it first.
  void Destroy();
  // True while Destroy clears the document: nothing is reported to the host any more.
  bool IsDestroying() const { return destroying_; }

  // Fields.
  Integer FirstJumpNo = 0;
  Byte ParagraphMode = 1;
  TkxExamFlag* FirstCheckpoint = nullptr;
  TkxExamFlag* LastCheckpoint = nullptr;
  TkxExamFlag* NotAddedCheckpoint = nullptr;
  Integer CheckpointCount = 0;
  Cardinal State = 0;

  // Virtual operations.
  virtual Integer GetOptions();
  virtual void SetOptions(Integer value);
  virtual Integer GetNativeOptions();
  virtual void SetNativeOptions(Integer value);
  virtual Byte GetRtfOptions();
  virtual void SetRtfOptions(Byte value);
  virtual Word GetExtraOptions();
  virtual void SetExtraOptions(Word value);
  virtual Integer GetStyleModeB();
  virtual Integer GetStyleModeA();
  virtual void FreeItem(TCusDocElement* item, bool keepNumbering);
  virtual Word GetStateFlags() = 0;
  virtual void SetStateFlags(Word value) = 0;
  virtual Integer GetRootSetting();
  virtual TkxCustomValue* GetEditingValue() { return this; }
  // The value to change the document through, made ready for editing first where that takes
  // a step (a table cell opens its in-place editor); nothing to prepare here.
  virtual TkxCustomValue* GetValueForEditing() { return GetEditingValue(); }
  virtual TkxCustomValue* GetEditSource() { return this; }
  virtual TFormat* GetStyle();
  virtual TkxCustomValue* GetParentValue() { return nullptr; }
  virtual TkxCustomValue* GetRootValue() { return this; }
  // The scale record of a print layout made with Scale: the scale and the printed page's
  // margins in device pixels (none outside a print copy).
  virtual TPrintScale GetPrintScale(const TDeviceScale& scale) { return TPrintScale{scale, 0, 0}; }
  virtual TkxCustomValue* GetHostParentValue() { return nullptr; }
  virtual TkxCustomValue* GetTopValue() { return this; }
  virtual void* GetPalette();
  virtual void* GetLogPalette();
  virtual Integer GetPaletteMode();
  virtual Integer GetDocBiDiMode();
  virtual bool DoSaveItemText(const std::string& path, TkxCustomValue* value, AnsiString& text,
                              bool unicode, Integer format, Integer index);
  virtual void DoItemAction(Integer /*action*/, TCusDocElement* /*item*/, AnsiString& /*text*/) {}
  virtual AnsiString QueryHostText(TControl* control, Integer format);
  // A non-text item that keeps a text style (a tab) converts it with a style command: the base
  // gives it the effective style; an editable document asks its editor's running conversion.
  virtual void DoConvertItemStyle(TCusDocElement* item, Integer effectiveStyle, Integer command);
  // Host hooks of the writers; without a host they give no text and leave the work to the writer.
  // Extra HTML: area 0 end of the head, 1 inside the body start tag, 2 start and 3 end of the body.
  virtual void DoSaveHtmlExtra(Integer area, bool css, AnsiString& text);
  // Extra HTML before a paragraph or list item opens (opening) and after it closes.
  virtual void DoSaveHtmlParaExtra(Integer index, AnsiString& text, bool opening);
  // Extra RTF: area 0 after character and 1 after paragraph properties (Item the style), 2 per
  // table cell and 3 per table row (Item the table), 4 at the end of the header.
  virtual void DoSaveRtfExtra(Integer area, TObject* item, AnsiString& text, bool inStyleSheet,
                              Integer column, Integer row);
  // The file name under which a picture of an HTML export is referenced; doDefault stays True when
  // the writer is to write the picture itself.
  virtual void DoHtmlSaveImage(TkxCustomValue* value, Integer index, bool& doDefault,
                               std::string& fileName, Integer backColor, const std::string& path);

  // Dynamic operations used by the document data.
  virtual bool IsSharedItems() { return false; }
  // True for the data of an editor control's own document; a cell's in-place editor and plain
  // document data answer False.
  virtual bool IsHostBound() const { return false; }
  virtual bool AllowsTables() { return true; }
  virtual void Clear();
  virtual void DeleteItems(Integer first, Integer count);
  // Inserts an item where a reader puts it. replacedList receives the list number the document
  // gave a list marker in place of its own (a marker that continues the list before it), else -1.
  // The item's text is taken over: Text is left unspecified.
  virtual bool InsertItemAt(Integer& index, AnsiString& text, TCusDocElement* item,
                            Integer& replacedList);
  bool InsertItemAt(Integer& index, AnsiString& text, TCusDocElement* item) {
    Integer replaced = -1;
    return InsertItemAt(index, text, item, replaced);
  }
  virtual AnsiString GetItemHint(Integer itemNo, const AnsiString& defaultHint);
  virtual void DoControlAction(Integer /*action*/, Integer /*itemNo*/, TControl* /*control*/) {}
  // The document-property list, when the document has one.
  virtual std::vector<AnsiString>* GetDocProperties() { return nullptr; }

  // Native stream hooks. The range of items an output of Kind covers (0 the whole document, 1 the
  // selection): the base answers the whole document, offsets 0 or 1 at the start by whether the
  // first item is text, the last item's end offset, no inner selections.
  virtual void GetOutputRange(Integer kind, Integer& first, Integer& last, Integer& firstOffset,
                              Integer& lastOffset, TkxCustomValue*& firstInner,
                              TkxCustomValue*& lastInner);
  // Whether such a range holds its non-text item I (a picture, table or other object): at an edge
  // only when the range covers it, from before it where the range starts and to after it where it
  // ends, as deleting the selection takes it; so a selection that starts right after a table holds
  // no part of it. The one rule of every writer of a selection (native, RTF, text).
  static bool RangeHoldsObject(Integer i, Integer first, Integer firstOffset, Integer last,
                               Integer lastOffset) {
    return !((i == first && firstOffset > 0) || (i == last && lastOffset < 1));
  }
  // The load holders of a native stream read: the root's (nil when the root keeps none; the
  // reader then keeps its maps to itself).
  virtual TLoadTargets* GetLoadTargets();
  // Frees the maps in this value's own holders (the base keeps none).
  virtual void FreeLoadTargets() {}
  // After the style sheet renumbered its styles and the items were renumbered through Usage's
  // tables: what the value keeps besides its items follows (the base keeps nothing).
  virtual void NotifyItemsRenumbered(const TStyleUsageLists& /*usage*/) {}
  // The list of list markers carried with the document, when the value keeps one.
  virtual TKxList<TCusDocElement>* GetCarriedMarkerList() { return nullptr; }
  // The nested document being edited in place, if any, and the item that holds it.
  virtual TkxCustomValue* GetActiveSubValue() { return nullptr; }
  virtual TCusDocElement* GetActiveSubItem() { return nullptr; }
  // The path text the host keeps for the document (the root's; a root without a host: empty).
  virtual AnsiString GetHostPath();

  // Host hooks of the item readers; the base asks the root value, a root answers nothing.
  // The graphic of a picture item whose picture is not stored in the stream (asked with the
  // item's file name or text and its tag); the caller owns it.
  virtual std::unique_ptr<TGraphic> DoPictureNeeded(const AnsiString& name, const TkxTag& tag);
  // The control of a control item whose control is not stored (asked the same way); the caller
  // owns it.
  virtual TControl* DoControlNeeded(const AnsiString& name, const TkxTag& tag);
  // The image list whose Tag is the number (bullets, hotspots and list levels).
  virtual TCustomImageList* DoGetImageList(Integer tag);
  // The control that hosts the document's embedded controls.
  virtual TWinControl* GetHostControl();
  // Where this value sits in the value that holds it: the holder item's index (-1 for a value
  // that no other holds) and the child state that leads to it (owned by the caller).
  virtual void GetChildPosition(Integer& index, TKxSaveChildValue*& state) {
    index = -1;
    state = nullptr;
  }

  // RTF input. The RTF reading options of the document (the root's; a root answers none unless
  // its host gives some).
  virtual TWordSOpener* GetRtfReader();
  // Append the RTF to the document with the root's reading options and join the added text
  // items; the answer is the reader's result code (0 success; 6 without reading options). The
  // reader is in formats/rtf: only the formats layer and above call these two.
  Integer LoadRTFFromFile(const std::string& fileName);
  Integer LoadRTFFromStream(TStream& stream);
  // Host hooks of the RTF reader (the base asks the root value; a root answers nothing):
  // the picture of a file named in the RTF (nil: the reader loads the file itself; Invalid: the
  // picture stands in for a missing one); a hyperlink's target and the rest of its instruction
  // (both whole) for an item of Kind, which the host may change, with the tag and the text
  // style it gives; progress of a long read.
  virtual std::unique_ptr<TGraphic> DoReadHyperlink(const AnsiString& path, bool& invalid);
  virtual void DoAssignItemLink(const WideString& target, const WideString& rest, Integer& kind,
                                TkxTag& tag, Integer& textStyle);
  virtual bool HasProgressHandler();
  virtual void DoProgress(Integer stage, Integer a, Integer percent);

  // The list of list markers (ListMarker.h), kept by the top value in document order, nested
  // documents included. GetMarkerList(True) makes it when missing.
  virtual TFlagers* GetMarkerList(bool create);
  virtual void FreeMarkerList();
  // Adds the marker at Index (when it is one and not listed yet) after the previous marker in
  // document order and renumbers from it.
  virtual void AddMarkerToList(Integer index);
  // Takes a marker out of the list (an empty list is freed) and, unless KeepNumbering,
  // renumbers the markers from its old position.
  virtual void RemoveMarkerFromList(TCusDocElement* item, bool keepNumbering);
  // Renumbers the marker list from the marker at item Index.
  void RenumberMarkersFrom(Integer index, bool create);
  // The markers of the values this one holds (table cells, nested ones too) that are not listed
  // join the marker list in document order, and each list that gained one counts again: a
  // reader fills a table's cells before the table stands in the document, when they have no
  // list to join, and a marker outside the list shows no number.
  void JoinNestedMarkersToList();
  // The markers of the values Item holds (a table's cells, nested ones too) leave the marker list
  // (an empty list is freed) and, unless KeepNumbering, the lists they were in count again: a
  // table leaving the document, for the undo list or for good, takes its markers with it, so the
  // list never keeps one that is not in the document or no longer exists.
  void RemoveNestedMarkersOf(TCusDocElement* item, bool keepNumbering);
  // The marker of the marker list at or before item Index in document order, nested documents
  // included, continuing into the values that hold this one; nil when none.
  TCusDocElement* FindPrevMarker(Integer index);
  // Scanning the marker list from its end down to the position after Index (a position in the
  // marker list), the position of the last marker whose list style is one of Lists; -1 when none.
  Integer FindLastMarkerOfLists(Integer index, const TkxIntList& lists);
  // When the paragraph holding item Index starts with a list marker: its list style, level,
  // start value and use-start flag, and the marker's item index; else -1 (the outputs untouched).
  Integer GetListMarkerInfo(Integer index, Integer& listNo, Integer& level, Integer& startFrom,
                            bool& useStart);

  // Item joining and style clean-up (ValueServices.cpp).
  // Whether the two neighbouring items can become one text item.
  bool CanJoinItems(Integer index, const TCusDocElement* first, bool ignoreLineTest,
                    const TCusDocElement* second);
  bool CanJoinTexts(const TCusDocElement& first, bool firstEmpty, bool ignoreLineTest,
                    const TCusDocElement& second, bool secondEmpty);
  // The item at Index takes the texts of both; Second is freed and its slot deleted.
  void JoinItems(Integer index, TCusDocElement* second);
  AnsiString JoinedTail(TCusDocElement& first, bool firstEmpty, const TCusDocElement& second, AnsiString tail);
  void JoinItemsInRange(Integer first, Integer last);
  void JoinItemsInSubData(Integer index);
  void MarkUsedStyles(TStyleUsageLists& usage);
  void RemapStyles(const TStyleUsageLists& usage);
  // Prepares the record, marks the styles the items use and closes the usage over the styles'
  // references; the deletion itself is the editable value's.
  virtual void DeleteUnusedStyles(TStyleUsageLists& usage);
  // The index, from Start on, of the item that is Item or holds it in a nested document; -1.
  Integer FindItemHolding(Integer start, const TCusDocElement* item);

  // Item access.
  Integer ItemCount() const { return items_ ? items_->Count() : 0; }
  // Room for Count items in all, for a reader that knows about how many it will add.
  void ReserveItems(Integer count) {
    if (items_) items_->Reserve(count);
  }
  TCusDocElement* GetItem(Integer index) const { return (*items_)[index].Item; }
  const AnsiString& GetItemText(Integer index) const { return (*items_)[index].Text; }
  void SetItemText(Integer index, const AnsiString& text) { (*items_)[index].Text = text; }
  Integer IndexOfItem(const TCusDocElement* item) const;
  Integer IndexOfItemNear(const TCusDocElement* item, Integer hint) const;
  void ClampItemIndex(Integer& index) const;
  Integer GetEffectiveStyleOf(const TCusDocElement* item);
  Integer GetItemStyle(Integer index) { return GetEffectiveStyleOf(GetItem(index)); }
  Integer ResolveStyleNo(Integer styleNo, Integer paraNo);
  // The text style (MaxInt or a negative number resolved) that an item added at the end with
  // text style Style and paragraph number Para gets, and whether it is a Unicode style.
  Integer TextStyleFor(Integer style, Integer para);
  bool StyleIsUnicode(Integer style, Integer para);
  bool IsTextItem(Integer index) { return GetItemStyle(index) >= 0; }
  Integer GetItemParaNo(Integer index) const { return GetItem(index)->ParaNo; }
  const TkxTag& GetItemTag(Integer index) const { return GetItem(index)->Tag; }
  Byte GetItemOptions(Integer index) const { return GetItem(index)->ItemOptions; }
  TkxExamFlag* GetItemCheckpoint(Integer index) const { return GetItem(index)->Checkpoint; }
  Integer GetItemIntProp(Integer index, Integer key, Integer defaultValue) const;
  // True when the item is of the class (or derives from it); raises "Inner Error" otherwise.
  template <class T>
  bool CheckItemClass(Integer index) const {
    if (index < 0 || index >= ItemCount() || !dynamic_cast<T*>(GetItem(index)))
      RaiseInnerError();
    return true;
  }
  Integer FindControlItem(const TControl* control) const;

  // Structure.
  bool ItemStartsLine(Integer index) const { return !GetItem(index)->GetContinuesPrev(); }
  bool ItemStartsParagraph(Integer index) const { return GetItem(index)->StartsParagraph(); }
  bool ItemPageBreakBefore(Integer index) const;
  void SetItemPageBreak(Integer index, bool on);
  Integer GetParaFirstItem(Integer index) const;
  Integer GetLineFirstItem(Integer index) const;
  void GetParaBounds(Integer first, Integer last, Integer& a, Integer& b) const;
  void GetLineBounds(Integer first, Integer last, Integer& a, Integer& b) const;

  // Text lengths and character steps (offsets count from 1).
  Integer GetItemTextLength(Integer index) const;
  Integer GetItemEndOffset(Integer index) const { return GetItemTextLength(index) + 1; }
  Integer PrevCharOffset(Integer index, Integer offset) const;
  Integer NextCharOffset(Integer index, Integer offset) const;
  // Whether a UTF-16 unit belongs to the character before it (a low surrogate, a combining
  // mark): no step, cut or line break falls right before it.
  static bool UnitContinuesChar(WideChar c);
  // Whether the character at the 1-based Position of a raw text is a word delimiter: one of the
  // document's delimiter characters (GetDelimiters). UTF-16 characters above 255 never are, nor
  // is the second byte of a double-byte ANSI character.
  bool IsDelimiterAt(const AnsiString& text, Integer position, Integer itemOptions);
  // The word delimiters: ASCII white space and punctuation other than the apostrophe and the
  // underscore.
  virtual AnsiString GetDelimiters();

  // Locale, code pages and reading order of styles.
  Cardinal GetStyleLocale(Integer style);
  Integer GetStyleCodePage(Integer style);
  Integer GetDoOriginIndex();
  Integer GetItemBiDiMode(Integer index);
  Integer GetParaBiDiMode(Integer paraNo);
  // MessageBeep(0) when the style sheet's UseSound is set.
  void Beep();

  // Adding at the end.
  void AddItem(const AnsiString& text, TCusDocElement* item);
  void AppendItem(const AnsiString& text, TCusDocElement* item);
  void AddTextRaw(const AnsiString& text, Integer style, const TkxTag& tag, Integer para);
  void AddTextWithTag(const AnsiString& text, Integer style, const TkxTag& tag, Integer para);
  void AddText(const AnsiString& text, Integer style, Integer para);
  void AddAnsiTextRaw(const AnsiString& text, Integer style, const TkxTag& tag, Integer para);
  void AddAnsiText(const AnsiString& text, Integer style, const TkxTag& tag, Integer para);
  void AddTextFromRawW(const AnsiString& rawUtf16, Integer style, const TkxTag& tag, Integer para);
  void AddTextW(const WideString& text, Integer style, const TkxTag& tag, Integer para);

  // Tabs in text that comes in (a text file, a paste, a sheet cell): where the style sheet's
  // SpacesInTab is below 1 each tab becomes a tab item, else the text keeps its tabs (and adding
  // it expands them to spaces). TabsAsItems answers which; NewTabItem makes a tab item in Style
  // (MaxInt when below 0) that opens paragraph Para (-1: it continues the line), not yet added
  // (null only when no tab item class is installed); ForEachTabRun cuts one line (no line break in it) at its tabs.
  bool TabsAsItems();
  TCusDocElement* NewTabItem(Integer style, Integer para);
  // With TabsAsItems set, Run(from, to, last) for each run of Line between its tabs, empty ones
  // too (Last for the run that ends the line), and Tab() for each tab, in their order; else
  // Run(0, size, true) alone.
  template <class C, class Run, class Tab>
  static void ForEachTabRun(std::basic_string_view<C> line, bool tabsAsItems, Run&& run,
                            Tab&& tab) {
    size_t from = 0;
    if (tabsAsItems)
      for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == C('\t')) {
          run(from, i, false);
          tab();
          from = i + 1;
        }
    run(from, line.size(), true);
  }

  // Plain text (formats/text/PlainText.cpp: only the formats layer and above call these). Readers
  // and writers answer False when an exception occurred; the items added so far stay.
  // Writes the document, or the selection (output kind 1); Unicode selects UTF-16LE, with a
  // U+FEFF first when ByteOrderMark. LineWidth and TextOnly are handed to the non-text items'
  // SaveText (with TextOnly only items with trait 6 give text).
  bool SaveTextToStream(const std::string& path, TStream& stream, Integer lineWidth,
                        bool selectionOnly, bool textOnly, bool unicode, bool byteOrderMark);
  // The file writers below answer False on any error, the reason (the system's, such as a full
  // disk or a missing permission) in Error when one is given.
  bool SaveTextToFile(const std::string& fileName, Integer lineWidth, bool unicode,
                      std::string* error = nullptr);
  // The rest of the stream as ANSI (NUL becomes "#") or UTF-16 text, added as lines.
  bool LoadTextFromStream(TStream& stream, Integer style, Integer para, bool asOneParagraph);
  bool LoadTextFromFile(const std::string& fileName, Integer style, Integer para,
                        bool asOneParagraph);
  bool LoadTextWFromStream(TStream& stream, Integer style, Integer para, bool asOneParagraph);
  bool LoadTextWFromFile(const std::string& fileName, Integer style, Integer para,
                         bool asOneParagraph);
  // ANSI text with line breaks, tabs and form feeds, added as lines.
  void AddTextBlock(const AnsiString& text, Integer style, Integer firstPara, Integer nextPara,
                    const TkxTag& tag);
  // Text split at CR, LF (a CR LF or LF CR pair is one break) and FF into paragraphs (FF also a
  // page break where the document allows them) and at VT into lines of the paragraph, as in
  // UTF-16 text; tabs become tab items when the style sheet's
  // SpacesInTab is below 1. Ansi: the text is ANSI (converted to the style's storage form), else
  // already in storage form.
  void AddTextLines(const AnsiString& text, Integer style, Integer firstPara, Integer nextPara,
                    bool asOneParagraph, bool ansi, const TkxTag& tag);
  // The same for raw UTF-16 text (a leading byte-order mark of either order is honoured); VT and
  // U+2028 also break lines, U+2029 paragraphs, NUL becomes "#". An odd byte count raises
  // "Inner Error".
  void AddTextLinesW(const AnsiString& rawText, Integer style, Integer firstPara,
                     Integer nextPara, bool asOneParagraph);

  // RTF (the writer in formats/rtf/RtfWriter.cpp, reached through DocumentWriterHooks;
  // SaveRTFToFile is defined there too). Level 0 writes a whole document with its header and
  // tables; a level above 0 writes only paragraphs into an enclosing table cell with the caller's
  // Tables and TwipsPerPixel. BackColor is added to the colour table unless it is clWindow. False
  // on an exception or without a style sheet (or when no writer is installed).
  virtual bool SaveRTFToStream(TStream& stream, const std::string& path, bool selectionOnly,
                               Integer level, Integer backColor, TRtfTables* tables,
                               double twipsPerPixel);
  // A whole document's plain text through the text writer (formats/text), as a table writes
  // each cell: no byte-order mark; False when no writer is installed or it failed.
  bool SaveNestedTextToStream(TStream& stream, const std::string& path, Integer lineWidth,
                              bool unicode);
  // The writer itself: document code calls SaveRTFToStream.
  bool WriteRTFToStream(TStream& stream, const std::string& path, bool selectionOnly,
                        Integer level, Integer backColor, TRtfTables* tables, double twipsPerPixel);
  bool SaveRTFToFile(const std::string& fileName, bool selectionOnly, Integer backColor,
                     std::string* error = nullptr);
  // The link target and title attribute of the jump number in Format (3 HTML, 4 RTF); the base
  // asks the top value, a root answers nothing (False).
  virtual bool GetLinkTarget(Integer jumpNo, Integer format, Integer itemNo, AnsiString& target,
                             AnsiString& title);

  // HTML (the writers in formats/html, reached through DocumentWriterHooks; SaveHTMLToFile is
  // defined there too). Path is the folder of the HTML file, where picture files go; ImagesPrefix
  // starts every picture file name; ImageCounter numbers picture files; ImageNames (may be nil)
  // lets bullets reuse one file for the same picture; Title is the page's title in UTF-8. False
  // without a style sheet or on an exception (or when no writer is installed).
  virtual bool SaveHTMLToStream(TStream& stream, const std::string& path, const std::string& title,
                                const std::string& imagesPrefix, Integer options,
                                Integer backColor, Integer& imageCounter,
                                TBackground* background, THtmlImageNames* imageNames);
  // The writer itself: document code calls SaveHTMLToStream.
  bool WriteHTMLToStream(TStream& stream, const std::string& path, const AnsiString& title,
                         const std::string& imagesPrefix, Integer options, Integer backColor,
                         Integer& imageCounter, TBackground* background,
                         THtmlImageNames* imageNames);
  bool SaveHTMLToFile(const std::string& fileName, const AnsiString& title,
                      const std::string& imagesPrefix, Integer options, Integer backColor,
                      Integer& imageCounter, TBackground* background, std::string* error = nullptr);
  // The same with style sheet classes (or inline styles under $400).
  virtual bool SaveHTMLCssToStream(TStream& stream, const std::string& path,
                                   const AnsiString& title, const std::string& imagesPrefix,
                                   const AnsiString& extraCss, const std::string& externalCssName,
                                   const AnsiString& anchorPrefix, Integer options,
                                   Integer backColor, Integer& currentColor,
                                   Integer& imageCounter, Integer leftMargin, Integer topMargin,
                                   Integer rightMargin, Integer bottomMargin,
                                   TBackground* background, THtmlImageNames* imageNames);
  // The writer itself: document code calls SaveHTMLCssToStream.
  bool WriteHTMLCssToStream(TStream& stream, const std::string& path, const AnsiString& title,
                            const std::string& imagesPrefix, const AnsiString& extraCss,
                            const std::string& externalCssName, const AnsiString& anchorPrefix,
                            Integer options, Integer backColor, Integer& currentColor,
                            Integer& imageCounter, Integer leftMargin, Integer topMargin,
                            Integer rightMargin, Integer bottomMargin, TBackground* background,
                            THtmlImageNames* imageNames);
  // Writes a picture file (kind 3 JPEG, 4 PNG, else BMP) named from BaseName in Folder and answers in
  // FileName the name by which the HTML refers to it (relative to Folder). A graphic that is
  // drawn (not a bitmap or JPEG) is drawn at Shown (its own size where 0), bounded
  // (HtmlPictureDrawSize); one that cannot be drawn raises EHtmlPictureNotDrawn.
  bool SaveHTMLImage(Integer kind, const std::string& baseName, const std::string& folder,
                     Integer& counter, bool overwrite, Integer backColor, TGraphic* graphic,
                     std::string& fileName, TSize shown = TSize{});
  // The next free file name Folder + BaseName + counter + Extension (an existing file that is not
  // read-only may be taken when Overwrite).
  virtual void MakeImageFileName(const std::string& baseName, const std::string& folder,
                                 std::string& name, bool overwrite, Integer& counter,
                                 const std::string& extension);
  virtual bool SaveExportImage(Integer kind, const std::string& baseName,
                               const std::string& folder, Integer& counter, bool overwrite,
                               Integer backColor, TGraphic* graphic, std::string& fileName,
                               TSize shown = TSize{});
  bool IsStyleVisibleInHtml(Integer style);
  void GetHtmlItemText(const std::string& path, Integer index, AnsiString& text, Integer options,
                       bool symbolAsEntities);
  void GetHtmlLinkOpen(Integer index, const AnsiString& extraAttributes, AnsiString& text,
                       bool utf8);
  void WriteHtmlCheckpoint(TStream& stream, TkxExamFlag* checkpoint, Integer options,
                           bool newLine, const AnsiString& prefix, Integer& counter);

  // Conversions between a caller's form and an item's storage form.
  AnsiString AnsiToItemText(Integer index, const AnsiString& text);
  AnsiString WideToItemText(Integer index, const WideString& text);
  WideString GetItemTextW(Integer index);
  AnsiString GetItemTextA(Integer index);

  // Removing.
  void FreeItemAt(Integer index, bool keepNumbering);
  void MoveItemsFrom(TkxCustomValue& other);
  // Moves the last Count items of this document to the end of Target (their checkpoints too).
  void MoveTailItemsTo(TkxCustomValue& target, Integer count);
  // Takes the item at Index out of this document without freeing it and answers it (the caller
  // owns it); its checkpoint is freed.
  TCusDocElement* TakeItem(Integer index);
  void NotifyItemsBeforeInsert(TkxCustomValue* newOwner, bool keepNumbering);
  void ShareItemsOf(TkxCustomValue& other);
  void UseItemsOf(TkxCustomValue& other);
  void UpdateItemsPalette();
  void NotifyControlItem(Integer action, Integer index, TCusDocElement* item);

  void SpreadParaNo(Integer index);

  // Checkpoints.
  Integer SetPendingCheckpoint(const AnsiString& name, bool raiseEvent, const TkxTag& tag);
  void LinkPendingCheckpoint(TCusDocElement* item);
  void UnlinkCheckpoint(TkxExamFlag* cp, bool decrement);
  void FreeCheckpoint(TkxExamFlag*& cp, bool unlink, bool decrement);
  void InsertCheckpointSorted(TkxExamFlag* cp, Integer index);
  void UpdateCheckpointIndexes();
  TkxExamFlag* FindCheckpointBefore(Integer index);

 protected:
  // The native stream reader inserts the items after the first one directly.
  friend class TNativeStreamReader;
  bool StringTags() { return (GetOptions() & kxoStringTags) != 0; }
  // The paragraph an item added at the end with paragraph number Para lands in.
  Integer EffectiveParaNo(Integer para) const;
  TkxItemList* items_ = nullptr;  // owned unless IsSharedItems

 private:
  void AddItemCore(AnsiString text, TCusDocElement* item, bool paragraphRules);
  bool destroyed_ = false;
  bool destroying_ = false;
  TFlagers* markerList_ = nullptr;  // owned
  void ReleaseOwnMarkerList();
};

}  // namespace kx
