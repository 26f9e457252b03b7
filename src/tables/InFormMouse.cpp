// The table under the mouse: the zones that react (cells, column and row boundaries, the left and
// top border zones that select rows and columns), the cursors they show, sizing a column or a row
// with a dotted tracker and a size hint, and the table's side of the in-place cell editor (opening,
// closing, suspending it around a sizing, moving the focus into the table).
#include <algorithm>
#include <cstdlib>

#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {

namespace {

constexpr Integer kMbLeft = 0, kMbRight = 1;

TkxCustomValue* RootOf(const TInForm& t) {
  TkxCustomValue* doc = t.GetDocument();
  if (!doc) return nullptr;
  TkxCustomValue* root = doc->GetRootValue();
  return root ? root : doc;
}

bool Near(Integer x, Integer centre, Integer tolerance) { return std::abs(x - centre) <= tolerance; }

// The selection cursors: a black arrow with a white rim, 32 x 32, its hot spot at the tip.
// Down is the arrow pointing down; the row cursor is the same arrow turned to point right.
TCursorImage SelectionArrow(bool down) {
  constexpr Integer size = 32, tipAt = 27;
  auto inArrow = [](Integer across, Integer along) {
    if (along < 6 || along > tipAt) return false;
    const Integer fromAxis = std::abs(across - 15);
    if (along < 19) return fromAxis <= 2;       // the shaft
    return fromAxis <= tipAt - along;           // the head, narrowing to the tip
  };
  auto shape = [&](Integer x, Integer y) { return down ? inArrow(x, y) : inArrow(y, x); };
  TCursorImage image;
  image.Width = image.Height = size;
  image.HotSpot = down ? Point(15, tipAt) : Point(tipAt, 15);
  image.Pixels.assign(size_t(size * size), 0);
  for (Integer y = 0; y < size; ++y)
    for (Integer x = 0; x < size; ++x) {
      bool rim = false;
      for (Integer dy = -1; dy <= 1 && !rim; ++dy)
        for (Integer dx = -1; dx <= 1; ++dx) rim = rim || shape(x + dx, y + dy);
      uint32_t& pixel = image.Pixels[size_t(y * size + x)];
      if (shape(x, y)) pixel = 0xFF000000u;
      else if (rim) pixel = 0xFFFFFFFFu;
    }
  return image;
}

}  // namespace

void RegisterTableCursors() {
  static const bool registered = [] {
    Screen().SetCursorImage(TCursor(kSelectRowCursor), SelectionArrow(false));
    Screen().SetCursorImage(TCursor(kSelectColCursor), SelectionArrow(true));
    return true;
  }();
  (void)registered;
}

// The change protocol through the editor ---------------------------------------------------------

bool TInForm::CanChange() {
  TkxCustomValue* root = RootOf(*this);
  if (!root || !TableEditorHooks().CanChange) return true;
  return TableEditorHooks().CanChange(root);
}

void TInForm::NotifyDocumentChanged(bool clearRedo) {
  TkxCustomValue* root = RootOf(*this);
  if (root && TableEditorHooks().NotifyChanged) TableEditorHooks().NotifyChanged(root, clearRedo);
}

Integer TInForm::GetParaMinWidth() {
  TkxCustomValue* root = RootOf(*this);
  const Integer index = GetItemIndex();
  if (!root || index < 0 || !TableEditorHooks().ItemParaMinWidth) return 0;
  return TableEditorHooks().ItemParaMinWidth(root, index);
}

void TInForm::ReformatAfterResize(Integer paraMinWidth) {
  LayoutState->TableWidth = 0;
  MarkChanged();
  TkxCustomValue* root = RootOf(*this);
  const Integer index = GetItemIndex();
  if (root && index >= 0 && TableEditorHooks().ReformatAfterResize)
    TableEditorHooks().ReformatAfterResize(root, index, paraMinWidth);
}

bool TInForm::DoCellEditing(Integer row, Integer col, bool automatic) {
  bool allow = true;
  if (OnCellEditing) OnCellEditing(this, row, col, automatic, allow);
  return allow;
}

