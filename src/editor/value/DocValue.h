#pragma once
// TDocValue: the document value of the editing control. It adds to the editor-bound value what
// editing needs: the caret, kept as the caret stops of the visual line that holds it; the text and
// paragraph style typing continues with; the undo and redo stacks; and the recorded primitives
// through which every change of the item list goes (each records its own inverse). The document
// value of a table's in-place cell editor derives from it (in its own library above this one), so
// the operations that such a value may answer differently are virtual.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/value/ItemZoomer.h"
#include "editor/value/RichEditValue.h"
#include "editor/undo/UndoStack.h"
#include "platform/controls/Services.h"

namespace kx {

class TCusPageWeaver;
class TFlager;
class TKxItemZoomer;
class TKxVisiObjectElement;
class TStream;
struct TPastePiece;
class TTableUndoRecorder;

// One place where the caret can stand on the current visual line.
struct TCharXY {
  Integer X = 0;
  Integer LineNo = -1;
  Integer Offset = -1;  // text line: 1 .. Length + 1; non-text line: 0 before, 1 after
  Integer Side = 0;     // 0 caret placement, 1 extent or line edge, 2 far edge of a non-text item
};
using TCharXYs = std::vector<TCharXY>;

// Document state bits of the editable value.
enum : Cardinal {
  kxdsKeepParaStyle = 0x100000,   // the next Format keeps paragraph style 0
  kxdsKeepPendingTag = 0x2000000,  // change notifications keep the pending tag
  kxdsFinishingEdit = 0x1000000,   // an in-place edit is being ended
  kxdsFocusToCell = 0x80000,       // the focus goes to a cell editor
};
// Editor state bit: the editor's document (hot links enabled around HTML and RTF writing).
enum : Word { kxesHotLinksOnSave = 0x200 };

class TDocValue : public TRichEditValue {
 public:
  // The class factory: a value of this class bound to Editor.
  static std::unique_ptr<TRichEditValue> Create(TCusPageWeaverPare* editor);
  explicit TDocValue(TCusPageWeaverPare* editor);
  ~TDocValue() override;

  // The editing control (nil when the value is not bound to one).
  TCusPageWeaver* GetPageWeaver() const;

  // Fields, in order.
  Integer SavedTextStyle = 0;
  TkxTag PendingTag;
  bool HasPendingTag = false;
  TControl* ResizingControl = nullptr;
  Byte StreamInserted = 0;
  // The last native stream inserted at the caret was read to its end without damage (also when
  // nothing of it could stand at the caret, as a lone list marker inside a paragraph).
  bool StreamReadWhole = false;
  Integer CaretHeight = 0;
  TCharXYs CaretStops;
  std::unique_ptr<TKxDDropMousePos> DropCaret;
  Integer CurTextStyle = 0;
  Integer CurParaStyle = 0;
  std::unique_ptr<TUndoInfor> UndoList;
  std::unique_ptr<TUndoInfor> RedoList;
  Byte RecordingMode = 0;  // 0 nothing records, 1 the undo stack, 2 the redo stack
  Integer CurLine = -1;
  Integer CurStop = -1;
  // What the tables of the document record their changes through (made on first use).
  std::unique_ptr<TTableUndoRecorder> TableRecorder;

