#pragma once
// TkxCusRichValue: the formatted document. A TkxCustomValue (the item list) plus what depends on a
// layout: the draw lines, the layout pass that makes them, and painting. It is abstract: the host
// (an editor, a table cell, a print copy) supplies sizes, margins, scrolling, canvas, background
// and events through the pure virtual operations.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/DeviceScale.h"
#include "document/layout/DrawLine.h"
#include "document/layout/FontCache.h"
#include "document/model/CustomValue.h"
#include "document/view/Background.h"
#include "document/view/HotLink.h"
#include "document/view/SelectionAnchor.h"
#include "platform/graphics/Canvas.h"

namespace kx {

class TParagra;
class TStreamBackground;

// Document state bits of the formatted document.
enum : Cardinal {
  kxdsMouseSelecting = 0x2,
  kxdsLineSelecting = 0x4,
  kxdsLinkHighlighted = 0x8,
  kxdsFormatting = 0x10,
  kxdsDblClickHandled = 0x20,
  kxdsPreparingBackground = 0x40,
  kxdsPaintAllSelected = 0x80,
  kxdsKeepControls = 0x200,
  kxdsReformatAfterEdit = 0x400,
  kxdsDeselecting = 0x2000,
  kxdsDragPending = 0x4000000,
  kxdsDragMayDelete = 0x8000000,
  kxdsNothingDropped = 0x10000000,  // on the root also: dropping is disabled
  kxdsCarriedListCounter = 0x400000,
  kxdsJustifyLastLine = 0x800000,
  // Set on the root while an export paints the document as a picture: it is painted as printed,
  // without what only the screen shows (the selection, marks of special characters, page breaks
  // and checkpoints, the chosen item's frame, the tables' marks); cells ask their root.
  kxdsPaintAsPrinted = 0x20000000,
};

// Editor state bits (GetStateFlags) read by layout and painting.
enum : Word {
  kxesHotLinks = 0x4,
  kxesWrapSpaces = 0x8,
  kxesKeepControls = 0x10,
  kxesExternalLeading = 0x20,
  kxesItemDrawLines = 0x80,
  kxesItemSizeFlag = 0x100,
  kxesEditorBound = 0x400,
  kxesNoDragClamp = 0x40,
  kxesApplyFlag = 0x1000,
};

// Document option bits (GetOptions) read by layout and painting.
enum : Integer {
  kxoScrollToEnd = 0x4,
  kxoClientWidth = 0x8,
  kxoShowCheckpoints = 0x10,
  kxoShowPageBreaks = 0x20,
  kxoShowSpecialChars = 0x40,
  kxoMouseSelect = 0x1,
  kxoClickWord = 0x2,
  kxoDblClickSelectsWord = 0x4000,
  kxoCopyText = 0x100,
  kxoCopyUnicode = 0x200,
  kxoCopyRaf = 0x400,
  kxoCopyPicture = 0x800,
  kxoCopyRtf = 0x1000,
  kxoRightClickMovesCaret = 0x8000,
};

// The state of one layout pass, handed to every per-item step.
struct TFormatState {
  Integer X = 0;
  Integer Baseline = 0;
  Integer Descent = 0;
  Integer Ascent = 0;
  Byte NewParagraph = 1;
  Integer LineWidth = -1;
  Integer LineLeft = 0;
  Integer LineIndex = 0;
  Integer ShiftPixels = 0;
  Integer IndentLeft = 0;
  Integer IndentRight = 0;
  Integer CurrentStyle = -1;
  Integer ParaStartItem = -1;
  Integer CharsInLine = 0;
  Integer MaxCharsInLine = 0;
  Byte ItemArgA = 0;
  Byte ItemArgB = 0;
  Byte SkipFinish = 1;
  Integer PendingTabLine = -1;
  Byte PendingTabAlign = 0;
  Integer PendingTabPos = 0;
  Byte SkipSpace = 0;
  TFontMemMap* FontCache = nullptr;
  TCanvas* StyleCanvas = nullptr;
  TCanvas* Canvas = nullptr;  // the canvas of the pass
  TTextMetric Metrics;
  // Pass-wide values: the scale, the scaled left margin, the extra spacing of the last finished
  // visual line (added below it when the next line is placed), and the last fit measured.
  TDeviceScale Scale;
  Integer LeftMargin = 0;
  Integer LastExtra = 0;
  Integer FitChars = -1;
  Integer FitWidth = 0;
  // The text item being laid out, measured once for the widths of its pieces (-1: none yet).
  Integer RunItem = -1;
  TTextRunWidths Run;
  // Whether the paragraph of item NoWrapItem keeps its lines unwrapped (-1: none asked yet):
  // looked up once an item, not at every line.
  Integer NoWrapItem = -1;
  bool NoWrap = false;
  // The indents GetLineIndents gave the lines of item IndentItem that are not (IndentFirst) or
  // are the first of their paragraph (-1: none yet): the same for every such line of the item.
  Integer IndentItem = -1;
  bool IndentFirst = false;
  Integer IndentLeftOf = 0, IndentRightOf = 0, IndentFirstLeftOf = 0;
  // What FinishLine looked up of item FinishItem (-1: none yet): whether it takes a whole line,
  // its paragraph and the paragraph's reading order.
  Integer FinishItem = -1;
  bool FinishWhole = false;
  const TParagra* FinishPara = nullptr;
  Integer FinishMode = 0;
};

// A page break made by pagination: the item position it falls at, and the break's position inside
// the item (-1 none; tall pictures and tables break inside themselves).
struct TKxSoftPageBreak {
  Integer ItemNo = 0;
  Integer Offset = 0;
  Integer InnerPos = -1;
};

// The drawing method of a tracker line (a table showing the column or row being resized): called
// with the document, 0 and the tracker point; Owner identifies the method for unassigning.
struct TXorDrawMethod {
  const void* Owner = nullptr;
  std::function<void(TkxCusRichValue* document, Integer kind, Integer x, Integer y)> Draw;
};

// The drop caret of a drag over an editor: the position it stands at in its target document (a
// table cell's when the point lies in one), that position's place in the target's document
// coordinates, and whether it is drawn. The record belongs to the root document.
struct TKxDDropMousePos {
  Integer X = 0, Top = 0, Height = 0, Item = -1, Offset = 0;
  TkxCusRichValue* Target = nullptr;
  Integer Nesting = 0;
  bool Drawn = false;
};

// The data of a drag of the selection and the effects it allows (DROPEFFECT_ bits).
class TDataObject;

// Where a text search selected its match: the document, the item, the first character's offset
// and the length in characters; Backwards when the caret stands at the match's start.
struct TSearchMatch {
  TkxCusRichValue* Document = nullptr;
  Integer Item = -1, Offset = 0, Length = 0;
  bool Backwards = false;
};

class TkxCusRichValue : public TkxCustomValue {
 public:
  TkxCusRichValue();
  ~TkxCusRichValue() override;

