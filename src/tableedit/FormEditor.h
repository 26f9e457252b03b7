#pragma once
// The in-place cell editor: a borderless editing control placed over a table cell, into whose
// document the cell's items move while it is open. It edits the cell with everything the editor
// can do, forwards to the host editor what belongs to the whole document (undo and redo when its
// own history is empty, read-only state, the caret leaving the cell, the drag of a cell
// selection) and hands its undo history to the host when it closes, as one host step that reopens
// the editor when it is undone.
#include <memory>

#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/undo/UndoStack.h"
#include "tables/InForm.h"

namespace kx {

class TFormEditor;

// The document value of the cell editor.
class TInFormData : public TDocValue {
 public:
  static std::unique_ptr<TRichEditValue> Create(TCusPageWeaverPare* editor);
  explicit TInFormData(TCusPageWeaverPare* editor) : TDocValue(editor) {}
  // Set at every re-layout (the scroll range is recomputed then); read and cleared by the table.
  Byte Changed = 0;
  TFormEditor* GetFormEditor() const;

  void UpdateScrollRange(Integer width, Integer height, bool setHorizontal) override;
  void ScrollIntoView(Integer x, Integer y, Integer height, Integer width) override;
  // The cell's origin less its padding: where the editor lies over the host's document.
  void GetOriginInParent(Integer& x, Integer& y) override;
  TkxCustomValue* GetEditSource() override;
  TkxCustomValue* GetHostParentValue() override;
  TkxCustomValue* GetTopValue() override;
  void GetChildPosition(Integer& index, TKxSaveChildValue*& state) override;
  AnsiString GetItemHint(Integer itemNo, const AnsiString& defaultHint) override;
  TBackground* GetBackground() override;
  // A cell with a colour of its own (or shown selected) paints the editor's background; else
  // what lies behind the cell shows: the host document (a transparent editor), the table's
  // picture and the cell's picture.
  void PaintBackground(TCanvas& canvas, const TRect& rect) override;
  // The cell's answer, for the item's place in the cell.
  void GetItemBackground(Integer itemNo, TRect& rect, bool& usedBitmap,
                         std::unique_ptr<TBitmap>& bitmap, TColor& color,
                         bool useItemRect) override;
  Integer GetHostKind() override { return 2; }
  // The editor over a cell edits the cell's document, not a document of its own.
  bool IsHostBound() const override { return false; }
  // Hot links on and off go to the host document first (its numbering reaches this editor);
  // on while the host's are on, off with the host's.
  void EnableHotLinks(bool force) override;
  void DisableHotLinks() override;
  void DoDblClick(const AnsiString& word, Integer style) override;
  void DoJump(Integer id) override;
};

// The tallest the cell editor is placed; a taller cell's content scrolls inside it.
inline constexpr Integer kMaxCellEditorHeight = 10000;

// The drop-down kinds of typed cells.
enum : Integer { kxCellCheckBox = 1, kxCellCombo = 2, kxCellDate = 3, kxCellTime = 4, kxCellTree = 5 };

class TFormEditor : public TCusPageWeaver, public TCellEditorLink {
 public:
  explicit TFormEditor(TComponent* AOwner);
  ~TFormEditor() override;

  TRichEditValueClass GetDataClass() const override { return &TInFormData::Create; }
  TInFormData* GetData() { return static_cast<TInFormData*>(GetValue()); }

  TInForm* Table = nullptr;
  TInFormCell* Cell = nullptr;
  Integer Row = -1, Col = -1;
  TDocValue* HostData = nullptr;
  TCusPageWeaver* HostEditor = nullptr;
  Integer TableItemIndex = -1;
  // The editor does not show all of its content: it is taller than the cell, or the cell is
  // taller than the editor may be (its height is cut to kMaxCellEditorHeight).
  bool Overflow = false;
  bool Transparent = false;
  bool MouseDownInside = false;
  Cardinal ActivationTime = 0;
  TColor SavedColor = clNone;
  bool ClosedByTable = false;