  // Overrides of the formatted document.
  void ClearLines() override;
  void Format(bool keepSelection, bool force, Byte itemArgB, Byte itemArgA, bool append,
              TCanvas* canvas, Integer depth, bool keepScrollPos) override;
  void Clear() override;
  void DeleteUnusedStyles(TStyleUsageLists& usage) override;
  // The current and saved text style and the current paragraph style follow the renumbering
  // (a style that was deleted: the current text style, or 0); then the editor in place below.
  void NotifyItemsRenumbered(const TStyleUsageLists& usage) override;
  void ReleaseActiveItem(TCusDocElement* keep) override;
  void SetActiveItem(TCusDocElement* item) override;
  void CompleteClickSelection() override;
  void GetSelectionLines(Integer& startLine, Integer& startOffset, Integer& endLine,
                         Integer& endOffset, bool ordered) override;
  void QuerySelectionBounds(Integer& startItem, Integer& startOffset, Integer& endItem,
                            Integer& endOffset, bool ordered) override;
  void GetCaretLinePos(Integer& line, Integer& offset) override;
  void NormalizeCaret(Integer show) override;
  void SelectInLine(Integer item, Integer offset, bool backwards, Integer length) override;
  void GetSearchStart(bool down, Integer& item, Integer& offset) override;
  bool CanBeginDrag() override;
  bool SaveHTMLToStream(TStream& stream, const std::string& path, const AnsiString& title,
                        const std::string& imagesPrefix, Integer options, Integer backColor,
                        Integer& imageCounter, TBackground* background,
                        THtmlImageNames* imageNames) override;
  bool SaveHTMLCssToStream(TStream& stream, const std::string& path, const AnsiString& title,
                           const std::string& imagesPrefix, const AnsiString& extraCss,
                           const std::string& externalCssName, const AnsiString& anchorPrefix,
                           Integer options, Integer backColor, Integer& currentColor,
                           Integer& imageCounter, Integer leftMargin, Integer topMargin,
                           Integer rightMargin, Integer bottomMargin, TBackground* background,
                           THtmlImageNames* imageNames) override;
  bool SaveRTFToStream(TStream& stream, const std::string& path, bool selectionOnly,
                       Integer level, Integer backColor, TRtfTables* tables,
                       double twipsPerPixel) override;

  // The position after an item: its text length + 1 for a text item, 1 for any other.
  Integer ItemEndPos(Integer itemNo) { return IsTextItem(itemNo) ? GetItemEndOffset(itemNo) : 1; }

  // The caret.
  // The item of the caret (an empty document first gets its empty item); -1 without caret.
  Integer GetCurItemNo();
  // The 1-based character position (text) or 0 / 1 (non-text) of the caret; -1 without caret.
  Integer GetCurItemOffset();
  void BuildCaretStops(Integer nearStop);
  // The stops with the caret at a line offset (1.. on a text line, 0 / 1 on a non-text line).
  void BuildCaretStopsAt(Integer lineOffset);
  void UpdateCaret(bool scroll, bool keepParaStyle, bool updateFrame);
  void SkipMarkerLine(bool forward, Integer& offset);
  bool IsCaretOnFirstStop() const { return CurStop <= 0; }
  bool IsCaretOnLastStop() const { return CurStop >= Integer(CaretStops.size()) - 1; }
  bool IsCaretOnLastLine();
  bool IsDocumentEmpty() const { return Lines.Count() == 0; }
  TPoint GetImeCaretPoint();
  // Puts the caret at an item position (collapsed selection) and rebuilds the stops.
  void SetCaretAtItem(Integer item, Integer offset, bool scroll);
  // An empty document of an editor gets one empty text item in the current styles.
  void EnsureFirstItem();

  // Change notification: the normal end of every edit.
  void NotifyChange(bool clearRedo);
  void SetCurTextStyle(Integer styleNo);
  void SetCurParaStyle(Integer paraNo);
  void TakePendingTag();
  void FreePendingTag();

  // Hot links.
  virtual void EnableHotLinks(bool force);
  virtual void DisableHotLinks();

  // Drop caret bookkeeping.
  void BeginDropCaret();
  void EndDropCaret();
  TKxDDropMousePos* GetDropCaretInfo() override;

  // The drag of the selection (DragDrop.cpp): the data is rendered when the drag starts (text,
  // Unicode text, the native block, RTF and the picture of a lone selected graphic); a move to
  // another place deletes the selection when the drag ends.
  bool IsDragSource() override { return DragSource != nullptr; }
  const TDataObject* GetDragSource(Integer& effects) override;
  void ReleaseDragSource(bool moved) override;
  std::unique_ptr<TDataObject> DragSource;