// The in-place editor --------------------------------------------------------------------------

bool TInForm::ActivateCellEditor(Integer, Integer row, Integer col, Cardinal options) {
  if (!(Flags & ifAttached) || !HasEditorDocument() || !TableEditorHooks().OpenCellEditor)
    return false;
  if (row < 0 || row >= RowCount() || col < 0 || col >= Rows->GetRow(row)->Count() ||
      !GetCell(row, col))
    return false;
  if (!(options & ceoSkipCellEditing) && !DoCellEditing(row, col, false)) return false;
  return TableEditorHooks().OpenCellEditor(this, row, col, options);
}

void TInForm::CloseCellEditor(bool keep) {
  if (InPlaceEditor) InPlaceEditor->Close(keep);
}

void TInForm::SuspendCellEditor() {
  if (!InPlaceEditor) return;
  if (InPlaceEditor->IsMouseDownInside())
    throw EInFormError("Cannot destroy cell inplace editor at this time");
  TSavedEditor& s = SavedEditor;
  InPlaceEditor->GetSelectionBounds(s.StartItem, s.StartOffset, s.EndItem, s.EndOffset);
  s.Row = InPlaceEditor->GetRow();
  s.Col = InPlaceEditor->GetCol();
  s.Pending = true;
  CloseCellEditor(true);
}

void TInForm::ResumeCellEditor() {
  TSavedEditor& s = SavedEditor;
  if (!s.Pending) return;
  s.Pending = false;
  if (ActivateCellEditor(-1, s.Row, s.Col, ceoSkipCellEditing | ceoCaretAtStart) && InPlaceEditor) {
    InPlaceEditor->SetSelectionBounds(s.StartItem, s.StartOffset, s.EndItem, s.EndOffset);
    if (TWinControl* c = InPlaceEditor->GetControl()) c->Invalidate();
  }
}

void TInForm::CancelEditing() {
  if (InPlaceEditor) InPlaceEditor->MoveHistoryToHost(false);
}

bool TInForm::IsOwnEditor(const TControl* editor) const {
  return InPlaceEditor && editor && InPlaceEditor->GetControl() == editor;
}

void TInForm::SetPosition(Integer x, Integer y, bool) {
  ClientPosX = x;
  ClientPosY = y;
  PlaceEditorAgain();
}

void TInForm::PlaceEditorAgain() {
  if (InPlaceEditor) InPlaceEditor->PlaceOverCell();
}

void TInForm::BeforeRemove(Integer itemNo, TkxCustomValue* document, void* record) {
  // The editor's content goes back into its cell before the table leaves the document, so that
  // the removed table (and the undo record that holds it) keeps the cell's text.
  CloseCellEditor(false);
  // The markers in its cells leave the document's marker list with it (they join it again when
  // the table is restored): a list keeping them would number by markers not in the document, and
  // point at freed ones once the table is gone for good.
  if (document) document->RemoveNestedMarkersOf(this, false);
  TKxwholeLineEle::BeforeRemove(itemNo, document, record);
}

void TInForm::AfterRestore(Integer itemNo, TkxCustomValue* document) {
  TKxwholeLineEle::AfterRestore(itemNo, document);
  if (document) Rows->Document = document;
  Flags |= ifAttached;
  MarkChanged();
  if (document) document->JoinNestedMarkersToList();
}

void TInForm::ActivateCell(Integer row, Integer col, bool force, Cardinal options) {
  if (!(Flags & ifAttached)) return;
  // A table inside a cell of an outer table: the outer cell is edited first, which makes this
  // table's document the outer editor's.
  if (auto* outerCell = dynamic_cast<TInFormCell*>(GetDocument())) {
    TInForm* outer = outerCell->GetTable();
    Integer outerRow = -1, outerCol = -1;
    if (outer) outer->FindCellPosition(outerCell, outerRow, outerCol);
    if (!outer || outerRow < 0) throw EmyRichEditError("Internal error");
    outer->ActivateCell(outerRow, outerCol, force, 0);
  }
  if (!HasEditorDocument()) {
    if (!dynamic_cast<TInFormCell*>(GetDocument())) SetEditedCell(row, col);
    return;
  }
  if (!force && !HasOption(fpEditing)) return;
  ActivateCellEditor(-1, row, col, options | ceoSkipCellEditing);
}