  // Fields.
  TXorDrawMethod XorDrawMethod;
  TCusDocElement* MouseTable = nullptr;
  Byte XorDrawn = 0;
  Integer XorX = 0;
  Integer XorY = 0;
  Integer LastFormattedItem = -1;
  Integer NextLinkId = 0;
  Integer HoveredLinkId = -1;
  Integer HoveredLine = -1;
  Integer PressedLinkId = -1;
  Integer PressedLine = -1;
  TCusDocElement* ActiveItem = nullptr;
  TCusDocElement* ChosenItem = nullptr;
  Byte SkipFormat = 0;
  Integer MinTextWidth = -1;
  // The content's minimum width at unit scale (what CalcDocMinWidth answers for it), when whoever
  // lays this document out has just measured it (a table measures its cells before it lays them
  // out): the next pass takes it instead of measuring again, and drops it. kNoKnownMinWidth: none.
  static constexpr Integer kNoKnownMinWidth = INT32_MIN;
  Integer KnownMinWidth = kNoKnownMinWidth;
  // The layout pass running on this document (kxdsFormatting): a number no other pass of any
  // document had, taken when the pass starts. What a pass measures of its content (a table's
  // cells) may be kept for the rest of the same pass under it.
  Cardinal FormatPass = 0;
  Integer DocHeight = 0;
  Integer DocWidth = -1;
  Integer FocusedItem = -1;
  TCanvasLines Lines;
  Integer SelStartLine = -1;
  Integer SelEndLine = -1;
  Integer SelStartOffset = 0;
  Integer SelEndOffset = 0;
  std::unique_ptr<std::vector<TKxSoftPageBreak>> SoftPageBreaks;
  TkxExamFlag* VisibleCheckpoint = nullptr;  // the checkpoint last reported as visible

  // Virtual operations.
  virtual void PaintItemFrame(TCanvas& /*canvas*/, Integer /*scrollX*/, Integer /*lastLine*/,
                              Integer /*firstLine*/, Integer /*scrollY*/) {}
  virtual void GetDeviceResolution(TCanvas& canvas, TDeviceScale& scale);
  virtual bool GetCarriedListCounter(Integer& a, Integer& b) {
    a = b = -1;
    return false;
  }
  virtual Integer GetVAlignOffset() { return 0; }
  virtual void ClearLines();
  virtual void GetOriginInRoot(Integer& x, Integer& y) { x = y = 0; }
  // This document's origin in the client coordinates of the control that shows its parent
  // document (a cell: its table's document origin, the table's place and the cell's).
  virtual void GetOriginInParent(Integer& x, Integer& y) { x = y = 0; }
  // This document moved inside its parent: a nested document tells the item that holds it.
  virtual void PositionChanged() {}
  virtual Integer GetAreaWidth() = 0;
  virtual Integer GetAreaHeight() = 0;
  virtual Integer GetLeftMargin() = 0;
  virtual Integer GetRightMargin() = 0;
  virtual Integer GetTopMargin() = 0;
  virtual Integer GetBottomMargin() = 0;
  virtual Integer GetMinTextWidth() = 0;
  virtual Integer GetMaxTextWidth() = 0;
  virtual Integer GetClientWidth() = 0;
  virtual Integer GetClientHeight() = 0;
  virtual void UpdateScrollRange(Integer width, Integer height, bool redraw) = 0;
  virtual void AdjustScrollStep() = 0;
  virtual Integer GetHScrollPos() { return 0; }
  virtual Integer GetVScrollPos() { return 0; }
  virtual void SetVScrollPos(Integer pos, bool redraw) = 0;
  virtual void SetHScrollPos(Integer pos) = 0;
  virtual Integer GetVScrollUnit() = 0;
  virtual TBackground* GetBackground() = 0;
  // The root document's canvas (the root overrides it).
  virtual TCanvas* GetCanvas();
  virtual TColor GetBackgroundColor() = 0;
  virtual void PaintBackground(TCanvas& canvas, const TRect& rect);
  virtual void Format(bool keepSelection, bool force, Byte itemArgB, Byte itemArgA, bool append,
                      TCanvas* canvas, Integer depth, bool keepScrollPos);