  // Undo stacks.
  TUndoInfor* GetActiveUndoList();
  bool BeginUndoStep(Byte kind, bool endInplaceEdit);
  bool BeginUndoStepEx(Byte kind, const std::string& caption, bool endInplaceEdit);
  bool BeginRedoStep(Byte kind, const std::string& caption);
  void NestUndoGroup(bool enter);
  void EndInplaceEditing();
  // Replays the newest step of the undo (redo) stack; False when there is none.
  bool UndoStep();
  bool RedoStep();

  // Minimum widths.
  Integer GetItemParaMinWidth(Integer itemNo);
  Integer GetRangeMinWidth(Integer first, Integer last);
  Integer GetDocMinWidth() const { return MinTextWidth; }
  // True when A differs from B and either A exceeds the document minimum width or B reaches it.
  bool WidthFlag(Integer before, Integer after) const;
  // Lays the document out again after an edit of items First..Last (ItemDelta items added):
  // the whole document when NeedFull, else the paragraphs around the range.
  void ReformatRange(Integer first, Integer last, Integer itemDelta, bool needFull);

  // --- Recorded primitives.
  void RecordUpdateBracket(Integer itemNo, bool isBegin);
  void RecordReformatMarker(Integer itemNo, Integer itemNo2, bool rootReformat);
  TkxUndoEles* RecordItemsInserted(Integer first, Integer count);
  void InsertItem(Integer index, AnsiString& text, bool& needFull, bool afterRestore,
                  TCusDocElement* item);
  void DeleteItem(Integer itemNo, bool& needFull);
  void DeleteItemRange(Integer first, Integer last, bool& needFull);
  // Items hold (text, item) pairs, last first.
  void InsertItems(Integer first, std::vector<std::pair<AnsiString, TCusDocElement*>>& items,
                   bool& needFull, bool afterRestore);
  void FinishInsertedItems(Integer first, Integer count, bool& needFull, TNDocItemInfo* record);
  void ReplaceItem(Integer itemNo, const AnsiString& text, TCusDocElement* newItem);
  void JoinWithNext(Integer itemNo);
  void InsertText(Integer itemNo, Integer offset, const AnsiString& text);
  void DeleteText(Integer itemNo, Integer offset, Integer count);
  void SetItemTextRecorded(Integer itemNo, const AnsiString& text);
  bool SetParaRange(Integer first, Integer last, bool& needFull, Integer paraNo);
  bool SetParaList(Integer first, const TkxIntList& values, bool& needFull);
  void SetContinuesLine(Integer itemNo, bool continues, bool& needFull, Integer paraNo);
  bool SetLineBreak(Integer itemNo, bool lineBreak, bool& needFull);
  void SetPageBreak(Integer itemNo, bool pageBreak);
  void SetTextItemStyle(Integer itemNo, Integer styleNo);
  void SetNonTextItemStyle(Integer itemNo, Integer styleNo);
  void SetItemTag(Integer itemNo, const TkxTag& tag, bool noCopy);
  void SetItemHint(Integer itemNo, const AnsiString& hint);
  void SetItemIntProp(Integer itemNo, Integer key, Integer value);
  void SetControlSize(Integer itemNo, Integer width, bool reformat, Integer height);
  TUpModifyNode* SetItemOrdProp(Integer itemNo, TPersistent* target, const std::string& propName,
                                Int64 value, TUpModifyNodeClass recordClass, bool checkMinWidth,
                                bool layoutChange);
  TUpModifyNode* SetItemOrdProps(Integer itemNo, TPersistent* target,
                                 const std::vector<std::pair<std::string, Int64>>& pairs,
                                 TUpModifyNodeClass recordClass, bool checkMinWidth,
                                 bool layoutChange);
  void AddCheckpoint(Integer itemNo, TkxExamFlag* checkpoint);
  void RemoveCheckpoint(Integer itemNo);
  void MoveCheckpoint(Integer fromItem, Integer toItem);
  Integer GetLineRunEnd(Integer itemNo) const;

  // The item itself as a published object (for property records), or nil.
  TPersistent* ItemAsPersistent(Integer itemNo);