bool TInForm::MoveFocus(Integer direction, Integer x) {
  if (IsEmpty() || !HasOption(fpEditing)) return false;
  const Integer lastRow = RowCount() - 1;
  Integer row = 0, col = 0;
  Cardinal options = ceoCaretAtStart;
  switch (direction) {
    case 0:
      break;
    case 1:
      row = lastRow;
      col = Rows->GetRow(lastRow)->Count() - 1;
      options = ceoCaretAtEnd;
      break;
    case 2:
    case 3:
      row = direction == 2 ? 0 : lastRow;
      col = ColumnAt(x);
      if (col < 0) return false;
      options = direction == 2 ? ceoCaretAtStart : ceoCaretAtEnd;
      break;
    default:
      return false;
  }
  Integer cc = 0, cr = 0;
  if (!Rows->GetCoveringCell(row, col, cc, cr)) return false;
  // Row 0's column numbers are the screen's, no text to put the caret in: coming in from above
  // or before, the caret goes to the row below them; a table of that row alone it passes.
  if (IsNumberRow(cr)) {
    if (direction == 1 || direction == 3 || lastRow < 1 ||
        !Rows->GetCoveringCell(1, direction == 0 ? 0 : col, cc, cr) || IsNumberRow(cr))
      return false;
  }
  ActivateCell(cr, cc, false, options | ceoShowCaret);
  return InPlaceEditor != nullptr;
}

// Hit zones ---------------------------------------------------------------------------------

namespace {

// The boundary under Pos along one axis: 0 the leading border, Count the trailing one, i the
// gap between cell i - 1 and i (each within half its width, at least 2 pixels); -1 elsewhere.
// Outer is the border, border spacing and cell border width; Gap the width between two cells;
// Starts the laid-out starts of the columns (rows).
Integer BoundaryAt(Integer pos, Integer extent, Integer outer, Integer gap,
                   const std::vector<Integer>& starts, Integer& base, Integer& centre) {
  const Integer count = Integer(starts.size());
  if (pos < 0 || pos > extent) return -1;
  const Integer tb = std::max(outer / 2, 2);
  if (Near(pos, outer / 2, tb)) {
    base = -1;
    centre = outer / 2;
    return 0;
  }
  if (count > 0 && Near(pos, extent - outer / 2, tb)) {
    base = starts[size_t(count - 1)];
    centre = extent - outer / 2;
    return count;
  }
  const Integer tg = std::max(gap / 2, 2);
  for (Integer i = 1; i < count; ++i)
    if (Near(pos, starts[size_t(i)] - gap / 2, tg)) {
      base = starts[size_t(i - 1)];
      centre = starts[size_t(i)] - (gap + 1) / 2;
      return i;
    }
  return -1;
}

}  // namespace

Integer TInForm::ColBoundaryAt(Integer x, Integer& base, Integer& centre) const {
  return BoundaryAt(x, LayoutState->TableWidth, BorderWidth + BorderHSpacing + CellBorderWidth,
                    2 * CellBorderWidth + CellHSpacing, LayoutState->ColLefts, base, centre);
}

Integer TInForm::RowBoundaryAt(Integer y, Integer& base, Integer& centre) const {
  return BoundaryAt(y, LayoutState->TableHeight, BorderWidth + BorderVSpacing + CellBorderWidth,
                    2 * CellBorderWidth + CellVSpacing, LayoutState->RowTops, base, centre);
}