  // Dynamic operations of the layout.
  virtual void NotifyCellEditor(Integer /*first*/, Integer /*last*/) {}
  // The editor control that edits this document in place (a table cell's), or nil.
  virtual TWinControl* GetCellEditor() { return nullptr; }
  virtual void CreateFontCache(TCanvas* /*canvas*/) {}
  // Frees the cache when this document owns it.
  virtual void ReleaseFontCache(TFontMemMap*& cache);
  // The base asks the root document, which answers for its requesters.
  virtual TFontMemMap* GetFontCache(TCanvas* canvas, TkxCusRichValue* requester);
  // A layout pass's font cache: made and put into Slot when the pass starts, released when the
  // pass ends, however it ends.
  class TFontCacheUse {
   public:
    TFontCacheUse(TkxCusRichValue& value, TCanvas* canvas, TFontMemMap*& slot)
        : value_(value), slot_(slot) {
      value.CreateFontCache(canvas);
      slot = value.GetFontCache(canvas, &value);
    }
    TFontCacheUse(const TFontCacheUse&) = delete;
    TFontCacheUse& operator=(const TFontCacheUse&) = delete;
    ~TFontCacheUse() { value_.ReleaseFontCache(slot_); }

   private:
    TkxCusRichValue& value_;
    TFontMemMap*& slot_;
  };
  // The selection as draw-line positions, start first; False when there is none.
  virtual bool GetSelectionLines(Integer& startLine, Integer& startOffset, Integer& endLine,
                                 Integer& endOffset);
  virtual bool HasFocus() { return false; }

  // The pass and its steps.
  void FormatAll(TCanvas* canvas) { Format(false, true, 0, 0, false, canvas, 0, true); }
  void FormatItem(const AnsiString* text, TFormatState& state, TCanvas& canvas, Integer itemNo,
                  Integer charCount, Integer startOffset);
  void FormatJustifiedItem(Integer itemNo, TCanvas& canvas, TFormatState& state);
  // Items First to Last through the pass: an item without text as it is, a text item of a
  // justified paragraph by FormatJustifiedItem, another with its style's transformed text.
  void FormatItemRange(Integer first, Integer last, TCanvas& canvas, TFormatState& state);
  void StartNewLine(Integer itemNo, bool isWrap, TFormatState& state);
  void RaiseBaseline(Integer newAscent, TFormatState& state);
  void FinishPendingTab(TFormatState& state);
  // Moves the controls of the lines in [firstLine, endLine) to their lines (all lines by default).
  void PlaceControls(Integer firstLine = 0, Integer endLine = -1);

  // Line finishing, indents and minimum widths.
  void GetLineIndents(Integer itemNo, bool isFirstLine, Integer& left, Integer& right,
                      Integer& firstLeft, Integer& paraStartItem, const TDeviceScale& scale);
  // Where the furthest of the laid-out lines would end were each placed at its paragraph's left
  // start, with its right indent: a line that right or centre alignment moved along needs no
  // more room than its text beside its indents, so a short right-aligned text does not fill its
  // width; a right-to-left line is measured alike, mirrored from its paragraph's right start.
  // Scale is the layout's.
  Integer LinesReachFromStart(const TDeviceScale& scale);
  // Finishes the visual line that ends at draw line LineCount - 1 and returns its extra spacing.
  // State, the pass's, keeps what it looks up of the line's last item for the item's next line.
  void FinishLine(const TDeviceScale& scale, Integer rightEdge, TCanvas& canvas, Byte& skip,
                  Integer& extraSpacing, bool isLastOfParagraph, Integer lineCount,
                  TFormatState* state = nullptr);
  // ParaFirst: the first item of the item's paragraph when the caller knows it (-1: found here).
  Integer GetParaIndentSum(Integer itemNo, const TDeviceScale* scale, Integer paraFirst = -1);
  Integer CalcDocMinWidth(const TDeviceScale& scale, TCanvas& canvas);
  Integer GetMaxParaMinWidth(Integer first, Integer last, const TDeviceScale* scale,
                             TCanvas& canvas);
  Integer GetParaMinWidth(Integer itemNo, const TDeviceScale* scale, TCanvas& canvas);
  Integer CalcRangeMinWidth(Integer first, Integer last, TCanvas& canvas);
  // Lays out the items without text that Chosen picks, each at the width a full pass gives it,
  // and nothing else. That width is known beforehand only when the text width is fixed (a
  // maximum no wider than the least the pass takes, as on the page); otherwise nothing is laid
  // out and the answer is False.
  bool LayOutItemsAlone(const std::function<bool(Integer itemNo)>& chosen);