  // --- Protection (what typing and deleting may do).
  bool IsItemProtected(Integer itemNo, Word option);
  bool ParaHasOption(Integer paraNo, Byte option);
  bool IsItemParaReadOnly(Integer itemNo);
  bool IsInsertAfterItemProtected(Integer itemNo, bool silent);
  bool CanInsertTextAt(Integer itemNo, Integer offset);
  bool HasKeepCheckpoint(Integer itemNo);
  bool ParaHasKeepCheckpoint(Integer itemNo);
  bool RescueKeepCheckpoint(Integer itemNo, bool forceBack);
  bool IsCaretAtParaStart();
  bool IsCaretAtParaEnd();

  // --- Typing and deleting the selection.
  // One typed character, raw in the current style's encoding (one byte or one UTF-16 unit; a
  // double-byte character of a non-Unicode style as its two bytes).
  bool InsertTypedText(const AnsiString& text);
  // A character of a key press: Lead is the held lead byte of a double-byte character (0: none).
  bool InsertTypedChar(char ch, char lead);
  bool CanDeleteSelection();
  bool DeleteSelection();
  // The item positions a deletion of the selection works on: ordered, a start before a
  // continuing item's first character taken as the end of the item before, and starts and ends
  // on list markers moved off them. False without a selection.
  bool GetDeletionRange(Integer& si, Integer& so, Integer& ei, Integer& eo);
  // Deleting Si .. Ei: the keep checkpoint of an item that goes whole in the first paragraph
  // moves to the item that stays before the deleted part (From -> To; -1 when none moves); that of
  // one item deleted alone moves to the item before it in its paragraph, else to the one after it,
  // and stays where the item leaves an empty item in its place. False when a keep checkpoint could
  // not stay in its paragraph.
  bool PlanKeepCheckpointMove(Integer si, Integer so, Integer ei, Integer eo, Integer& from,
                              Integer& to);
  // Delete, Backspace, Enter and Shift+Enter.
  void DeleteForward(bool ctrl);
  void DeleteBackward(bool ctrl, bool fromDelete);
  bool InsertParagraphBreak(bool lineBreak, bool noListEnd);
  // For an insertion of whole paragraphs: the caret's paragraph is split (as Enter splits it) so
  // that the caret stands in an empty paragraph between the text before it and the text after
  // it; an empty paragraph the caret stands in is taken as it is. False when a split was refused.
  bool OpenParagraphAtCaret();
  Integer ParaListMarker(Integer itemNo);
  // A refused edit: the beep, and the step it opened goes again.
  void RefuseEdit();
  // The item begins its paragraph or follows a list marker, and nothing after it continues the
  // line: deleting it whole would leave its paragraph empty.
  bool IsAloneInLineRun(Integer itemNo);
  void DeleteItemKeepingPara(Integer itemNo, bool& needFull, Integer& caretItem,
                             Integer& caretOffset);