Integer TInForm::ColumnAt(Integer x) const {
  const TInFormFormatDoing& st = *LayoutState;
  for (size_t i = 0; i < st.ColLefts.size() && i < st.ColWidths.size(); ++i) {
    if (x < st.ColLefts[i]) return -1;
    if (x <= st.ColLefts[i] + st.ColWidths[i]) return Integer(i);
  }
  return -1;
}

Integer TInForm::RowAt(Integer y) const {
  const TInFormFormatDoing& st = *LayoutState;
  for (size_t i = 0; i < st.RowTops.size() && i < st.RowHeights.size(); ++i) {
    if (y < st.RowTops[i]) return -1;
    if (y <= st.RowTops[i] + st.RowHeights[i]) return Integer(i);
  }
  return -1;
}

AnsiString TInForm::SizingHintText(Integer pos) const {
  const Integer d = pos + SizingOffset - SizingBase;
  return FormatFloat("0.00", d / 96.0 * 2.54) + "cm";
}

// Mouse ---------------------------------------------------------------------------------------

namespace {

void SetCursor(TkxCustomValue* document, TInForm& t, Integer cursor) {
  t.ShownCursor = cursor;
  if (auto* doc = dynamic_cast<TkxCusRichValue*>(document)) doc->SetHostCursor(cursor);
}

// The content box of a cell (its box less CellPadding) holds the point.
bool InContentBox(const TInForm& t, const TInFormCell* cell, Integer x, Integer y) {
  const Integer pad = t.GetCellPadding();
  return PtInBounds(x, y, cell->Left + pad, cell->Top + pad, cell->Width - 2 * pad,
                    cell->Height - 2 * pad);
}

}  // namespace

bool TInForm::MouseMove(TkxCustomValue* document, Integer, Integer x, Integer y, Integer shift) {
  auto* doc = dynamic_cast<TkxCusRichValue*>(document);
  if (SizingMode > 0 && (HasOption(fpColSize) || HasOption(fpRowSize)))
    if (TkxCustomValue* root = RootOf(*this); root && TableEditorHooks().ShowSizeHint)
      TableEditorHooks().ShowSizeHint(root, SizingHintText(SizingMode == 1 ? x : y));
  if (!ColSelecting) ColSelectHot = RowSelectHot = false;
  if (ColSelecting) {
    const Integer c = ColumnAt(x);
    if (c >= 0 && c >= ColSelectAnchor && ColSelectAnchor == ColHotStart) {
      SelectColumns(ColSelectAnchor, c - ColSelectAnchor + 1);
      if (doc) doc->CaptureMouseTable(this, ClientPosX, ClientPosY);
    }
  } else if (RowSelecting) {
    const Integer r = RowAt(y);
    if (r >= 0 && r >= RowSelectAnchor && RowSelectAnchor == RowHotStart) {
      SelectRows(RowSelectAnchor, r - RowSelectAnchor + 1);
      if (doc) doc->CaptureMouseTable(this, ClientPosX, ClientPosY);
    }
  }
  if (IsEmpty() || !doc) return false;
  if (doc->IsXorDrawAssigned(this)) return false;
  if (UpdateCount > 0) return true;
  Integer row = -1, col = -1, base = 0, centre = 0;
  if (TInFormCell* cell = CellAtPoint(x, y, row, col)) {
    if (CellSelectionActive && (shift & ssLeft)) {
      const Integer er = row - SelAnchorRow, ec = col - SelAnchorCol;
      if (er != SelExtentRows || ec != SelExtentCols) {
        SelExtentRows = er;
        SelExtentCols = ec;
        const bool multi = er != 0 || ec != 0;
        if (multi) Flags |= ifCellSelection;
        else Flags &= Word(~ifCellSelection);
        UpdateSelectionMarks();
        doc->RefreshHost();
        if (InPlaceEditor) InPlaceEditor->SetBlockSelected(multi);
      }
    }
    if (CellSelectionActive && (Flags & ifCellSelection))
      SetCursor(doc, *this, crArrow);
    else if (InContentBox(*this, cell, x, y))
      cell->MouseMove(shift, x + ClientPosX, y + ClientPosY);
    else
      SetCursor(doc, *this, crArrow);
    return true;
  }
  const bool selectable = (doc->GetOptions() & 1) != 0;
  if (HasOption(fpRowFocus) && selectable && ColBoundaryAt(x, base, centre) == 0) {
    RowSelectHot = true;
    if (RowHotStart == -2) RowHotStart = RowAt(y);
    SetCursor(doc, *this, kSelectRowCursor);
  } else if (HasEditorDocument() && HasOption(fpColSize) && ColBoundaryAt(x, base, centre) > 0) {
    SetCursor(doc, *this, crHSplit);
  } else if (HasOption(fpColFocus) && selectable && RowBoundaryAt(y, base, centre) == 0) {
    ColSelectHot = true;
    if (ColHotStart == -2) ColHotStart = ColumnAt(x);
    SetCursor(doc, *this, kSelectColCursor);
  } else if (HasEditorDocument() && HasOption(fpRowSize) && RowBoundaryAt(y, base, centre) > 0) {
    SetCursor(doc, *this, crVSplit);
  } else {
    SetCursor(doc, *this, crArrow);
  }
  return true;
}