  // Clears the lines and the selection (reported), then the items.
  void Clear() override;
  // Deselects (reported), then deletes the items.
  void DeleteItems(Integer first, Integer count) override;
  // The looks of the document's tables around an RTF copy: cell borders 1 pixel wide and the
  // four spacings -1 (grid), or cell borders 2 wide and no spacing (plain).
  void SetTablesGridLook();
  void SetTablesPlainLook();
  // Hooks for descendants, empty here: after each auto-scroll step of the host; before the
  // buffered paint, between the background and the lines, and after the lines; and a coordinate
  // that a descendant may correct.
  virtual void AfterAutoScroll() {}
  virtual void BeforePaint(TCanvas& /*canvas*/) {}
  virtual void AfterPaintBackground(TCanvas& /*canvas*/) {}
  virtual void AfterPaintLines(TCanvas& /*canvas*/) {}
  virtual Integer AdjustCoordinate(Integer value) { return value; }
  // Frees the soft page breaks; True when there were some.
  bool ClearSoftPageBreaks();
  // Scrolls so that the rectangle (document coordinates) comes into view.
  virtual void ScrollIntoView(Integer x, Integer y, Integer height, Integer width);
  // What lies behind an item that paints transparently: its paragraph's background colour, or the
  // document's colour with the background picture painted into Bitmap for the item's rectangle.
  virtual void GetItemBackground(Integer itemNo, TRect& rect, bool& usedBitmap,
                                 std::unique_ptr<TBitmap>& bitmap, TColor& color,
                                 bool useItemRect);

  // The tracker line: drawn and erased by the same XOR drawing.
  void AssignXorDraw(const TXorDrawMethod& method);
  void UnassignXorDraw(const void* owner);
  bool IsXorDrawAssigned(const void* owner) const;
  void XorDrawAt(Integer x, Integer y);
  virtual void DoXorDraw();
  // Erases a drawn tracker; True when one was drawn.
  bool HideXorDraw();
  // A table that starts sizing or selecting cells holds the mouse; its first draw line's left and
  // top are returned.
  void CaptureMouseTable(TCusDocElement* table, Integer& left, Integer& top);
  void ReleaseMouseTable(TCusDocElement* table);
  // A freed item that holds the mouse is forgotten first.
  void FreeItem(TCusDocElement* item, bool keepNumbering) override;

  // Painting.
  void PaintLines(TCanvas& canvas, const TRect& clipRect);
  // Whether this document or its root is painted as printed (kxdsPaintAsPrinted).
  bool PaintsAsPrinted();
  // Draw line J as the printed page shows it, at the line's place less the scroll offsets: its
  // text run in its style (background, spacing and effects), or its item (a tab with its leader,
  // a rule, a list marker, a picture, a control as its picture). The screen paints its lines
  // with the same routines, so a page of print and the screen show the same. A table's draw line
  // paints nothing here: its rows are the caller's.
  void PaintLineAsPrinted(TCanvas& canvas, Integer j, Integer scrollX, Integer scrollY);
  // The draw lines First .. End - 1 of the paragraph that holds draw line J (what
  // PaintParaBackground takes).
  void GetParagraphLines(Integer j, Integer& first, Integer& end);
  // The background and border of the paragraph whose draw lines are First .. End - 1, in the
  // canvas coordinates given by the scroll offsets; indents and margins scaled by Scale. Parts
  // says which of the two (the painters paint every paragraph's background before any border,
  // so that a shading does not cover the border of the paragraph above).
  enum TParaParts { kxppBack = 1, kxppBorder = 2, kxppBoth = 3 };
  void PaintParaBackground(TCanvas& canvas, Integer first, Integer end, Integer scrollX,
                           Integer scrollY, const TDeviceScale& scale, TParaParts parts);
  // A draw line that starts a visual line safely above document y (GetLineAtY in mode 1), from
  // which painting and the first visible item are found; -1 without lines.
  Integer GetLineNearY(Integer y);