  // --- Inserting at the caret (Inserting.cpp). The callers open the undo step.
  // Inserts Item (with Text, its text in the item list) at the caret: on refusal the item is freed
  // and set to nil; on success ItemNo is its index. CountDelta (starting at 1) counts every item
  // added or removed; ContinuedList is the list style a new list marker took over from the
  // paragraph before (-1 when none).
  bool InsertItemAtCaret(TCusDocElement*& item, AnsiString& text, bool inheritTag,
                         Integer& itemNo, Integer& countDelta, bool& needFull,
                         Integer& continuedList);
  // InsertItemAtCaret with the layout and the caret before or after the item; beeps on refusal.
  bool InsertItemAndFormat(TCusDocElement* item, AnsiString& text, bool inheritTag,
                           bool caretBefore);
  TCusDocElement* MakeTextItem(const TkxTag& tag, Integer paraNo, bool lineBreak, bool continues,
                               Integer styleNo);
  TCusDocElement* MakeTextItemLike(const TkxTag& tag, const TCusDocElement& like, bool lineBreak,
                                   bool continues);
  // A text item like Source with its continues-line and UTF-16 bits and a copy of its tag, no
  // checkpoint.
  TCusDocElement* CloneTextItemShell(const TCusDocElement& source);
  void InsertTextItem(const AnsiString& text, Integer index, bool& needFull, bool lineBreak,
                      bool continues, Integer styleNo, Integer paraNo, const TkxTag& tag);
  void InsertTextItemLike(const AnsiString& text, Integer index, bool& needFull, bool lineBreak,
                          bool continues, const TCusDocElement& like, const TkxTag& tag);
  void InsertEmptyTextItem(Integer index, const TkxTag& tag, bool lineBreak, bool continues,
                           Integer styleNo, Integer paraNo);
  bool InsertNewTextItem(AnsiString& text, Integer styleNo, bool inheritTag, bool caretBefore);
  // Text with line ends and tabs: ANSI, or raw UTF-16 bytes (an odd count raises "Inner
  // Error"). False when the first piece was refused.
  bool InsertPlainText(const AnsiString& text, bool inheritTag, bool caretAtStart);
  bool InsertUnicodeText(const AnsiString& raw, bool inheritTag, bool caretAtStart);
  // The rest of the stream (or the file) as ANSI text, NUL characters made "#"; True at once for
  // a stream at its end, False when the file cannot be opened or the insertion raised.
  bool InsertTextFile(const std::string& fileName, bool oemText, bool inheritTag);
  bool InsertTextStream(TStream& stream, bool oemText, bool inheritTag);
  // A native document stream or RTF at the caret, as one step of kind 2 that they open. True
  // when the whole stream was read.
  bool InsertNativeStream(TStream& stream);
  bool InsertRtfStream(TStream& stream);
  // The first item a stream reader inserts goes in at the caret while a stream insertion runs.
  bool InsertItemAt(Integer& index, AnsiString& text, TCusDocElement* item,
                    Integer& replacedList) override;
  using TRichEditValue::InsertItemAt;
  // CurTextStyle resolved against CurParaStyle.
  Integer ResolvedCurTextStyle();

  // --- Style conversions and paragraph styles (StyleConversion.cpp). The editor points its
  // conversion callback at the routine that answers the new style before it calls these.
  // Mode 1 one text style, 3 a conversion command, 5 a text template (handed on to an active
  // in-place item only). Undo step kind 9.
  void ApplyStyleConversion(Integer command, Integer mode, bool wholeParas);
  // Mode 0: the paragraphs of the selection get ParaNo; 2 and 4: ParaNo is a command for the
  // conversion callback. The caller opens the step (kind 3).
  void ApplyParaStyle(Integer paraNo, Integer mode);
  // The style the editor's running conversion answers for Style (Style itself without one).
  Integer ConvertStyle(Integer style, Integer command);
  // A tab's kept text style converted with the command (recorded).
  void DoConvertItemStyle(TCusDocElement* item, Integer effectiveStyle, Integer command) override;

  // Deletes the styles of the kinds Usage asks to clean (its Convert flags) that neither the
  // document (nested documents included) nor the caret uses: the sheet loses them, the kept
  // styles, the items and the caret's styles are renumbered. The undo and redo stacks are emptied,
  // since their records name styles by their old numbers. The number of styles deleted.
  Integer RemoveUnusedStyles(TStyleUsageLists& usage);

  // --- Lists (Lists.cpp). Mode 0 applies ListNo, 1 removes the markers, 2 changes the level by
  // Level. Undo step kind 14.
  void ApplyList(Integer listNo, Integer level, Integer mode, bool useStart, Integer startFrom);
  // A copy of the marker that starts the paragraph of ItemNo, inserted at InsertAt (recorded when
  // Record); False when the paragraph has none.
  bool CopyListMarker(Integer itemNo, Integer insertAt, bool record, bool& needFull);
  // Lays out again the paragraphs whose numbers changed after markers of the lists (or of ListNo
  // when Lists is nil) were added or removed at marker position MarkerIndex.
  void RenumberLists(Integer fromItem, Integer markerIndex, Integer listNo, const TkxIntList* lists);
  void RenumberListsFrom(Integer first, Integer last);
  // The list of the marker at ItemNo joins Lists (a list that keeps counters; nothing for any
  // other item).
  void NoteMarkerList(Integer itemNo, TkxIntList& lists);
  // Lays out again the paragraphs after ItemNo's paragraph that show numbers of Lists, up to the
  // last marker of those lists: markers of them came or went at ItemNo.
  void RenumberListsAfter(Integer itemNo, const TkxIntList& lists);
  void GetListsInRange(Integer first, Integer last, TkxIntList& lists, Integer& markerIndex,
                       Integer& lastItem, bool firstOnly);