  // The content scrolls only when it is taller than the cell; never sideways.
  void SetVScrollPos(Integer pos, bool redraw) override;
  void SetHScrollPos(Integer pos) override;
  // A transparent editor repaints with the host's scrolling.
  void RefreshView(bool redraw) override;
  // The click, the end of a drag and a drop go to the host editor as posted events, with the
  // point in the host's client coordinates.
  void Click() override;
  void DragDrop(TObject* Source, Integer X, Integer Y) override;
  void DoEndDrag(TObject* Target, Integer X, Integer Y) override;

  // The change protocol and read-only state are the host editor's.
  bool CanChange(bool allowInTable) override;
  bool GetReadOnly() const override;
  void SetReadOnly(bool value) override;
  void DoChange(bool clearRedo) override;
  // The host's document is the one a change inside the cell belongs to.
  void ReportInnerChange() override;
  // Its own step when it has one, else the host editor's.
  void Undo() override;
  void Redo() override;

  // The drop-downs of typed cells (CellControls.cpp); nothing for a read-only cell.
  void EditCheckBoxCell();
  void EditComboCell();
  void EditDateCell();
  void EditTimeCell();
  void EditTreeCell();
  void EditDateTimeCell(Integer kind);
  // Opens the drop-down of the cell's kind; False for a text cell or a read-only one.
  bool OpenCellDropDown();
  // A click on an item of the editor: the typed cell's corner opens its drop-down, a check-box
  // picture toggles.
  void ItemClickAt(Integer X, Integer Y);
  // Toggles the check-box picture item ItemNo (its name carries the state marker).
  bool ToggleCheckBoxPicture(Integer itemNo);

  // The table's side (TCellEditorLink).
  TWinControl* GetControl() override { return this; }
  TkxCusRichValue* GetDocument() override { return GetValue(); }
  TInFormCell* GetCell() const override { return Cell; }
  Integer GetRow() const override { return Row; }
  Integer GetCol() const override { return Col; }
  bool IsMouseDownInside() const override { return MouseDownInside; }
  Integer GetContentHeight() override;
  bool IsContentCut() const override { return Overflow; }
  void GetSelectionBounds(Integer& startItem, Integer& startOffset, Integer& endItem,
                          Integer& endOffset) override;
  void SetSelectionBounds(Integer startItem, Integer startOffset, Integer endItem,
                          Integer endOffset) override;
  void SetBlockSelected(bool on) override;
  bool IsBlockSelected() const { return blockSelected_; }
  void TakeCellLook() override;
  void PlaceOverCell() override;
  // Overflow after a placement or a layout of the content.
  void UpdateOverflow();
  void PressAt(Integer button, Integer shift, Integer x, Integer y) override;
  void Close(bool keep) override;
  void MoveHistoryToHost(bool closing) override;
  Integer NumberHotLinks(Integer first) override;

  // After an edit of the cell: the table's line laid out again when the cell's layout changed,
  // and in every case the change reported to the host's document (marked modified).
  void EditorChanged(bool clearRedo);
  // Cell action $40A: 0-3 left, up, right, down; 4 start; 5 end; 6 next; 7 previous.
  void CellAction(Integer kind);

 protected:
  bool IsCellEditor() const override { return true; }
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  void EndCellEditing();
  bool closing_ = false;
  bool releasing_ = false;  // Close is giving the cell back to the host's in-place slot
  bool blockSelected_ = false;
  Integer placedWidth_ = -1;
  bool heightCut_ = false;  // the last placement cut the height
};

// The host step that holds a closed cell editor's undo (or redo) history: undoing it reopens the
// editor on the cell with those steps and lets the editor undo (redo) its last one.
class TCancelCellModi : public TMixN {
 public:
  Integer Row = -1, Col = -1;
  Integer CaretItem = -1, CaretOffset = -1;
  void Apply(TDocValue& value) override;
};

// The definition of the cell popup menu (empty: none), one item a line; one to three leading "%"
// give an item's depth under the last item one level up.
AnsiString& CellPopupMenuText();

// Installs the opening of the cell editor and the formatting editor of several cells into the
// tables' hooks (at start-up).
void InstallCellEditorHooks();
// Opens the editor on a cell of Table (the table's ActivateCellEditor does the checks first).
bool OpenCellEditor(TInForm* table, Integer row, Integer col, Cardinal options);

}  // namespace kx