  // --- Hit testing and positions (HitTest.cpp). Item positions count 1 .. length + 1 in a text
  // item and 0 / 1 around a non-text item; draw-line positions count the same way inside a run.
  Integer GetLineStartOffset(Integer line);
  Integer GetLineEndOffset(Integer line);
  void LineToItemPos(Integer line, Integer lineOffset, Integer& itemOffset, Integer& item);
  void ItemToLinePos(Integer item, Integer itemOffset, Integer& lineOffset, Integer& line);
  void GetItemFirstLine(Integer item, Integer& line);
  // The first draw line of Item, or -1 when it has none. An item keeps the line it was laid out
  // on; the lines an edit moves below it are not renumbered, so the kept line is checked and, if
  // it moved, found again by halving (the lines run in item order) and kept anew.
  Integer ItemFirstLine(Integer item);
  // The draw lines of the visual line that holds Line.
  void GetWrappedLineRange(Integer line, Integer& first, Integer& last);
  // Mode 1: a line safely above document y, where scans start; mode 3: the first line at or
  // below y.
  Integer GetLineAtY(Integer y, Integer mode);
  virtual Integer GetFirstVisibleItem();
  virtual Integer GetLastVisibleItem();
  // The draw line whose rectangle holds the document point, or -1.
  Integer FindLineAtPoint(Integer x, Integer y);
  void UpdateHoveredLine(Integer x, Integer y, Integer scrollY, Integer scrollX);
  // The caret position nearest to the document point (line -1 when there is none).
  void FindLinePosAtPoint(Integer x, Integer y, bool exact, Integer& lineOffset, Integer& line);
  // The innermost document (a table cell's, when the point is inside one), item and offset.
  void GetItemAtPoint(Integer x, Integer y, bool& itemAnswer, bool exact, Integer& itemOffset,
                      Integer& item, TkxCusRichValue*& document);
  // The word under the client point (empty on a delimiter); False when no line is there.
  bool GetWordAtPoint(AnsiString& word, Integer x, TkxCusRichValue*& document,
                      Integer& itemOffset, Integer& item, Integer& style, Integer y);
  Integer GetLineNumberAt(Integer item, Integer itemOffset);
  bool GetItemCoords(Integer item, Integer& left, Integer& top);
  bool GetItemClientCoords(Integer item, Integer& left, Integer& top);
  bool IsParaStartLine(Integer i);
  bool IsItemStartLine(Integer i);
  bool IsLineStartLine(Integer i);
  bool IsParaEndLine(Integer i);
  bool StartsVisualLine(Integer i);
  bool IsWrappedLine(Integer i);
  bool LineEndsInsideItem(Integer i);
  Integer GetLineItemStyle(Integer i);
  // True while a table item captures the mouse (it sizes a column, for example): the mouse's
  // moves and its release then go to that table wherever the pointer is.
  virtual bool TableHoldsMouse() { return MouseTable != nullptr; }
  // The index of the item that holds this document in its parent document (-1 for a root).
  virtual Integer GetHostItemNo() { return -1; }

  // --- Selection (Selection.cpp). The selection is two draw-line positions; the start is where
  // it began, so the end may lie before it.
  std::unique_ptr<TKxSelectingC> Selecting;  // the anchor of a running mouse selection
  virtual void GetSelectionLines(Integer& startLine, Integer& startOffset, Integer& endLine,
                                 Integer& endOffset, bool ordered);
  void GetSelectionItemRange(Integer& startItem, Integer& startOffset, Integer& endItem,
                             Integer& endOffset, bool ordered);
  void SetSelectionItemRange(Integer startItem, Integer startOffset, Integer endItem,
                             Integer endOffset);
  void GetSelectionBounds(Integer& startItem, Integer& startOffset, Integer& endItem,
                          Integer& endOffset, bool ordered);
  virtual void QuerySelectionBounds(Integer& startItem, Integer& startOffset, Integer& endItem,
                                    Integer& endOffset, bool ordered);
  void SetSelectionBounds(Integer startItem, Integer startOffset, Integer endItem,
                          Integer endOffset);
  void ApplySelectionBounds(Integer startItem, Integer startOffset, Integer endItem,
                            Integer endOffset);
  void ClampSelectionOffsets();
  virtual void Deselect(TCusDocElement* keepItem, bool notify);
  void SelectAll();
  bool SelectionExists(bool dropEmpty, bool askItem);
  virtual void GetCaretLinePos(Integer& line, Integer& offset);
  bool IsLinePosSelected(Integer line, Integer offset);
  bool IsItemPosSelected(Integer item, Integer offset);
  bool IsSelectionForward();
  bool SelectionSpansParas();
  void ExpandSelectionToParas(bool onlyIfSpans);
  void ExpandSelectionToLines(bool collapse);
  // Selects Length characters of an item from Offset (the caret at the start when Backwards).
  virtual void SelectInLine(Integer item, Integer offset, bool backwards, Integer length);
  // The graphic of the one non-text item the selection covers exactly, or nil.
  void* GetSelectedObject();
  bool SelectItemOfControl(const TControl* control);
  // The selection as plain text (ANSI, or raw UTF-16 when Unicode; line width 80); the active
  // sub-document answers first; empty without a selection.
  void GetSelectedText(bool unicode, AnsiString& text);
  void GetOutputRange(Integer kind, Integer& first, Integer& last, Integer& firstOffset,
                      Integer& lastOffset, TkxCustomValue*& firstInner,
                      TkxCustomValue*& lastInner) override;
  // Whether the position lies inside a word: the characters before and at it are no delimiters;
  // Start and End receive the word's bounds as offsets in the line.
  bool GetWordBoundsAt(Integer line, Integer offset, Integer& start, Integer& end);