  // --- The resize frame and item sizes (ItemResize.cpp).
  std::unique_ptr<TKxItemZoomer> ItemZoomer;
  // The item the selection covers exactly, or -1.
  Integer GetSingleSelectedItem();
  // The first draw line of the single selected item when it can be resized, else -1.
  Integer GetResizableItemLine();
  void UpdateZoomer();
  void CheckZoomer();
  // A running frame drag is cancelled and its outline taken away; True when one ran.
  bool CancelZoomerDrag();
  void ResizeItem(Integer itemNo, Integer width, Integer height);
  void ReformatAfterResize(Integer itemNo, Integer oldMinWidth);
  void ReformatItem(bool fullFormat, bool force, bool updateCaret, Integer itemNo,
                    bool keepScrollPos);
  void SetControlBounds(Integer itemNo, Integer width, bool reformat, Integer height);
  void ReformatAfterControlResize(Integer itemNo, Integer oldWidth, Integer newWidth);
  void PaintItemFrame(TCanvas& canvas, Integer scrollX, Integer lastLine, Integer firstLine,
                      Integer scrollY) override;
  void DoXorDraw() override;
  void MouseDown(Integer button, Integer shift, Integer x, Integer y) override;
  Integer MouseMove(Integer shift, Integer x, Integer y) override;
  void MouseUp(Integer button, Integer shift, Integer x, Integer y) override;

  // --- Caret movement; True when the caret was already at the limit.
  void CaretHome(bool ctrl);
  void CaretEnd(bool ctrl);
  bool CaretLeft(bool shift, bool ctrl);
  bool CaretRight(bool shift, bool ctrl);
  bool CaretUp(bool shift, bool ctrl);
  bool CaretDown(bool shift, bool ctrl);
  void CaretPageUp();
  void CaretPageDown();
  // Shift moves by whole paragraphs in paragraph selection mode once the selection crosses a
  // paragraph start: to the start of the previous paragraph, to the end of the next.
  bool ParaMoveApplies(bool shift);
  void CaretParaUp();
  void CaretParaDown();
  void BeginShiftSelection();
  void EndShiftSelection();
  // The item of a caret stop, and the offer of the caret to an item on the line a move goes to.
  Integer CaretItemOfStop(Integer stop);
  bool OfferCaretToItem(Integer line, Integer x, bool modifiers, Integer direction);
  // A tab typed at the caret: a tab item in the current styles (one undo step).
  bool InsertTab();

  // Lays out again after an edit: the whole document when NeedFull and the minimum width really
  // changed, else the draw lines FirstLine..LastLine (taken before the edit) with the item count
  // change.
  void ReformatAfterEdit(bool needFull, Integer firstLine, Integer countDelta, Integer lastLine);
  // The caret's visual line widened to whole paragraphs.
  void GetCaretParaLines(Integer& firstLine, Integer& lastLine);
  // The caret at an item position (past a list marker), stops rebuilt, caret updated.
  void PlaceCaret(Integer itemNo, Integer offset);
  // The caret's paragraph gets ParaNo (recorded, laid out again) when some item of it has
  // another; the caret stays. Edits that join paragraphs end with it, so that the joined
  // paragraph is one paragraph in one style.
  void ApplyCaretParaStyle(Integer paraNo);

 protected:
  // The editor's read-only state (False for a value without an editor).
  bool EditorReadOnly();
  Word EditorOptions();