bool TInForm::MouseDown(TkxCustomValue* document, Integer button, Integer shift, Integer x,
                        Integer y, Integer) {
  auto* doc = dynamic_cast<TkxCusRichValue*>(document);
  SizingMode = ShownCursor == crHSplit ? 1 : ShownCursor == crVSplit ? 2 : 0;
  if (ColSelectHot) ColSelecting = true;
  if (RowSelectHot) RowSelecting = true;
  if (IsEmpty() || UpdateCount > 0 || !doc || (doc->State & kxdsDblClickHandled)) return false;
  TkxCustomValue* root = RootOf(*this);
  const bool editorDoc = HasEditorDocument();
  const bool readOnly = root && TableEditorHooks().ReadOnly && TableEditorHooks().ReadOnly(root);
  Integer row = -1, col = -1;
  TInFormCell* cell = CellAtPoint(x, y, row, col);
  if (cell && (button == kMbLeft || button == kMbRight) && editorDoc && HasOption(fpEditing) &&
      !readOnly) {
    if (button == kMbRight && (IsCellSelected(row, col) || IsInDocumentSelection())) return false;
    Cardinal options = 0;
    if (button == kMbLeft) options |= ceoKeepClickTime;
    if (shift & ssCtrl) options |= ceoHotLinks;
    ActivateCellEditor(-1, row, col, options);
    if (InPlaceEditor && InPlaceEditor->GetCell() == cell)
      InPlaceEditor->PressAt(button, shift, x - cell->Left, y - cell->Top - cell->GetVAlignOffset());
    return false;
  }
  auto focus = [&] {
    if (editorDoc && root && TableEditorHooks().FocusEditor) TableEditorHooks().FocusEditor(root);
  };
  if (cell) {
    // No editor opens here (a read-only editor, a table without fpEditing): the press goes to
    // the cell's own document, so that its items react and its text can be selected.
    CloseCellEditor(true);
    focus();
    if (button == kMbLeft || button == kMbRight) {
      // The cell becomes the control's in-place item (no editor opens in a read-only editor):
      // the host's copy, delete, typing and selection queries go to it until a press elsewhere
      // releases it.
      SetEditedCell(row, col);
    }
    if (InContentBox(*this, cell, x, y))
      cell->MouseDown(button, shift, x + ClientPosX, y + ClientPosY);
    if (button == kMbLeft && !(doc->GetTopValue()->State & 0x4000000)) {
      BeginCellSelection(row, col);
      doc->RefreshHost();
    }
    return false;
  }
  const bool anyOption = HasOption(fpRowSize) || HasOption(fpColSize) || HasOption(fpColFocus) ||
                         HasOption(fpRowFocus);
  if (button != kMbLeft || !anyOption) {
    CloseCellEditor(true);
    focus();
    return false;
  }
  bool sizing = false;
  Integer base = 0, centre = 0;
  const Integer colBoundary = ColBoundaryAt(x, base, centre);
  if (colBoundary >= 0 && (HasOption(fpRowFocus) || (HasOption(fpColSize) && editorDoc))) {
    SizingBase = base;
    SizingOffset = centre - x;
    SizingStart = x;
  }
  if (colBoundary > 0 && HasOption(fpColSize) && editorDoc) {
    SizingBoundary = colBoundary;
    Flags |= ifSizingRow;  // bit $10: a column (vertical tracker)
    if (shift & ssShift) Flags |= ifSizingVariant;
    else Flags &= Word(~ifSizingVariant);
    sizing = true;
  } else {
    const Integer rowBoundary = RowBoundaryAt(y, base, centre);
    if (rowBoundary >= 0 && (HasOption(fpColFocus) || (HasOption(fpRowSize) && editorDoc))) {
      SizingBase = base;
      SizingOffset = centre - y;
      SizingStart = y;
    }
    if (rowBoundary > 0 && HasOption(fpRowSize) && editorDoc) {
      SizingBoundary = rowBoundary;
      Flags &= Word(~ifSizingRow);
      if (shift & ssShift) Flags |= ifSizingVariant;
      else Flags &= Word(~ifSizingVariant);
      sizing = true;
    } else if (rowBoundary == 0 && HasOption(fpColFocus)) {
      const Integer c = ColumnAt(x);
      if (c >= 0) {
        ColSelectAnchor = c;
        SelectColumns(c, 1);
        doc->CaptureMouseTable(this, ClientPosX, ClientPosY);
      }
    } else if (colBoundary == 0 && HasOption(fpRowFocus)) {
      const Integer r = RowAt(y);
      if (r >= 0) {
        RowSelectAnchor = r;
        SelectRows(r, 1);
        doc->CaptureMouseTable(this, ClientPosX, ClientPosY);
      }
    }
  }
  if (sizing) {
    SuspendCellEditor();
    TXorDrawMethod method;
    method.Owner = this;
    method.Draw = [this](TkxCusRichValue* d, Integer, Integer px, Integer py) {
      DrawSizingLine(d, px, py);
    };
    doc->AssignXorDraw(method);
    doc->CaptureMouseTable(this, ClientPosX, ClientPosY);
  }
  return false;
}