  // The in-place item (a table with a cell being edited): a new one deselects the document (the
  // item keeps its own selection) and reports the selection change.
  virtual void SetActiveItem(TCusDocElement* item);
  // Reports the checkpoint that scrolling brought into view (host byte setting 1 or 2).
  void CheckVisibleCheckpoints();
  // The background rebuilds its picture copy for the palette; document state bit $40 is set
  // meanwhile (the document is preparing its background).
  void UpdateBackground(TBackground* background);
  bool IsUpdatingBackground() const { return (State & kxdsPreparingBackground) != 0; }

  // --- Drop caret (DropCaret.cpp). The root document holds the record (GetDropCaretInfo; the
  // base asks the root, nil when there is none); the caret is drawn by XOR on the root's canvas,
  // in the target's place, so drawing it twice erases it.
  virtual TKxDDropMousePos* GetDropCaretInfo();
  // The caret goes to an item position of this document (not drawn here).
  void SetDropCaretPos(Integer itemNo, Integer offset);
  // Draws or erases the caret.
  void ToggleDropCaret();
  // Erases a drawn caret, finds the position under the client point (through nested documents),
  // puts the caret there, draws it and scrolls it into view when the point lay over the text.
  void MoveDropCaret(Integer x, Integer y);
  // Erases a drawn caret; True when it was drawn.
  bool HideDropCaret();
  // The XOR pixels of the caret on a canvas of the root's client area (the buffered paint draws
  // them before and after painting; nothing when the caret is not drawn).
  void DrawDropCaretPixels(TCanvas& canvas);

  // --- Clipboard (Clipboard.cpp): the selection in the formats the options $100 (ANSI text),
  // $200 (Unicode text), $400 ("RAF"), $800 (a lone picture) and $1000 (RTF) ask for; an active
  // sub-document copies its own. True when a format was asked for or the host handles copies.
  bool CopyToClipboard(TColor color, TStreamBackground* background);
  // The selection in the exchange formats: the native stream (selection mode, with the colour
  // and background), RTF (empty when the writer fails) and the picture of a lone selected
  // graphic drawn into a bitmap (nil when there is none).
  std::string SelectionNativeStream(TColor color, TStreamBackground* background);
  std::string SelectionRtf(TColor color);
  std::unique_ptr<TBitmap> SelectionBitmap();
  // The drag of the selection, started by the host after a press on the selection: the source
  // (the top document's editor data) gives the data and the allowed effects, the desktop runs
  // the drag, a move lets the source delete the selection, and a drag that ended where it began
  // puts the caret at the mouse. False when the drag's loop freed this document (its editor
  // closed): the caller then touches nothing of it.
  bool BeginOleDrag();
  // The drag source; the base forwards to the top document. GetDragSource answers nil when the
  // selection cannot be dragged.
  virtual bool IsDragSource();
  virtual const TDataObject* GetDragSource(Integer& effects);
  virtual void ReleaseDragSource(bool moved);

  // --- Mouse (Mouse.cpp). X and Y are client coordinates.
  virtual void MouseDown(Integer button, Integer shift, Integer x, Integer y);
  // The cursor to show.
  virtual Integer MouseMove(Integer shift, Integer x, Integer y);
  virtual void MouseUp(Integer button, Integer shift, Integer x, Integer y);
  void HandleDblClick();
  virtual void CompleteClickSelection() {}
  virtual void NormalizeCaret(Integer /*mode*/) {}
  // Extends a running mouse selection to the client point; True when it changed.
  bool ExtendSelectionTo(Integer x, Integer y);