 private:
  TkxExamFlag*& CheckpointSlot(Integer itemNo);
  // The text style of an item: a text item's own, or the one a non-text item holds with trait
  // 13; -1 for none.
  Integer ItemTextStyle(Integer itemNo);
  // The text style of the text nearest to the caret standing before (After False) or after a
  // non-text item that holds none: where typing puts new text. The side of the caret first,
  // in the item's own paragraph, then the other side there, then the same two beyond it; -1 when
  // the document holds no text.
  Integer TextStyleBeside(Integer itemNo, bool after);
  // Insertion helpers.
  void ContinueNumbering(TFlager& marker, Integer itemNo, Integer& continuedList);
  bool InsertTextPieces(std::vector<TPastePiece> pieces, bool wide, bool inheritTag,
                        bool caretAtStart);
  // Joins the inserted items First..Last with each other and their neighbours; Last and EndOffset
  // follow the end of the inserted part.
  void JoinInsertedRange(Integer first, Integer& last, Integer& endOffset);
  // Gives each list marker of items First-1..Last that has no item on its line an empty text
  // item there (recorded); Last and EndOffset follow the end of the inserted part.
  void FillMarkerLines(Integer first, Integer& last, Integer& endOffset);
  Integer StreamInsertIndex();
  // What a stream insertion notes before it reads: the insertion index, the caret's paragraph
  // lines and the item count; the undo step is open.
  struct TStreamStart {
    Integer Index = 0, FirstLine = -1, LastLine = -1, Before = 0;
  };
  TStreamStart BeginStreamInsert();
  bool FinishStreamInsert(bool ok, bool incomplete, const TStreamStart& start);
  // Puts a selection (when Selected) and the caret back on item positions after a re-layout.
  void PutBackPositions(bool selected, Integer si, Integer so, Integer ei, Integer eo,
                        Integer caretItem, Integer caretOffset);
  // Style conversion helpers.
  void ConvertTextItem(Integer itemNo, Integer command);
  Integer SplitAndConvert(Integer itemNo, Integer from, Integer to, Integer command);
  // Frame helpers.
  bool styleReformat_ = false;  // a style change is laid out: no resize frame meanwhile
  bool zoomerOutline_ = false;
  bool zoomerPressed_ = false;
  bool streamAtCaret_ = false;
  Integer streamFirst_ = -1;
  Integer streamDelta_ = 0;
  bool streamNeedFull_ = false;
  // Appends the caret stops of draw line Line (its boundary 0 only when it begins the visual
  // line).
  void AddStopsOfLine(Integer line, bool firstOfVisual);
};

// The undo group of a command raised while the scope lives, so that every record the command
// makes joins its open step; lowered when the command ends, on every path (an exception
// included), or earlier with Close. A group left raised would take every later step of the
// document into that one.
class TUndoGroupScope {
 public:
  explicit TUndoGroupScope(TDocValue& value) : value_(&value) { value.NestUndoGroup(true); }
  ~TUndoGroupScope() { Close(); }
  void Close() {
    if (value_) value_->NestUndoGroup(false);
    value_ = nullptr;
  }
  TUndoGroupScope(const TUndoGroupScope&) = delete;
  TUndoGroupScope& operator=(const TUndoGroupScope&) = delete;

 private:
  TDocValue* value_;
};

// The undo step of one edit, opened when the scope begins. When the edit ends (on every path,
// an exception included) a step that holds no record goes again: an edit that changed nothing
// leaves nothing to undo, and no empty step is kept, nor handed on with a cell's history. Inside
// a group the step is the group's, and the group's own end decides.
class TEditStepScope {
 public:
  TEditStepScope(TDocValue& value, Byte kind) : value_(value) { value.BeginUndoStep(kind, true); }
  ~TEditStepScope() { value_.UndoList->DropEmptyStep(); }
  TEditStepScope(const TEditStepScope&) = delete;
  TEditStepScope& operator=(const TEditStepScope&) = delete;

 private:
  TDocValue& value_;
};

// One undo step of a command: opened with the undo group raised while the scope lives, so that
// every operation the command calls records into it; taken away again when it holds no record.
class TUndoStepScope {
 public:
  TUndoStepScope(TDocValue& value, Byte kind) : step_(value, kind), group_(value) {}

 private:
  TEditStepScope step_;    // ends second: the step is judged with the group lowered
  TUndoGroupScope group_;
};

}  // namespace kx