bool TInForm::MouseUp(TkxCustomValue* document, Integer button, Integer shift, Integer x,
                      Integer y, Integer) {
  auto* doc = dynamic_cast<TkxCusRichValue*>(document);
  SizingMode = 0;
  ColSelectHot = RowSelectHot = ColSelecting = RowSelecting = false;
  ColHotStart = RowHotStart = -2;
  if (IsEmpty() || UpdateCount >= 1 || !doc) return false;
  // Without an open editor a release over a cell's content goes to the cell's document. The
  // document's click handlers stay with the root document, which runs them after this.
  auto releaseInCell = [&](TInFormCell* cell) {
    if (cell && InContentBox(*this, cell, x, y))
      cell->MouseUp(button, shift, x + ClientPosX, y + ClientPosY);
  };
  if (button != kMbLeft) {
    // A right release on a cell outside the cell selection, with the caret-moving option, puts
    // the document's caret after the table.
    Integer row = -1, col = -1;
    TInFormCell* cell = InPlaceEditor ? nullptr : CellAtPoint(x, y, row, col);
    releaseInCell(cell);
    if (cell && button == kMbRight && (doc->GetOptions() & 0x8000) && !IsCellSelected(row, col) &&
        !IsInDocumentSelection() &&
        !(row == EditedRow && col == EditedCol && EditedCellHasSelection())) {
      const Integer index = GetItemIndex();
      if (index >= 0) doc->SetSelectionItemRange(index, 1, index, 1);
    }
    return false;
  }
  if (doc->IsXorDrawAssigned(this)) {
    doc->UnassignXorDraw(this);
    if (TkxCustomValue* root = RootOf(*this); root && TableEditorHooks().ShowSizeHint)
      TableEditorHooks().ShowSizeHint(root, AnsiString());
    const bool column = (Flags & ifSizingRow) != 0;
    const Integer pos = column ? x : y;
    if (pos != SizingStart && CanChange()) {
      const Integer size = pos + SizingOffset - SizingBase;
      const Integer sized = SizingBoundary - 1;
      Integer top = 0, rowCount = 0, colCount = 0, left = 0;
      const bool range = GetSelectedRange(true, top, rowCount, colCount, left);
      // The dragged boundary and every other column (row) of the selected range: one step.
      BeginUndoGroup();
      try {
        if (column) {
          SetColWidth(sized, size);
          if (range)
            for (Integer c = left; c < left + colCount; ++c)
              if (c != sized) SetColWidth(c, size);
        } else {
          SetRowHeight(sized, size);
          if (range)
            for (Integer r = top; r < top + rowCount; ++r)
              if (r != sized) SetRowHeight(r, size);
        }
      } catch (...) {
        EndUndoGroup();
        throw;
      }
      EndUndoGroup();
    }
    doc->ReleaseMouseTable(this);
    ResumeCellEditor();
    return false;
  }
  if (CellSelectionActive && !InPlaceEditor) {
    // The anchor cell ends its own mouse selection, wherever the release lies.
    Integer cc = 0, cr = 0;
    if (SelAnchorRow >= 0 && SelAnchorCol >= 0)
      if (TInFormCell* anchor = Rows->GetCoveringCell(SelAnchorRow, SelAnchorCol, cc, cr)) {
        anchor->MouseUp(button, shift, x + ClientPosX, y + ClientPosY);
        // A nested document active inside the anchor and shown selected is shown anew.
        if (auto* sub = dynamic_cast<TkxCusRichValue*>(anchor->GetActiveSubValue());
            sub && sub != anchor && (sub->State & kxcsSelected))
          if (auto* rootDoc = dynamic_cast<TkxCusRichValue*>(RootOf(*this)))
            rootDoc->RefreshInplaceEditing(sub);
      }
  } else if (!InPlaceEditor) {
    Integer row = -1, col = -1;
    releaseInCell(CellAtPoint(x, y, row, col));
  }
  doc->ReleaseMouseTable(this);
  CellSelectionActive = 0;
  return false;
}