  // Services of the host control; a document without a host answers with nothing.
  virtual void ResetHostState() {}
  virtual void FocusHost() {}
  // The active item, unless it is Keep, is forgotten; a nested document edited in place (a
  // table's cell) whose item is not Keep stops being edited, unless the host goes away.
  virtual void ReleaseActiveItem(TCusDocElement* keep);
  // In-place editing of a nested document (Value, held by Item) inside this one: an editor-bound
  // document makes it its control's in-place item, refreshes and releases it; the base keeps
  // nothing, and stopping marks the document so that the next style report is announced.
  virtual void StartInplaceEditing(TkxCustomValue* /*value*/, TCusDocElement* /*item*/) {}
  virtual void RefreshInplaceEditing(TkxCustomValue* /*value*/) {}
  virtual void StopInplaceEditing(TkxCustomValue* /*value*/) { State |= kxdsReformatAfterEdit; }
  virtual void DoSelectionChanged() {}
  virtual void RefreshHost() {}
  virtual void InvalidateHostRect(const TRect& /*rect*/) {}
  virtual void UpdateHost() {}
  virtual void PostHostMessage(Cardinal /*message*/) {}
  // 2: a host without a left margin selection (a cell's in-place editor).
  virtual Integer GetHostKind() { return 0; }
  // The nested editor this document sits in (nil for a top-level editor).
  virtual TControl* GetParentEditor() { return nullptr; }
  virtual bool HasItemMouseHandler() { return false; }
  virtual void DoItemMouse(Integer /*button*/, Integer /*shift*/, Integer /*y*/, Integer /*x*/,
                           Integer /*item*/) {}
  virtual bool HasItemClickHandler() { return false; }
  virtual void DoItemClick(Integer /*button*/, Integer /*shift*/, Integer /*y*/, Integer /*x*/,
                           Integer /*item*/) {}
  virtual bool HasDblClickHandler() { return false; }
  virtual void DoDblClick(const AnsiString& /*word*/, Integer /*style*/) {}
  virtual bool HasRightClickHandler() { return false; }
  virtual void DoRightClick(const AnsiString& /*word*/, Integer /*style*/, Integer /*x*/,
                            Integer /*y*/) {}
  virtual bool HasJumpHandler() { return false; }
  // The host's copy event, fired when a copy puts the selection on the clipboard.
  virtual bool HasCopyHandler() { return false; }
  virtual void DoCopy() {}
  // The host's item notification (a checkpoint came into view, nil: none is in view any more)
  // and the host's byte setting that chooses how visible checkpoints are reported (0 not, 1 the
  // one in effect at the top of the view, 2 the first inside the view).
  virtual bool HasItemNotifyHandler() { return false; }
  virtual void DoItemNotify(TkxExamFlag* /*checkpoint*/) {}
  virtual Byte GetHostByteSetting() { return 0; }
  virtual void DoJump(Integer /*id*/) {}
  virtual void DoMouseOverItem(Integer /*id*/) {}
  // The cursor of the control that shows the document; a nested document (a table cell) asks
  // its root, whose control shows it.
  virtual void SetHostCursor(Integer cursor);
  virtual Integer GetHostDefaultCursor();
  // Shows Hint in the hint window (hides it when empty) unless it is the hint shown already.
  virtual void ShowItemHint(const AnsiString& hint);
  // The mouse cursor in client coordinates, and a client point in screen coordinates.
  virtual TPoint GetMouseClientPos() { return TPoint{0, 0}; }
  virtual TPoint ClientToScreen(TPoint p) { return p; }
  virtual bool CanBeginDrag() { return false; }
  // A click on an item that can take the focus: it becomes the focused item when the root is an
  // editor-bound value with Tab navigation on.
  virtual void TakeItemFocusOnClick(Integer item);

  // --- Keyboard focus on embedded items (Focus.cpp). FocusedItem is the control item that holds
  // the focus in this document (a table when one of its cells holds it).
  // Value and ItemNo are the innermost document and item that show the focus; a nested document
  // passes them on to its parent.
  virtual void SetFocusedItem(Integer index, TkxCusRichValue* /*value*/, Integer /*itemNo*/) {
    FocusedItem = index;
  }
  // A valid focused control item lets its focus go; an invalid index is reset.
  void LeaveFocusedItem();
  // The next (previous) item after From that can take the focus, or an item with a focusable part
  // inside; Document and Item receive where the focus lies. -1 when there is none.
  Integer FindNextFocusItem(Integer from, bool forward, TkxCusRichValue*& document, Integer& item);

  // --- Hot links (HotLinks.cpp): one record per draw line of a hot-link item, built after
  // layout when the editor state has kxesHotLinks; ids are unique over the root and its nested
  // documents.
  std::vector<std::unique_ptr<TKxHttpC>> HotLinks;
  TkxCusRichValue* HoveredLinkDoc = nullptr;
  bool IsHotItem(Integer item);
  // The item is the hot link under the mouse, drawn highlighted (document state $8).
  bool IsHoveredLink(Integer itemNo);
  void BuildHotLinks(Integer& baseId, std::vector<std::unique_ptr<TKxHttpC>>* list);
  void UpdateHotLinkPositions();
  // After a layout of the root: the records of the whole tree again (kxesHotLinks only).
  void RebuildHotLinks();
  void ClearHotLinks();
  void ClearHover();
  void RefreshHotLink();
  void RepaintLink(Integer id);
  void FindHotLinkItem(Integer id, TkxCusRichValue*& document, Integer& item);
  // The record whose rectangle holds the document point, or nil.
  TKxHttpC* FindHotLinkAt(Integer x, Integer y);
  // The hover test of a mouse move at a client point: True when a link is under it.
  bool HoverHotLink(Integer x, Integer y, Integer shift);

  // --- Partial re-layout (PartialLayout.cpp), after an edit that left the minimum width alone.
  // ItemDelta is the new item count minus the old one; the draw lines still carry the old item
  // numbers.
  void GetParaLineRange(Integer firstLine, Integer lastLine, Integer& outLast, Integer& outFirst);
  void ReformatParagraphs(Integer firstLine, Integer lastLine, Integer itemDelta);
  void ReformatParagraphsEx(Integer firstLine, Integer lastLine, Integer itemDelta);
  void ReformatLines(Integer firstLine, Integer lastLine, Byte itemFlag, Integer itemDelta);

  // --- Text search (Search.cpp).
  // True when a match was found and selected; Match, when given, receives where it was selected
  // (in this document or in a nested one). An ANSI text is in the system code page.
  bool SearchText(bool down, bool matchCase, const WideString& text, bool wholeWord,
                  TSearchMatch* match = nullptr);
  bool SearchText(bool down, bool matchCase, const AnsiString& text, bool wholeWord,
                  TSearchMatch* match = nullptr);
  virtual void GetSearchStart(bool down, Integer& item, Integer& offset);
  // 1-based character position of the first (last) match of Needle in Text, or 0. Both raw
  // texts of the same form (ANSI bytes, or UTF-16 with kxioUnicode in ItemOptions).
  Integer FindInText(const AnsiString& needle, const AnsiString& text, bool wholeWord,
                     Integer itemOptions = 0);
  Integer FindLastInText(const AnsiString& needle, const AnsiString& text, bool wholeWord,
                         Integer itemOptions = 0);

 protected:
  // Whether the paragraph of the item is laid out without wrapping.
  bool IsNoWrapPara(Integer itemNo);
  Integer ScaleX(Integer v, const TDeviceScale& s) const { return ScreenToDeviceX(v, s); }
  Integer ScaleY(Integer v, const TDeviceScale& s) const { return ScreenToDeviceY(v, s); }

 private:
  bool destroying_ = false;
  void SelectStyle(Integer itemNo, Integer style, TFormatState& state, TCanvas& canvas);
  Integer MeasureRun(Integer itemNo, Integer from, Integer count, TCanvas& canvas);
  // IsNoWrapPara of an item of the pass, kept in the pass's state.
  bool IsNoWrapPara(Integer itemNo, TFormatState& state);
  // MeasureRun of a piece of the item being laid out, read from the item measured once.
  Integer MeasurePiece(Integer itemNo, Integer from, Integer count, TFormatState& st, TCanvas& canvas);
  Integer FitChars(Integer itemNo, Integer from, Integer count, Integer available,
                   TFormatState& state, TCanvas& canvas);
  Integer FindBreak(Integer itemNo, Integer from, Integer count, Integer fit, bool wrapSpaces,
                    bool nextContinues, bool& atSpace);
  // Whether a line may break before unit From of a text item that continues the line being
  // filled (after the line's last draw line).
  bool MayBreakBefore(Integer itemNo, Integer from, const TFormatState& state);
  // Whether the piece From .. From + Count - 1 that ends a text item, which fits the Available
  // width, ends with a word that goes on in the text items after it on the line (no place to
  // break between them) and with them would not fit.
  bool WordRunsPastLine(Integer itemNo, Integer from, Integer count, Integer available,
                        TFormatState& state, TCanvas& canvas);
  void FormatNonText(Integer itemNo, TFormatState& state, TCanvas& canvas);
  // The draw line of an item without text, and the width the pass offers it.
  TCanvasLine* NewItemLine(TCusDocElement* item, const TDeviceScale& scale);
  Integer ItemAvailableWidth(TCusDocElement* item, Integer docWidth, const TDeviceScale& scale);
  void FormatWholeLine(Integer itemNo, TFormatState& state, TCanvas& canvas);
  void FormatEmptyText(Integer itemNo, TFormatState& state, Integer startOffset, bool leading);
  void InsertLine(TCanvasLine* line, TFormatState& state, bool firstOfItem);
  void ReorderRightToLeft(Integer first, Integer last, Integer paraMode, Integer shift);
  // The draw line that shows an item position (the item's first line when none matches).
  Integer ItemPosToLine(Integer itemNo, Integer offset);

 protected:
  // The paragraph mark after draw line J, when the document shows special characters (a print
  // copy paints its pages with it too).
  void PaintParaMark(TCanvas& canvas, Integer j, Integer scrollX, Integer scrollY,
                     Integer& currentStyle);
  // Draws characters From .. To of draw line J (selected or not) at the line's place less the
  // scroll offsets.
  void PaintTextLine(TCanvas& canvas, Integer j, TCanvasLine* line, bool selected, Integer from,
                     Integer to, Word focusFlag, Integer scrollX, Integer scrollY, Integer bandTop,
                     Integer bandBottom, bool asPrinted);
  // A non-text draw line J: a full-width item (a rule) across the text width, any other at its
  // place; Flags are the item's paint state (selection, focus, kxpsAsPrinted).
  void PaintItemLine(TCanvas& canvas, Integer j, Integer flags, Integer scrollX, Integer scrollY);
};

}  // namespace kx