void TInForm::DrawSizingLine(TkxCusRichValue* document, Integer x, Integer y) {
  if (!document) return;
  TCanvas* canvas = document->GetCanvas();
  if (!canvas) return;
  const bool column = (Flags & ifSizingRow) != 0;
  canvas->Pen()->SetMode(pmNot);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Brush()->SetStyle(bsClear);
  if (column) {
    x = std::max(x, ClientPosX + SizingBase);
    DrawDottedVLine(*canvas, x, 0, document->GetClientHeight());
  } else {
    y = std::max(y, ClientPosY + SizingBase);
    DrawDottedHLine(*canvas, 0, document->GetClientWidth(), y);
  }
  canvas->Pen()->SetMode(pmCopy);
}

// Sizing ---------------------------------------------------------------------------------------

void TInForm::SetColWidth(Integer col, Integer width) {
  const TInFormFormatDoing& st = *LayoutState;
  const Integer C = ColCount(), R = RowCount();
  if (col < 0 || col >= C || col >= Integer(st.ColWidths.size())) return;
  const Integer paraMin = GetParaMinWidth();
  const Integer pad = cellPadding_;
  const bool last = col == C - 1;
  BeginUndoGroup();
  try {
    bool hasSingle = false;
    for (Integer r = 0; r < R; ++r)
      if (TInFormCell* cell = GetCell(r, col); cell && cell->ColSpan == 1) hasSingle = true;
    if (!Rows->IsPercentCol(col)) {
      const Integer w = last ? width - 2 * pad - (BorderWidth + BorderHSpacing + CellBorderWidth + 1) / 2
                             : width - 2 * pad - CellBorderWidth - CellHSpacing / 2;
      for (Integer r = 0; r < R; ++r) {
        Integer cc = 0, cr = 0;
        TInFormCell* cell = Rows->GetCoveringCell(r, col, cc, cr);
        if (!cell || cr != r) continue;
        if (cc == col && cell->ColSpan == 1) {
          ChangeCellInnerWidth(r, col, std::max(w, 1));
        } else if (cc < col && cc + cell->ColSpan - 1 == col) {
          ChangeCellInnerWidth(r, cc, hasSingle ? 0
                                                : std::max(1, cell->Width + width -
                                                                  st.ColWidths[size_t(col)] - 2 * pad));
        }
      }
    } else {
      const Integer w = last ? width - (BorderWidth + BorderHSpacing + CellBorderWidth) / 2
                             : width - (CellBorderWidth + CellHSpacing / 2);
      const Integer overhead = (C - 1) * CellHSpacing + 2 * (BorderWidth + BorderHSpacing) +
                               2 * C * (CellBorderWidth + pad);
      const Integer room = std::max(1, st.TableWidth - overhead);
      auto percent = [&](Integer pixels) {
        const Integer p = pixels * -100 / room;
        return p < 0 ? p : -1;
      };
      for (Integer r = 0; r < R; ++r) {
        Integer cc = 0, cr = 0;
        TInFormCell* cell = Rows->GetCoveringCell(r, col, cc, cr);
        if (!cell || cr != r) continue;
        if (cc == col && cell->ColSpan == 1)
          ChangeCellInnerWidth(r, col, percent(w));
        else if (cc < col && cc + cell->ColSpan - 1 == col)
          ChangeCellInnerWidth(r, cc, hasSingle ? 0 : percent(st.ColLefts[size_t(col)] + width - cell->Left));
      }
    }
    ReformatAfterResize(paraMin);
    // After a dragged column every column has a pixel width: each cell keeps its laid-out width,
    // recorded in the same step so that undo gives every width back.
    for (Integer r = 0; r < RowCount(); ++r)
      for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c)
        if (TInFormCell* cell = GetCell(r, c))
          ChangeCellInnerWidth(r, c, cell->Width - 2 * (cell->ColSpan - 1));
  } catch (...) {
    EndUndoGroup();
    throw;
  }
  EndUndoGroup();
  NotifyDocumentChanged(true);
}

void TInForm::SetRowHeight(Integer row, Integer height) {
  const TInFormFormatDoing& st = *LayoutState;
  const Integer R = RowCount(), C = ColCount();
  if (row < 0 || row >= R || row >= Integer(st.RowTops.size())) return;
  const Integer paraMin = GetParaMinWidth();
  const Integer pad = cellPadding_;
  const Integer h = row == R - 1
                        ? height - 2 * pad - (BorderWidth + BorderVSpacing + CellBorderWidth + 1) / 2
                        : height - 2 * pad - (CellVSpacing / 2 + CellBorderWidth);
  BeginUndoGroup();
  try {
    bool hasSingle = false;
    for (Integer c = 0; c < C; ++c)
      if (TInFormCell* cell = GetCell(row, c); cell && cell->RowSpan == 1) hasSingle = true;
    for (Integer c = 0; c < C; ++c) {
      Integer cc = 0, cr = 0;
      TInFormCell* cell = Rows->GetCoveringCell(row, c, cc, cr);
      if (!cell || cc != c) continue;
      if (cr == row && cell->RowSpan == 1)
        ChangeCellInnerHeight(row, c, std::max(h, 0));
      else if (cr < row && cr + cell->RowSpan - 1 == row)
        ChangeCellInnerHeight(cr, c, hasSingle ? 0 : std::max(0, h + st.RowTops[size_t(row)] - cell->Top));
    }
    ReformatAfterResize(paraMin);
  } catch (...) {
    EndUndoGroup();
    throw;
  }
  EndUndoGroup();
  NotifyDocumentChanged(true);
}

}  // namespace kx
