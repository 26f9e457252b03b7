/*
 * Shows a workbook in a window and turns keys, mouse, scroll bars and clipboard into changes of
 * its active sheet. The control passes platform events to the book, which picks the active sheet,
 * splits the client area between sheet and tab strip and handles the shortcuts. The sheet keeps
 * one set of state bits for editing, extending and resizing, and these decide what the next event
 * means. Changes mostly mark the sheet's view as stale, and it is laid out again when next used.
 * While the hub is locked, windows are not repainted.
 */
#include "workbook/view/BookControl.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "workbook/EditHistory.h"
#include "workbook/NumberFormats.h"

namespace kx {

namespace {

// WM_TIMER ticks with this id drive the scrolling during a drag; the control hands ticks with
// another id to its inherited handler.
constexpr WPARAM kBookTimer = 1;

// Selections need Left <= Right and Top <= Bottom, while a drag or a Shift key may run in either
// direction. Corners (5, 2) and (3, 7) give columns 3 to 5 and rows 2 to 7, both ends included.
TRect Normalised(TPoint a, TPoint b) {
  return Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

// A history group for the lifetime of one sheet command.
class THistoryGroup {
 public:
  explicit THistoryGroup(TKxCustomBook* book) : history_(book->History()) {
    // The book may have no history, and BeginGroup may refuse. The flag keeps the answer, so the
    // destructor ends only a group that was really begun here.
    open_ = history_ && history_->BeginGroup(std::string());
  }
  ~THistoryGroup() {
    if (open_) history_->EndGroup();
  }

 private:
  IEditHistory* history_;
  bool open_ = false;
};

}  // namespace

// --- TKxYMC --------------------------------------------------------------------------------------

TKxYMC::TKxYMC(TKxViewBook* book) : book_(book), painter_(std::make_unique<Tmzh>()) {}

void TKxYMC::SetFirstVisible(Integer index) {
  if (index == firstVisible_) return;
  firstVisible_ = index;
  Relayout();
  Invalidate();
}

// Scrolls the strip by whole tabs until the active one fits. An active tab before the first
// visible one becomes the first at once. One beyond the right end is reached tab by tab, because
// each SetFirstVisible lays the strip out again and so changes the Right values the loop tests.
// The loop stops when the active tab is itself the first, so a tab wider than the strip is shown
// cut off. With the horizontal scroll bar visible only half the width counts.
void TKxYMC::MakeActiveVisible() {
  const Integer active = book_->ActivePageIndex();
  if (active < firstVisible_) SetFirstVisible(active);
  TKxBookControl* control = book_->Control();
  Integer width = control ? control->GetClientRect().Right : 0;
  if (control && control->ScrollBarVisible(SB_HORZ)) width /= 2;
  while (firstVisible_ < active && active < Integer(tabs_.size()) && tabs_[size_t(active)].Right > width)
    SetFirstVisible(firstVisible_ + 1);
}

// Lays the tabs out only when the bounds differ from those of the last layout, which are
// remembered here rather than in SetBounds.
void TKxYMC::BoundsChanged() {
  if (bounds_ == lastLayout_) return;
  lastLayout_ = bounds_;
  Relayout();
}

void TKxYMC::ShownChanged() {
  // The horizontal scroll bar starts after the bar when it shows; the platform's bars span the
  // window, so nothing moves here.
}

void TKxYMC::SetTabSelected(Integer index, bool value) {
  if (index < 0 || index >= Integer(tabs_.size())) return;
  tabs_[size_t(index)].Selected = value;
  Invalidate();
}

void TKxYMC::SetBounds(const TRect& bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  BoundsChanged();
  Invalidate();
}

// The book is laid out after the flag has changed, since Layout reads it to decide whether the
// bottom strip belongs to the tabs or to the sheet.
void TKxYMC::SetShown(bool shown) {
  if (shown == shown_) return;
  Invalidate();
  shown_ = shown;
  ShownChanged();
  book_->Layout();
}

// While the hub is locked nothing is repainted, and a control without a window handle has nothing
// to repaint.
void TKxYMC::Invalidate() {
  TKxBookControl* control = book_->Control();
  if (!control || book_->Hub().IsLocked() || !control->HandleAllocated()) return;
  control->Invalidate();
}

// --- TKxViewSheet --------------------------------------------------------------------------------

TKxViewSheet::TKxViewSheet(TKxViewBook* book)
    : TKxBook(book), view_(std::make_unique<TPAGEv>(this)), viewBook_(book) {}

TKxViewSheet::~TKxViewSheet() {
  // The editors go before the sheet's other members, whatever the order of their declaration,
  // since an open editor's handlers point back at this sheet.
  editor_.reset();
  closedEditor_.reset();
}

// Layout is done on demand: changes only mark the view as stale, and several in a row cost one
// layout. Code that reads the first column or row, the header sizes or a hit test must get the
// view from here, or it may work with positions from before the last change.
TPAGEv& TKxViewSheet::LaidOutView() {
  if (!view_->Valid()) view_->Relayout();
  return *view_;
}

// The layout depends on the sheet's size, so new bounds make it stale. The same bounds return
// early, which lets the book's Layout call this freely.
void TKxViewSheet::SetBounds(const TRect& bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  view_->Invalidated();
  Invalidate();
}

void TKxViewSheet::InvalidateRect(const TRect&) {
  // The platform repaints a window as a whole; any part invalidates the sheet.
  Invalidate();
}

void TKxViewSheet::Invalidate() {
  TKxBookControl* control = viewBook_->Control();
  if (!Shown() || !control || viewBook_->Hub().IsLocked() || !control->HandleAllocated()) return;
  control->Invalidate();
}

void TKxViewSheet::RefreshView() {
  view_->Invalidated();
  Invalidate();
}

void TKxViewSheet::ViewCellChanged(Integer, Integer) { RefreshView(); }

void TKxViewSheet::ViewSelectionChanged() {
  // A valid layout needs only its selection renewed. A stale one is laid out again by the repaint,
  // which reads the selection anyway.
  if (view_->Valid())
    view_->UpdateSelection();
  else
    Invalidate();
}

void TKxViewSheet::ViewHeaderChanged(Byte, Integer) { RefreshView(); }

void TKxViewSheet::UpdateScrollBars() {
  TKxBookControl* control = viewBook_->Control();
  if (!control || !Shown()) return;
  const TDataSave& st = Storage();
  // Sets one bar in units of columns or rows, not pixels. The range runs a page past the used
  // part, so the user can scroll beyond the data, and a page past the current position, so the
  // thumb has a place there. With rows 0 to 9 visible and 30 used, the page is 10 and the maximum
  // is 40; with 30 used and row 100 first, it is 110. It does not fall below 15.
  auto set = [&](Integer bar, Integer first, Integer last, Integer used) {
    const Integer page = std::max(1, last - first + 1);
    TScrollInfo info;
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = std::max({15, used + page, first + page});
    info.nPage = Cardinal(page);
    info.nPos = first;
    control->SetScrollInfo(bar, info, true);
  };
  set(SB_HORZ, view_->FirstCol(), view_->LastVisibleCol(), st.UsedColumns());
  set(SB_VERT, view_->FirstRow(), view_->LastVisibleRow(), st.UsedRows());
}

// Works out the new first column (kind 0) or row (kind 1) for a scroll bar code. The position is
// read only for the thumb codes and is always written back, except for codes that return early.
// With apply false the view stays where it is, and only the result and the bar's range are
// updated.
void TKxViewSheet::Scroll(Byte kind, Integer code, bool apply, Integer& position) {
  if (code == SB_ENDSCROLL) return;
  TPAGEv& view = LaidOutView();
  const TKxHeader& header = Storage().Header(kind);
  const Integer first = kind == 0 ? view.FirstCol() : view.FirstRow();
  const Integer pixels = kind == 0 ? ClientRect().Right - view.RowHeaderWidth()
                                   : ClientRect().Bottom - view.ColHeaderHeight();
  Integer result = first;
  switch (code) {
    case SB_LINEUP: result = first > 0 ? header.NextVisible(first, false) : 0; break;
    case SB_LINEDOWN: result = header.NextVisible(first, true); break;
    case SB_PAGEUP: result = first + header.CountForPixels(first - 1, pixels, false); break;
    // Moves on by at least one, so that a single row or column larger than the window cannot hold
    // the scrolling up.
    case SB_PAGEDOWN: result = first + std::max(1, header.CountForPixels(first, pixels, true)); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: result = position; break;
    default: return;
  }
  result = std::max(0, result);
  if (TKxBookControl* control = viewBook_->Control()) {
    TScrollInfo info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    const Integer bar = kind == 0 ? SB_HORZ : SB_VERT;
    // Widens the bar's range before the move when the target needs it: with a page of 10 and a
    // target of 40 the maximum must be at least 50. It is never narrowed here; UpdateScrollBars
    // sets the exact range. The lower end keeps the value just read, as SIF_RANGE writes both
    // ends.
    if (control->GetScrollInfo(bar, info) && info.nMax < std::max(15, result + Integer(info.nPage))) {
      info.fMask = SIF_RANGE;
      info.nMax = std::max(15, result + Integer(info.nPage));
      control->SetScrollInfo(bar, info, true);
    }
  }
  position = result;
  if (!apply) return;
  if (kind == 0)
    view.ScrollToCol(result);
  else
    view.ScrollToRow(result);
  // The view decides where it really starts, so the caller gets its answer and not the requested
  // index.
  position = kind == 0 ? view.FirstCol() : view.FirstRow();
}

bool TKxViewSheet::MouseWheel(TShiftState, Integer delta, TPoint) {
  TPAGEv& view = LaidOutView();
  const TKxHeader& rows = Storage().Header(1);
  // The wheel's delta is taken as a distance in pixels: 120 scrolls by as many rows as
  // CountForPixels finds in 120 pixels. A negative delta goes down the sheet.
  Integer count = rows.CountForPixels(view.FirstRow(), std::abs(delta), delta < 0);
  count = std::abs(count);
  // Rows taller than the delta would give a count of 0 and a dead wheel, so one row is the least
  // step. Only upward at row 0 does the count stay 0, since there is nowhere to go.
  if (count == 0 && !(delta > 0 && view.FirstRow() == 0)) count = 1;
  if (count > 0) view.ScrollToRow(view.FirstRow() + (delta < 0 ? count : -count));
  UpdateScrollBars();
  return true;
}

// Scrolls as little as needed to show the whole cell. A cell before the first column or row
// becomes the first one; a cell beyond the far edge becomes the last one that fits.
void TKxViewSheet::ScrollIntoView(TPoint cell) {
  TPAGEv& view = LaidOutView();
  if (cell.X < view.FirstCol()) view.ScrollToCol(cell.X);
  if (cell.Y < view.FirstRow()) view.ScrollToRow(cell.Y);
  // Beyond the last wholly visible column or row: make it the last one.
  const Integer hw = view.RowHeaderWidth(), hh = view.ColHeaderHeight();
  const TDataSave& st = Storage();
  // Measuring to cell.X + 1 takes in the cell's own width. The second condition covers a cell
  // wider than the window: once it is the first column, more scrolling could not show more of it.
  // Rows follow the same rule.
  const bool colOut = hw + st.Header(0).Distance(view.FirstCol(), cell.X + 1) > ClientRect().Right &&
                      cell.X > view.FirstCol();
  const bool rowOut = hh + st.Header(1).Distance(view.FirstRow(), cell.Y + 1) > ClientRect().Bottom &&
                      cell.Y > view.FirstRow();
  if (colOut || rowOut) {
    // IndexReach walks back from the cell over the pixels left beside the headers and so finds the
    // first index from which the cell still fits. An axis that needs no change keeps its present
    // start.
    const Integer firstCol = colOut ? st.Header(0).IndexReach(cell.X, ClientRect().Right - hw, false)
                                    : view.FirstCol();
    const Integer firstRow = rowOut ? st.Header(1).IndexReach(cell.Y, ClientRect().Bottom - hh, false)
                                    : view.FirstRow();
    view.ScrollTo(firstCol, firstRow);
  }
}

// Opens the editor over the active cell with the cell's present text. A read-only cell or a
// refusal from an EditStarting listener returns false before anything has changed, which TypeText
// relies on.
bool TKxViewSheet::BeginEdit() {
  TDataSave& st = Storage();
  const Integer col = st.ActiveCol(), row = st.ActiveRow();
  if (IsCellReadOnly(col, row)) return false;
  bool allow = true;
  Book()->Hub().EditStarting(this, col, allow, row);
  if (!allow) return false;
  TPAGEv& view = LaidOutView();
  if (col < view.FirstCol() || row < view.FirstRow())
    view.ScrollTo(std::min(col, view.FirstCol()), std::min(row, view.FirstRow()));
  // The cell is remembered because the active cell may be another one by the time EndEdit stores
  // the text.
  editCell_ = Point(col, row);
  // The rectangle an editor takes: the cell's (or its merged range's), inside its borders and
  // never over the header strips.
  TRect r;
  st.CellRect(view.FirstCol(), view.FirstRow(), col, row, true, r);
  const Integer hw = view.RowHeaderWidth(), hh = view.ColHeaderHeight();
  editorRect_ = Rect(std::max(hw, r.Left + hw + 2), std::max(hh, r.Top + hh + 2), r.Right + hw - 2,
                     r.Bottom + hh - 2);
  state_ |= ksEditing;
  view.UpdateSelection();
  ShowEditor(GetCellObject(col, row)->GetText(), false);
  return true;
}

// Creates a new editor with the given text and replaces one that is open, as happens when typing
// starts an edit. With typed set, EndEdit stores the text even if the user changes nothing more,
// since it already differs from the cell's.
void TKxViewSheet::ShowEditor(const std::string& text, bool typed) {
  TKxBookControl* control = viewBook_->Control();
  if (!control) return;
  // An editor closed earlier is freed only now, when the handler that closed it is no longer
  // running.
  closedEditor_.reset();
  editor_ = std::make_unique<TEdit>(nullptr);
  editor_->SetParent(control);
  // The editor is a child of the control, so its rectangle, kept relative to the sheet, is shifted
  // by the sheet's origin. A cell narrower than the insets would give a negative size, which is
  // cut to 0.
  editor_->SetBounds(bounds_.Left + editorRect_.Left, bounds_.Top + editorRect_.Top,
                     std::max(0, editorRect_.Right - editorRect_.Left),
                     std::max(0, editorRect_.Bottom - editorRect_.Top));
  editor_->SetText(text);
  editor_->SetSelStart(Integer(editor_->GetText().size()));
  // Clears the flag after the text is set, so that only the user's own changes count as modified
  // in EndEdit.
  editor_->SetModified(false);
  typedEdit_ = typed;
  // Return and Escape are set to 0 here, which marks them as used up, before the edit is ended or
  // cancelled.
  editor_->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_RETURN) {
      key = 0;
      EndEdit();
    } else if (key == VK_ESCAPE) {
      key = 0;
      CancelEdit();
    }
  };
  // Leaving the editor stores the edit, like Return. The state is tested because CancelEdit and
  // EndEdit clear it before they close the editor, and that exit must not store anything.
  editor_->OnExit = [this](TObject*) {
    if (state_ & ksEditing) EndEdit();
  };
  if (control->Focused()) editor_->SetFocus();
}

// Often runs from inside one of the editor's own handlers, so the editor is hidden and parked in
// closedEditor_ rather than destroyed under its own call. ShowEditor or the destructor frees it
// later. Focus returns to the control, so the keys reach the sheet again.
void TKxViewSheet::CloseEditor() {
  if (!editor_) return;
  // The handlers are taken off first: hiding the editor and moving the focus would otherwise call
  // back into the sheet.
  editor_->OnExit = nullptr;
  editor_->OnKeyDown = nullptr;
  editor_->SetVisible(false);
  closedEditor_ = std::move(editor_);
  TKxBookControl* control = viewBook_->Control();
  if (control && control->CanFocus()) control->SetFocus();
}

// The editing bit must go before the editor closes, or the exit handler would take the closing for
// a normal end and store the text.
void TKxViewSheet::CancelEdit() {
  state_ &= Byte(~ksEditing);
  CloseEditor();
  RefreshView();
}

// Closes the edit, stores the text if there is something to store, recalculates and repaints, and
// tells the hub last, so its listeners see the finished cell. Without a control it does nothing.
void TKxViewSheet::EndEdit() {
  TKxBookControl* control = viewBook_->Control();
  if (!control) return;
  state_ = 0;
  // The editor's text goes to the cell when it was typed or changed.
  const bool store = editor_ && (typedEdit_ || editor_->GetModified());
  // The text must be read before CloseEditor, which moves the editor away and leaves editor_ null.
  const std::string text = editor_ ? editor_->GetText() : std::string();
  CloseEditor();
  // Marks the time in which the sheet itself writes the cell. It is reset on the error path too,
  // or one failed SetText would leave the mark standing.
  applying_ = true;
  try {
    auto cell = GetCellObject(editCell_.X, editCell_.Y);
    if (store) cell->SetText(text);
  } catch (...) {
    applying_ = false;
    throw;
  }
  applying_ = false;
  Book()->Recalculate();
  RefreshView();
  Book()->Hub().EditEnded(this);
}

// --- keyboard --------------------------------------------------------------------------------------

void TKxViewSheet::KeyDown(Word& key, TShiftState shift) {
  // Keys work on two points: cursor_, the end that moves, and anchor_, the end that stays while
  // extending. The key first moves the cursor, and after the switch the selection is built from
  // one or both points. F2 leaves before this, as does Ctrl pressed alone, so that holding Ctrl
  // keeps the selection.
  TDataSave& st = Storage();
  if ((shift & ssAlt) && st.SelectionKind() == 1) return;
  if (key == VK_F2 && !(shift & (ssShift | ssCtrl))) {
    BeginEdit();
    return;
  }
  if (key == VK_TAB) {
    // Tab is handled as an arrow key. Shift only chooses the direction, so it is dropped along
    // with the extending bit; otherwise Shift+Tab would widen the selection to the left.
    state_ &= Byte(~ksExtending);
    key = (shift & ssShift) ? VK_LEFT : VK_RIGHT;
    shift = 0;
  }
  const TRect sel = st.GetSelection();
  if (!(shift & ssShift)) cursor_ = Point(sel.Left, sel.Top);
  if (key == VK_CONTROL) return;
  LaidOutView();
  // In selection kind 0 the active cell is the starting point instead of the top left corner.
  if (st.SelectionKind() == 0) cursor_ = Point(st.ActiveCol(), st.ActiveRow());
  // Starts an extension once and keeps its points for the following keys. A selection of columns 1
  // to 2 and rows 1 to 3 gets anchor (1, 1) and cursor (2, 3); with no merged or hidden cells,
  // Shift+Right then moves the cursor to column 3 and selects columns 1 to 3.
  if (key == VK_SHIFT || ((shift & ssShift) && !(state_ & ksExtending))) {
    anchor_ = Point(sel.Left, sel.Top);
    cursor_ = Point(sel.Right, sel.Bottom);
    state_ |= ksExtending;
  }
  ScrollIntoView(cursor_);
  const TKxHeader& cols = st.Header(0);
  const TKxHeader& rows = st.Header(1);
  const bool ctrl = shift & ssCtrl;
  switch (key) {
    case VK_RETURN: cursor_.Y = rows.NextVisible(cursor_.Y, true); break;
    case VK_PRIOR:
    case VK_NEXT: PageBy(key == VK_NEXT); break;
    case VK_END:
      if (ctrl) {
        // The last used cell itself.
        cursor_ = Point(std::max(0, st.UsedColCount() - 1), std::max(0, st.UsedRowCount() - 1));
      }
      break;
    case VK_HOME:
      // A first column of size 0 is hidden, so Home goes to the next visible one. Ctrl applies the
      // same rule to the rows.
      cursor_.X = cols.GetSize(0) > 0 ? 0 : cols.NextVisible(0, true);
      if (ctrl) cursor_.Y = rows.GetSize(0) > 0 ? 0 : rows.NextVisible(0, true);
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: MoveByArrow(key, (state_ & ksExtending) != 0); break;
    case VK_INSERT:
      if (shift & ssShift)
        Paste(st.GetSelection());
      else if (ctrl)
        Copy(st.GetSelection(), false);
      break;
    case VK_DELETE:
      if (shift & ssShift)
        Copy(st.GetSelection(), true);
      else
        ClearCells(st.GetSelection(), ctrl);
      break;
    default: break;
  }
  ScrollIntoView(cursor_);
  if ((state_ & ksExtending) || key == VK_SHIFT)
    st.SetSelection(Normalised(cursor_, anchor_));
  else
    st.SetSelection(Rect(cursor_.X, cursor_.Y, cursor_.X, cursor_.Y));
  Integer pos = View().FirstCol();
  // With apply false this scrolls nothing; it only makes sure that each bar's range reaches the
  // present position.
  Scroll(0, SB_THUMBPOSITION, false, pos);
  pos = View().FirstRow();
  Scroll(1, SB_THUMBPOSITION, false, pos);
  UpdateScrollBars();
}

// Moves the cursor one visible step, either as a plain move or as the moving end of an extension.
void TKxViewSheet::MoveByArrow(Word key, bool extending) {
  TDataSave& st = Storage();
  const TRect sel = st.GetSelection();
  // A plain move starts from the edge of the whole selection, an extension from the cursor. With
  // columns 2 to 4 selected, Right goes to 5 and Left to 1 when those are visible, so a selected
  // merged range is left in one step.
  const TRect ref = extending ? Rect(cursor_.X, cursor_.Y, cursor_.X, cursor_.Y) : sel;
  const TKxHeader& cols = st.Header(0);
  const TKxHeader& rows = st.Header(1);
  const TPoint old = cursor_;
  switch (key) {
    case VK_LEFT:
      if (ref.Left > 0) cursor_.X = cols.NextVisible(ref.Left, false);
      break;
    case VK_RIGHT: cursor_.X = cols.NextVisible(ref.Right, true); break;
    case VK_UP:
      if (ref.Top > 0) cursor_.Y = rows.NextVisible(ref.Top, false);
      break;
    default: cursor_.Y = rows.NextVisible(ref.Bottom, true); break;
  }
  // A plain move ends at the selection's first row or column in the other direction, wherever the
  // cursor stood before.
  if (!extending) {
    if (key == VK_LEFT || key == VK_RIGHT) cursor_.Y = sel.Top;
    if (key == VK_UP || key == VK_DOWN) cursor_.X = sel.Left;
    return;
  }
  // While extending the cursor steps over merged ranges: when widening the new selection over
  // the ranges it cuts moves its moving edge past the cursor, the cursor goes to that edge.
  TRect widened;
  // Example: the anchor is in column 1 and a merged range covers columns 2 to 4. Shift+Right
  // brings the cursor to 2, the widened selection ends at 4, so the cursor jumps to 4 and the next
  // press goes on to 5. The comparison with the anchor limits this to moves away from it; when the
  // selection shrinks, the widened edge is not the moving one.
  st.ExpandToMerged(Normalised(cursor_, anchor_), widened);
  switch (key) {
    case VK_RIGHT:
      if (cursor_.X >= anchor_.X && widened.Right > cursor_.X && old.X != widened.Right) cursor_.X = widened.Right;
      break;
    case VK_LEFT:
      if (cursor_.X <= anchor_.X && widened.Left < cursor_.X && old.X != widened.Left) cursor_.X = widened.Left;
      break;
    case VK_DOWN:
      if (cursor_.Y >= anchor_.Y && widened.Bottom > cursor_.Y && old.Y != widened.Bottom) cursor_.Y = widened.Bottom;
      break;
    default:
      if (cursor_.Y <= anchor_.Y && widened.Top < cursor_.Y && old.Y != widened.Top) cursor_.Y = widened.Top;
      break;
  }
}

// Scrolls a page and keeps the cursor at about the same height in the window: its pixel distance
// from the first row is taken before the scroll and walked down again from the new first row. A
// distance of 0 puts it on that first row.
void TKxViewSheet::PageBy(bool down) {
  TPAGEv& view = LaidOutView();
  const Integer distance = Storage().Header(1).Distance(view.FirstRow(), cursor_.Y);
  Integer pos = view.FirstRow();
  Scroll(1, down ? SB_PAGEDOWN : SB_PAGEUP, true, pos);
  cursor_.Y = std::max(0, Storage().Header(1).IndexReach(view.FirstRow(), distance + 1, true));
  if (distance == 0) cursor_.Y = view.FirstRow();
}

void TKxViewSheet::KeyPress(char& key) {
  // The cast matters where char is signed: bytes above 127 would be negative and be taken for
  // control characters. Space and control characters do not open an edit.
  if (static_cast<unsigned char>(key) > ' ') TypeText(std::string(1, key));
}

void TKxViewSheet::TypeText(const std::string& text) {
  if (text.empty() || (state_ & ksEditing)) return;
  // The typed text starts the cell's new text.
  if (BeginEdit()) ShowEditor(text, true);
}

void TKxViewSheet::KeyUp(Word& key, TShiftState) {
  // Letting Shift go ends the extension, so the next Shift press takes a new anchor from the
  // selection of that moment.
  if (key == VK_SHIFT) state_ &= Byte(~ksExtending);
}

void TKxViewSheet::FocusChanged(bool) {
  // Opening the editor takes the focus from the control, so an edit must survive this call. A drag
  // or resize does not, and its timer stops with it.
  if (!(state_ & ksEditing)) state_ = 0;
  viewBook_->Control()->SetTimerEnabled(false);
}

// --- mouse ---------------------------------------------------------------------------------------

TPoint TKxViewSheet::CellAt(TPoint p) const {
  const THitInfo hit = view_->HitTest(p);
  // A hit outside the cells may carry a negative index; it counts as the first column or row, so a
  // drag over the headers still selects a valid cell.
  return Point(std::max(0, hit.Col), std::max(0, hit.Row));
}

// The first taker wins: the control's popup handler, then a popup menu assigned to the control,
// then the book's event for a cell or for the headers. ContextHandled records only the handler's
// answer.
void TKxViewSheet::RequestContextMenu(TPoint p, const THitInfo& hit) {
  TKxBookControl* control = viewBook_->Control();
  bool handled = false;
  if (control && control->OnContextPopup) control->OnContextPopup(control, p, handled);
  viewBook_->ContextHandled = handled;
  if (handled || (control && control->PopupMenu)) return;
  if (hit.Flags & htCell) {
    if (viewBook_->OnCellContextMenu) viewBook_->OnCellContextMenu(this, Point(hit.Col, hit.Row), p);
  } else if (viewBook_->OnHeaderContextMenu) {
    viewBook_->OnHeaderContextMenu(this, p);
  }
}

void TKxViewSheet::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // The press position, in sheet coordinates, is kept for the resize in MouseMove and for
  // DblClick, which gets no position of its own.
  mouseDown_ = lastMouse_ = Point(x, y);
  if (state_ & ksEditing) {
    // A click elsewhere ends the edit; the press of the double click that opened it does not.
    if (!(shift & ssDouble)) EndEdit();
    return;
  }
  TPAGEv& view = LaidOutView();
  const THitInfo hit = view.HitTest(Point(x, y));
  TDataSave& st = Storage();
  if ((hit.Flags & htBorder) && button == mbLeft) {
    resizeKind_ = (hit.Flags & htColHeader) ? 0 : 1;
    resizeIndex_ = resizeKind_ == 0 ? hit.Col : hit.Row;
    // The state is replaced, not added to, so a resize cannot run together with an extension. The
    // size at the press is kept because MouseMove measures from there, not from the last move.
    state_ = Byte(ksResizing | (resizeKind_ == 0 ? ksColBorder : ksRowBorder));
    resizeStartSize_ = st.Header(resizeKind_).GetSize(resizeIndex_);
    return;
  }
  const bool inCells = (hit.Flags & htCell) != 0;
  if (button == mbRight) {
    const TRect sel = st.GetSelection();
    const bool inSelection = inCells && hit.Col >= sel.Left && hit.Col <= sel.Right &&
                             hit.Row >= sel.Top && hit.Row <= sel.Bottom;
    // A right click inside the selection keeps it, so a menu command can act on all of it; a click
    // on a cell outside selects that cell first.
    if (inCells && !inSelection) st.SetSelection(Rect(hit.Col, hit.Row, hit.Col, hit.Row));
    RequestContextMenu(Point(x, y), hit);
    return;
  }
  if (button == mbLeft && inCells) {
    // Shift extends from the active cell; a plain click makes the clicked cell the new anchor.
    // Either way the extending bit lets MouseMove carry on from dragAnchor_.
    if (shift & ssShift) {
      dragAnchor_ = Point(st.ActiveCol(), st.ActiveRow());
      st.SetSelection(Normalised(dragAnchor_, Point(hit.Col, hit.Row)));
    } else {
      dragAnchor_ = Point(hit.Col, hit.Row);
      st.SetSelection(Rect(hit.Col, hit.Row, hit.Col, hit.Row));
    }
    cursor_ = Point(hit.Col, hit.Row);
    state_ |= ksExtending;
  }
}

void TKxViewSheet::MouseMove(TShiftState shift, Integer x, Integer y) {
  lastMouse_ = Point(x, y);
  TPAGEv& view = LaidOutView();
  TKxBookControl* control = viewBook_->Control();
  const bool button = (shift & (ssLeft | ssRight | ssMiddle)) != 0;
  if (button && (state_ & ksResizing) && (shift & ssLeft)) {
    const Integer pos = resizeKind_ == 0 ? x - mouseDown_.X : y - mouseDown_.Y;
    // The size is the start size plus the way moved plus 1: pressed at x = 100 on a column of 64
    // and dragged to 110, it becomes 75. The limits guard the conversion to a 16-bit Word, in
    // which 70000 would wrap to 4464 and a negative size would become a huge one.
    const Integer size = std::max(0, pos + Integer(resizeStartSize_) + 1);
    Storage().Header(resizeKind_).SetSize(resizeIndex_, Word(std::min(size, 0xFFFF)));
    return;
  }
  if (button && (state_ & ksExtending)) {
    const TRect client = ClientRect();
    const bool outside = x < view.RowHeaderWidth() || y < view.ColHeaderHeight() ||
                         x >= client.Right || y >= client.Bottom;
    if (outside) {
      // Scrolls at once and then lets the timer go on, since a mouse held still outside the cells
      // sends no more moves. Coming back inside stops the timer.
      AutoScrollTick();
      if (control) control->SetTimerEnabled(true);
    } else {
      if (control) control->SetTimerEnabled(false);
      Storage().SetSelection(Normalised(CellAt(Point(x, y)), dragAnchor_));
    }
    return;
  }
  if (!button && control) {
    const THitInfo hit = view.HitTest(Point(x, y));
    if (hit.Flags & htBorder) {
      resizeIndex_ = (hit.Flags & htColHeader) ? hit.Col : hit.Row;
      control->SetCursor((hit.Flags & htColHeader) ? crHSplit : crVSplit);
    } else {
      control->SetCursor(crDefault);
    }
  }
}

// One step of scrolling during a drag, called by the timer and by MouseMove. Both directions are
// tested, so a pointer beyond a corner scrolls diagonally. The position passed to Scroll is only a
// place for its result, as the line codes do not read it.
void TKxViewSheet::AutoScrollTick() {
  if (!(state_ & ksExtending)) return;
  TPAGEv& view = LaidOutView();
  const TRect client = ClientRect();
  const TPoint p = lastMouse_;
  Integer pos = 0;
  if (p.X < view.RowHeaderWidth()) Scroll(0, SB_LINEUP, true, pos);
  if (p.X >= client.Right) Scroll(0, SB_LINEDOWN, true, pos);
  if (p.Y < view.ColHeaderHeight()) Scroll(1, SB_LINEUP, true, pos);
  if (p.Y >= client.Bottom) Scroll(1, SB_LINEDOWN, true, pos);
  // The pointer has not moved but the cells under it have, so the hit test is repeated after
  // scrolling and the selection grows with each step.
  Storage().SetSelection(Normalised(CellAt(p), dragAnchor_));
  UpdateScrollBars();
}

void TKxViewSheet::MouseUp(TMouseButton, TShiftState, Integer, Integer) {
  state_ = 0;
  if (TKxBookControl* control = viewBook_->Control()) control->SetTimerEnabled(false);
}

void TKxViewSheet::DblClick() {
  const THitInfo hit = LaidOutView().HitTest(mouseDown_);
  // The exact comparison lets through a hit with the cell flag alone; one that also carries a
  // border flag opens no edit.
  if (hit.Flags == htCell) BeginEdit();
}

// --- commands ------------------------------------------------------------------------------------

std::string TKxViewSheet::CopyText(const TRect& rect) const {
  // Columns are parted by a tab and rows by CR LF, with none after the last row, so PasteText can
  // read it back. Two columns and two rows give: a, tab, b, CR LF, c, tab, d.
  std::string text;
  TCellRec rec;
  for (Integer row = rect.Top; row <= rect.Bottom; ++row) {
    if (row > rect.Top) text += "\r\n";
    for (Integer col = rect.Left; col <= rect.Right; ++col) {
      if (col > rect.Left) text += '\t';
      Storage().GetCell(col, row, rec);
      text += rec.Text;
    }
  }
  return text;
}

bool TKxViewSheet::Copy(const TRect& rect, bool cut) {
  std::string block;
  // Both forms are made before the clipboard is opened, so other programs are not kept waiting
  // while the cells are read. The plain text goes along for programs that do not know the block.
  const bool withBlock = viewBook_->CopyBlock(*this, rect, block);
  const std::string text = CopyText(rect);
  bool copied = false;
  try {
    TClipboard& clipboard = Clipboard();
    clipboard.Open();
    clipboard.Clear();
    clipboard.SetAsWideText(Utf8ToWide(text));
    if (withBlock) clipboard.SetAsHandle(TKxBookControl::CellBlockFormat(), block);
    clipboard.Close();
    // Success is judged by asking the clipboard for the text afterwards. A platform exception
    // counts as not copied, and a cut then leaves the cells alone.
    copied = clipboard.HasFormat(CF_UNICODETEXT);
  } catch (const Exception&) {
    copied = false;
  }
  // A cut clears the cells only once their copy is on the clipboard.
  if (cut && copied) {
    THistoryGroup group(Book());
    Clear(rect, false);
  }
  return copied;
}

TRect TKxViewSheet::PasteText(const TRect& rect, const std::string& text) {
  // Covers the cells written so far, starting with the top left one, and grows with each field;
  // Paste reports it as changed. Empty fields write nothing: pasting 1, tab, tab, 3 at column 2
  // sets columns 2 and 4, leaves 3 as it is and ends with Right = 4.
  TRect written = Rect(rect.Left, rect.Top, rect.Left, rect.Top);
  Integer col = rect.Left, row = rect.Top;
  size_t pos = 0;
  const size_t n = text.size();
  while (pos < n) {
    const char c = text[pos];
    if (c == '\t') {
      ++col;
      ++pos;
    } else if (c == '\r' || c == '\n') {
      // CR, CR LF and a lone LF end a row.
      pos += (c == '\r' && pos + 1 < n && text[pos + 1] == '\n') ? 2 : 1;
      // A line break at the very end closes the last row and does not open another.
      if (pos >= n) break;
      ++row;
      col = rect.Left;
    } else {
      size_t end = pos;
      while (end < n && text[end] != '\t' && text[end] != '\r' && text[end] != '\n') ++end;
      GetCellObject(col, row)->SetText(text.substr(pos, end - pos));
      written.Right = std::max(written.Right, col);
      written.Bottom = std::max(written.Bottom, row);
      pos = end;
    }
  }
  return written;
}

// Pastes in order of preference: the current cell block, the older block, then plain text. The
// history group makes it one undo step, and a listener may refuse it before anything begins.
void TKxViewSheet::Paste(const TRect& rect) {
  bool allow = true;
  Book()->Hub().EditStarting(this, rect.Left, allow, rect.Top);
  if (!allow) return;
  THistoryGroup group(Book());
  Book()->BeginUpdate();
  TRect written = Rect(rect.Left, rect.Top, rect.Left, rect.Top);
  // Must run on success and on failure alike, since it closes BeginUpdate; after an error the
  // cells known to be written are still reported.
  auto finish = [&]() {
    CellsChanged(written);
    Book()->EndUpdate();
    Book()->Update();
  };
  try {
    TClipboard& clipboard = Clipboard();
    const Word format = TKxBookControl::CellBlockFormat(), legacy = TKxBookControl::LegacyCellBlockFormat();
    bool pasted = false;
    if (clipboard.HasFormat(format))
      pasted = viewBook_->PasteBlock(*this, rect, clipboard.GetAsHandle(format), written);
    else if (clipboard.HasFormat(legacy))
      pasted = viewBook_->PasteBlock(*this, rect, clipboard.GetAsHandle(legacy), written, true);
    // A damaged block falls back to the text. One refused because of merged ranges counts as
    // pasted, so the text does not overwrite what the block was kept from.
    if (!pasted) {
      // Clipboard text ends in a zero character, which may come along with its contents and must
      // not become part of the last cell.
      std::string text = WideToUtf8(clipboard.GetAsWideText());
      while (!text.empty() && text.back() == '\0') text.pop_back();
      written = PasteText(rect, text);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// --- painting ------------------------------------------------------------------------------------

void TKxViewSheet::Paint(TCanvas& canvas) {
  TPAGEv& view = LaidOutView();
  TCanvasSelf& painter = viewBook_->CanvasPainter();
  const Integer saved = canvas.SaveDC();
  // The clip is set while coordinates still belong to the control; after the origin moves, point
  // (0, 0) is the sheet's own top left corner, as the layout expects. RestoreDC takes both back,
  // so the tab strip is drawn with its own coordinates.
  canvas.IntersectClipRect(bounds_.Left, bounds_.Top, bounds_.Right, bounds_.Bottom);
  canvas.OffsetWindowOrgEx(-bounds_.Left, -bounds_.Top);
  painter.Attach(&canvas);
  viewBook_->CellPainter().Paint(painter, view.Layout());
  painter.Detach();
  canvas.RestoreDC(saved);
}

// --- the cell block on the clipboard -------------------------------------------------------------
//
// The block: the source rectangle (four 32-bit integers), the count of merged ranges inside it
// and the ranges (16 bytes each), then for each column and each row of the rectangle a 32-bit
// length and a cell: number format (16-bit), horizontal and vertical alignment, word break and
// the further style byte, fill pattern, fill colours (16-bit each), the font name (32-bit length
// and characters), font colour (16-bit), style bits, character set and size, the four borders
// (style byte and 16-bit colour each), the style flags and the cell kind, then a Double for a
// number, a 16-bit length and the formula's text for a formula, or the text (32-bit length and
// characters) with the kind written as 0. Integers are little-endian. A face GBK cannot hold
// whole is written narrowed in its place (a "#" for each lost letter, as a reader that takes the
// field as GBK expects) and whole after the cell's value: the byte 'U', a 32-bit length and the
// face in UTF-8. A reader that reads each cell by its length never sees those bytes.

namespace {

// Collects the block as bytes, with integers written low byte first whatever the machine's order.
// The calls fix the format, so a change in WriteCell or CopyBlock needs the same change on the
// reading side.
class TBlockWriter {
 public:
  void U8(Byte v) { out.push_back(char(v)); }
  void U16(Word v) {
    U8(Byte(v));
    U8(Byte(v >> 8));
  }
  void I32(Integer v) {
    for (int i = 0; i < 4; ++i) U8(Byte(Cardinal(v) >> (8 * i)));
  }
  void Bytes(const std::string& s) { out += s; }
  void F64(double v) {
    char b[8];
    std::memcpy(b, &v, 8);
    out.append(b, 8);
  }
  std::string out;
};

// Reads one stretch of the block. A read past its end sets the error flag and moves to the end, so
// later numbers come back as 0 and Ok stays false; callers can read a run of fields and test once.
// It keeps a reference to the data, which must outlive the reader.
class TBlockReader {
 public:
  TBlockReader(const std::string& data, size_t pos, size_t end) : d_(data), pos_(pos), end_(end) {}
  bool Ok() const { return ok_; }
  size_t Pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= end_; }
  Byte U8() {
    if (pos_ + 1 > end_) return Fail<Byte>();
    return Byte(d_[pos_++]);
  }
  Word U16() {
    const Word lo = U8();
    return Word(lo | (Word(U8()) << 8));
  }
  Integer I32() {
    Cardinal v = 0;
    for (int i = 0; i < 4; ++i) v |= Cardinal(U8()) << (8 * i);
    return Integer(v);
  }
  std::string Bytes(size_t n) {
    // Compares with what is left rather than adding to the position, so a huge length cannot
    // overflow the sum.
    if (n > end_ - pos_) return Fail<std::string>();
    std::string s = d_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  double F64() {
    const std::string b = Bytes(8);
    double v = 0;
    if (b.size() == 8) std::memcpy(&v, b.data(), 8);
    return v;
  }

 private:
  template <class T>
  T Fail() {
    ok_ = false;
    pos_ = end_;
    return T();
  }
  const std::string& d_;
  size_t pos_, end_;
  bool ok_ = true;
};

void WriteCell(TBlockWriter& w, const TSavedCell& c) {
  const TStyleRec& s = c.Style;
  // A custom format id holds for this program only: the block keeps its base.
  w.U16(BaseFormatId(s.FormatId));
  w.U8(s.HorzAlign);
  w.U8(s.VertAlign);
  w.U8(s.WordBreak);
  w.U8(s.Reserved);
  w.U8(s.FillStyle);
  w.U16(s.FillFore);
  w.U16(s.FillBack);
  // The block holds the face in GBK, as other copies of the program read it; a face GBK lacks a
  // letter of follows the value whole.
  const AnsiString face = Utf8ToAnsi(c.Font.Name);
  // True when the face does not come back unchanged from the code page, in which case the full
  // name must follow the value.
  const bool wholeFace = AnsiToUtf8(face) != c.Font.Name;
  w.I32(Integer(face.size()));
  w.Bytes(face);
  w.U16(c.Font.Color);
  w.U8(c.Font.Style);
  w.U8(c.Font.Charset);
  w.U8(Byte(c.Font.Size));
  for (const TKxEdge& e : s.Edges) {
    w.U8(e.Style);
    w.U16(e.Color);
  }
  w.U8(s.Flags);
  if (c.Kind == ckNumber) {
    w.U8(ckNumber);
    w.F64(c.Number);
  } else if (c.Kind == ckFormula && c.Text.size() <= 0xFFFF) {
    w.U8(ckFormula);
    // The length field has 16 bits. A formula longer than 65535 bytes goes to the branch below and
    // is written with kind 0, as typed text.
    w.U16(Word(c.Text.size()));
    w.Bytes(c.Text);
  } else {
    // A text as typed (0), a file's text or an error keep their kind.
    w.U8(c.Kind == ckString || c.Kind == ckError ? Byte(c.Kind) : Byte(0));
    w.I32(Integer(c.Text.size()));
    w.Bytes(c.Text);
  }
  if (wholeFace) {
    w.U8('U');
    w.I32(Integer(c.Font.Name.size()));
    w.Bytes(c.Font.Name);
  }
}

// Reads the fields in the order WriteCell writes them. Style values beyond their range are brought
// to the nearest valid one, while an impossible length or an unknown kind refuses the cell and
// with it the block.
bool ReadCell(TBlockReader& r, TSavedCell& c, bool faceUtf8) {
  TStyleRec& s = c.Style;
  s.FormatId = r.U16();
  s.HorzAlign = std::min<Byte>(r.U8(), haJUSTIFY);
  s.VertAlign = std::min<Byte>(r.U8(), vaJUSTIFY);
  s.WordBreak = r.U8() ? 1 : 0;
  s.Reserved = r.U8();
  s.FillStyle = std::min<Byte>(r.U8(), TCanvasSelf::PatternCount - 1);
  s.FillFore = r.U16();
  s.FillBack = r.U16();
  const Integer nameLength = r.I32();
  if (nameLength < 0 || nameLength > 255) return false;
  const AnsiString face = r.Bytes(size_t(nameLength));
  // Older blocks hold the face in UTF-8. One that is not well formed is read through the code page
  // instead.
  c.Font.Name = faceUtf8 && IsWellFormedUtf8(face) ? face : AnsiToUtf8(face);
  c.Font.Color = r.U16();
  c.Font.Style = r.U8() & 0x0F;
  c.Font.Charset = r.U8();
  // The size was written as a byte but is kept as a signed 8-bit number: 0 becomes 1 and 200
  // becomes 127 instead of turning negative.
  c.Font.Size = ShortInt(std::clamp<Integer>(r.U8(), 1, 127));
  for (TKxEdge& e : s.Edges) {
    e.Style = std::min<Byte>(r.U8(), yNone);
    e.Color = r.U16();
  }
  s.Flags = r.U8() & (sfReadOnly | sfMerged);
  const Byte kind = r.U8();
  if (kind == ckNumber) {
    c.Kind = ckNumber;
    c.Number = r.F64();
  } else if (kind == ckFormula) {
    c.Kind = ckFormula;
    c.Text = r.Bytes(r.U16());
  } else if (kind == 0 || kind == ckString || kind == ckError) {
    c.Kind = kind == 0 ? ckText : TCellKind(kind);
    const Integer length = r.I32();
    if (length < 0) return false;
    c.Text = r.Bytes(size_t(length));
  } else {
    return false;
  }
  // The whole face counts only while the GBK field is its narrowed form; bytes after the value
  // that are no whole face leave the cell as it read.
  if (r.Ok() && !r.AtEnd()) {
    // Works on a copy of the reader, so a damaged tail sets the error flag of the copy only and
    // the cell already read still counts.
    TBlockReader after = r;
    if (after.U8() == 'U') {
      const Integer length = after.I32();
      const std::string whole = length > 0 && length <= 1024 ? after.Bytes(size_t(length)) : std::string();
      if (after.Ok() && IsWellFormedUtf8(whole) && Utf8ToAnsi(whole) == face) c.Font.Name = whole;
    }
  }
  return r.Ok();
}

}  // namespace

bool TKxViewBook::CopyBlock(TKxViewSheet& sheet, const TRect& rect, std::string& block) {
  TBlockWriter w;
  w.I32(rect.Left);
  w.I32(rect.Top);
  w.I32(rect.Right);
  w.I32(rect.Bottom);
  TRects ranges;
  sheet.Storage().Merged().RangesIn(rect, ranges);
  w.I32(Integer(ranges.size()));
  for (const TRect& r : ranges) {
    w.I32(r.Left);
    w.I32(r.Top);
    w.I32(r.Right);
    w.I32(r.Bottom);
  }
  for (Integer col = rect.Left; col <= rect.Right; ++col)
    for (Integer row = rect.Top; row <= rect.Bottom; ++row) {
      // Each cell is written to a buffer of its own first, because its length stands before it and
      // is known only afterwards.
      TBlockWriter cell;
      WriteCell(cell, SaveCell(sheet.Storage(), col, row));
      w.I32(Integer(cell.out.size()));
      w.Bytes(cell.out);
    }
  block = std::move(w.out);
  return true;
}

bool TKxViewBook::PasteBlock(TKxViewSheet& sheet, const TRect& rect, const std::string& block,
                             TRect& written, bool facesUtf8) {
  TBlockReader r(block, 0, block.size());
  TRect source;
  source.Left = r.I32();
  source.Top = r.I32();
  source.Right = r.I32();
  source.Bottom = r.I32();
  // A block is outside data: its size is bounded by what it holds.
  const Int64 cols = Int64(source.Right) - source.Left + 1, rows = Int64(source.Bottom) - source.Top + 1;
  // Each cell takes at least the 4 bytes of its length, so a block of 100 bytes cannot hold more
  // than 25 cells. This stops a false size before the loop and its memory are spent on it.
  if (!r.Ok() || source.Left < 0 || source.Top < 0 || cols <= 0 || rows <= 0 ||
      cols * rows > Int64(block.size()) / 4)
    return false;
  const Integer count = r.I32();
  if (!r.Ok() || count < 0 || Int64(count) * 16 > Int64(block.size())) return false;
  // The shift from the source to the target: a block copied from column 2 and pasted at 5 has dc =
  // 3, and its merged range over columns 2 to 4 becomes 5 to 7.
  const Integer dc = rect.Left - source.Left, dr = rect.Top - source.Top;
  TRects ranges;
  for (Integer i = 0; i < count; ++i) {
    // A merged range lies inside the block's rectangle, as the block is written: one beyond it
    // (a damaged block) would merge cells the block does not hold, up to the whole sheet.
    TRect m;
    m.Left = r.I32();
    m.Top = r.I32();
    m.Right = r.I32();
    m.Bottom = r.I32();
    if (!r.Ok() || m.Left < source.Left || m.Top < source.Top || m.Right < m.Left || m.Bottom < m.Top ||
        m.Right > source.Right || m.Bottom > source.Bottom)
      return false;
    ranges.push_back(Rect(m.Left + dc, m.Top + dr, m.Right + dc, m.Bottom + dr));
  }
  // All cells are read before the sheet is touched, so a block that proves damaged halfway returns
  // false with the sheet unchanged.
  std::vector<TSavedCell> cells;
  for (Int64 k = 0; k < cols * rows; ++k) {
    const Integer length = r.I32();
    if (!r.Ok() || length < 0 || size_t(length) > block.size() - r.Pos()) return false;
    // The cell's reader ends where the cell does, and the outer one then skips the stated length
    // whatever was read. Extra bytes in a cell therefore do not shift the next one.
    TBlockReader cr(block, r.Pos(), r.Pos() + size_t(length));
    TSavedCell cell;
    if (!ReadCell(cr, cell, facesUtf8)) return false;
    // Merging comes from the ranges passed to MergeCells below, not from a flag the source cell
    // happened to carry.
    cell.Style.Flags &= Byte(~sfMerged);
    cells.push_back(std::move(cell));
    r.Bytes(size_t(length));
  }
  // The source sets the size of the target; only the top left corner of the selection is used.
  const TRect target = Rect(rect.Left, rect.Top, rect.Left + Integer(cols) - 1, rect.Top + Integer(rows) - 1);
  Integer cutting = -1;
  // Tested before the first cell is written, so a refused paste changes nothing. It still returns
  // true, which keeps Paste from trying the plain text.
  if (sheet.Storage().Merged().FirstCutting(target, cutting)) {
    if (Events.OnRefusal) Events.OnRefusal("The cells cannot be pasted over part of a merged range.");
    written = target;
    return true;
  }
  // Counts in the block's order, column by column. It moves on for read-only cells too, or the
  // cells after a skipped one would get their neighbours' contents.
  size_t k = 0;
  for (Integer col = target.Left; col <= target.Right; ++col)
    for (Integer row = target.Top; row <= target.Bottom; ++row, ++k)
      if (!sheet.IsCellReadOnly(col, row)) RestoreCell(sheet.Storage(), col, row, cells[k]);
  for (const TRect& m : ranges) sheet.MergeCells(m, true);
  written = target;
  return true;
}

// --- TKxViewBook ---------------------------------------------------------------------------------

TKxViewBook::TKxViewBook(TKxBookControl* control, const TRegionalSettings& settings,
                         const ITextMeasurer* measurer)
    : TBook(settings, measurer), control_(control) {
  canvasPainter_ = std::make_unique<TCanvasSelf>(&Palette());
  tabBar_ = std::make_unique<TKxYMC>(this);
  cellPainter_ = CreateCellPainter();
}

TKxViewBook::~TKxViewBook() {
  // The sheets are removed here, while the members they reach through the book still exist, and
  // under a lock, so their going repaints nothing.
  Hub().Lock();
  pages_.clear();
}

// The history is installed before the first page is added, so a new book comes back with its
// history in place and one sheet ready.
std::unique_ptr<TKxViewBook> TKxViewBook::Create(TKxBookControl* control,
                                                 const TRegionalSettings& settings,
                                                 const ITextMeasurer* measurer) {
  std::unique_ptr<TKxViewBook> book(new TKxViewBook(control, settings, measurer));
  book->history_ = TSOrigin::Install(*book);
  book->AddPage(std::string());
  return book;
}

std::unique_ptr<TKxBook> TKxViewBook::CreateSheet() { return std::make_unique<TKxViewSheet>(this); }

// Style 2 asks the application for a painter. If there is no handler, or it returns none, the
// standard painter is used, so the result is never null.
std::unique_ptr<Tyh> TKxViewBook::CreateCellPainter() {
  if (paintStyle_ == 1) return std::make_unique<Txyh>();
  if (paintStyle_ == 2 && OnCreateCellPainter)
    if (std::unique_ptr<Tyh> painter = OnCreateCellPainter()) return painter;
  return std::make_unique<Tyh>();
}

void TKxViewBook::SetPaintStyle(Byte style) {
  if (style == paintStyle_) return;
  paintStyle_ = style;
  cellPainter_ = CreateCellPainter();
  Changed();
}

void TKxViewBook::SetGridLineColor(TColor c) {
  gridLine_ = c;
  canvasPainter_->SetColour(TCanvasSelf::ciGridLine, c);
  Changed();
}

void TKxViewBook::SetSelectionColor(TColor c) {
  selection_ = c;
  canvasPainter_->SetHighlight(c);
  Changed();
}

void TKxViewBook::SetBC(TColor c) {
  if (c == bc_) return;
  bc_ = c;
  canvasPainter_->SetColour(TCanvasSelf::ciCellBack, c);
  if (!Hub().IsLocked() && control_ && control_->HandleAllocated()) control_->Invalidate();
}

// The headers follow the control's font; a book without a control takes font 0 of its own cache.
TKxFontSpec TKxViewBook::HeaderFont() const {
  if (!control_) return Cache().FontSpec(*Cache().GetFont(0));
  const TFont& f = *control_->GetFont();
  TKxFontSpec spec;
  spec.Name = f.GetName();
  spec.Height = f.GetHeight();
  spec.Bold = f.GetStyle() & fsBold;
  spec.Italic = f.GetStyle() & fsItalic;
  spec.Underline = f.GetStyle() & fsUnderline;
  spec.StrikeOut = f.GetStyle() & fsStrikeOut;
  spec.Charset = Byte(f.GetCharset());
  return spec;
}

void TKxViewBook::Changed() {
  // After sheets went, the first visible tab is one that still exists.
  if (tabBar_->FirstVisible() > std::max(0, PageCount() - 1))
    tabBar_->SetFirstVisible(std::max(0, PageCount() - 1));
  if (TKxViewSheet* sheet = ActiveSheet()) {
    // The view is marked stale even under a lock, so the change is not lost; only the visible work
    // waits until the hub is free.
    sheet->View().Invalidated();
    if (!Hub().IsLocked()) sheet->UpdateScrollBars();
  }
  if (!Hub().IsLocked() && control_ && control_->HandleAllocated()) control_->Invalidate();
}

void TKxViewBook::PageActivated(TKxBook* sheet) {
  // Layout sets bounds for the active sheet only, so one that was in the background may still have
  // an old size when it comes to the front.
  Layout();
  static_cast<TKxViewSheet*>(sheet)->RefreshView();
}

// The tab strip takes its height from the bottom and the sheet gets the rest. In a window lower
// than the strip the sheet's height becomes 0, not negative.
void TKxViewBook::Layout() {
  if (!control_) return;
  const TRect client = control_->GetClientRect();
  Integer bottom = client.Bottom;
  if (tabBar_->Shown()) {
    bottom = std::max(client.Top, client.Bottom - TKxYMC::StripHeight);
    tabBar_->SetBounds(Rect(client.Left, bottom, client.Right, client.Bottom));
  }
  if (TKxViewSheet* sheet = ActiveSheet()) sheet->SetBounds(Rect(client.Left, client.Top, client.Right, bottom));
}

void TKxViewBook::FontChanged() {
  if (TKxViewSheet* sheet = ActiveSheet()) sheet->RefreshView();
}

void TKxViewBook::TimerTick() {
  if (TKxViewSheet* sheet = ActiveSheet()) sheet->AutoScrollTick();
}

void TKxViewBook::Undo() {
  if (history_) history_->Undo(1);
}

void TKxViewBook::Redo() {
  if (!history_) return;
  const TCursor cursor = Screen().GetCursor();
  Screen().SetCursor(crHourGlass);
  try {
    history_->Redo(1);
  } catch (...) {
    // The hourglass must not outlast a failed redo, so the former cursor is put back on both ways
    // out.
    Screen().SetCursor(cursor);
    throw;
  }
  Screen().SetCursor(cursor);
}

void TKxViewBook::KeyDown(Word& key, TShiftState shift) {
  if (PageCount() == 0) return;
  TKxViewSheet* sheet = ActiveSheet();
  // Letter keys arrive as their capital's code, whatever the state of Shift. The character that
  // follows such a shortcut is a control code (3 for Ctrl+C), which the sheet's KeyPress ignores.
  if ((shift & ssCtrl) && (key == 'C' || key == 'X' || key == 'V' || key == 'Z' || key == 'Y')) {
    const TRect sel = sheet->Storage().GetSelection();
    switch (key) {
      case 'C': sheet->Copy(sel, false); break;
      case 'X': sheet->Copy(sel, true); break;
      case 'V': sheet->Paste(sel); break;
      case 'Y': Redo(); break;
      default: Undo(); break;
    }
    return;
  }
  if (key == VK_F9) {
    // The formula engine is resumed for this one recalculation and suspended again even if it
    // fails; without an engine the book still recalculates and updates.
    IFormulaEngine* engine = FormulaEngine();
    if (engine) engine->Resume();
    try {
      Recalculate();
    } catch (...) {
      if (engine) engine->Suspend();
      Update();
      throw;
    }
    if (engine) engine->Suspend();
    Update();
    return;
  }
  if (sheet->Shown()) sheet->KeyDown(key, shift);
}

void TKxViewBook::KeyPress(char& key) {
  if (PageCount() > 0 && ActiveSheet()->Shown()) ActiveSheet()->KeyPress(key);
}

void TKxViewBook::TypeText(const std::string& text) {
  if (PageCount() > 0 && ActiveSheet()->Shown()) ActiveSheet()->TypeText(text);
}

void TKxViewBook::KeyUp(Word& key, TShiftState shift) {
  if (PageCount() > 0 && ActiveSheet()->Shown()) ActiveSheet()->KeyUp(key, shift);
}

void TKxViewBook::DblClick() {
  if (PageCount() > 0) ActiveSheet()->DblClick();
}

bool TKxViewBook::MouseWheel(TShiftState shift, Integer delta, TPoint point) {
  if (PageCount() == 0) return false;
  return ActiveSheet()->MouseWheel(shift, delta, point);
}

void TKxViewBook::FocusChanged(bool focused) {
  if (PageCount() > 0) ActiveSheet()->FocusChanged(focused);
}

void TKxViewBook::ScrollBarAction(Byte kind, Integer code, Integer position) {
  TKxViewSheet* sheet = ActiveSheet();
  if (!sheet || !sheet->Shown()) return;
  sheet->Scroll(kind, code, true, position);
  sheet->UpdateScrollBars();
}

void TKxViewBook::Paint(TCanvas& canvas) {
  if (!control_) return;
  const TRect client = control_->GetClientRect();
  // A book without pages shows a plain framed area. The methods above test the page count for the
  // same reason, since there is no active sheet to call.
  if (PageCount() == 0) {
    canvasPainter_->Attach(&canvas);
    canvasPainter_->FillSolid(Rect(client.Left, client.Top, client.Right - 1, client.Bottom - 1),
                              ColorToRGB(clBtnFace));
    canvasPainter_->DrawFrame(Rect(client.Left, client.Top, client.Right - 1, client.Bottom - 1),
                              clBtnShadow, false);
    canvasPainter_->Detach();
    return;
  }
  TKxViewSheet* sheet = ActiveSheet();
  if (sheet->Shown()) sheet->Paint(canvas);
  if (tabBar_->Shown()) {
    // The tab strip is clipped to its own rectangle, so a tab cut off at the edge does not paint
    // over the sheet.
    const Integer saved = canvas.SaveDC();
    const TRect& b = tabBar_->Bounds();
    canvas.IntersectClipRect(b.Left, b.Top, b.Right, b.Bottom);
    tabBar_->Paint();
    canvas.RestoreDC(saved);
  }
}

// --- TKxBookControl ------------------------------------------------------------------------------

Word TKxBookControl::CellBlockFormat() {
  // The block's texts are UTF-8, its faces GBK (a whole face after the value), its cells of the
  // kinds a file gives too. Each change of the block took a name of its own: builds of code page
  // 936 texts wrote "Kx Workbook Cells", builds of UTF-8 faces without the file's kinds "Kx
  // Workbook Cells UTF-8" (read as LegacyCellBlockFormat; an earlier build finds no block of its
  // form here and pastes the plain text that comes with it).
  static const Word format = RegisterClipboardFormat("Kx Workbook Cells 3");
  return format;
}

// The name must stay as it is, since Windows gives the same id to programs that register the same
// name. Paste reads this format with faces taken as UTF-8.
Word TKxBookControl::LegacyCellBlockFormat() {
  static const Word format = RegisterClipboardFormat("Kx Workbook Cells UTF-8");
  return format;
}

TKxBookControl::TKxBookControl(TComponent* owner, const TRegionalSettings& settings)
    : TCustomControl(owner) {
  book_ = TKxViewBook::Create(this, settings, &measurer_);
  SetTabStop(true);
  // The book font: header captions; a change relays out the active sheet.
  GetFont()->OnChange = [this](TGraphicsObject*) {
    // The book is freed before the control's own parts are, so a font change may come when there
    // is none.
    if (book_) book_->FontChanged();
  };
  // Without this answer a dialog would keep the arrow and Tab keys for moving between its
  // controls.
  HandleMessage(WM_GETDLGCODE, [](TMessage& m) { m.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; });
  // Letters beyond ASCII come as an input method's result: the whole text starts the cell's edit
  // (the control's default would hand it on as 8-bit characters, one byte at a time).
  HandleMessage(WM_IME_COMPOSITION, [this, inherited = InheritedHandler(WM_IME_COMPOSITION)](TMessage& m) {
    // The flag is set only when the composition has produced its final text; steps in between go
    // to the inherited handler.
    const WideString result = (Cardinal(m.LParam) & GCS_RESULTSTR) ? GetCompositionString(GCS_RESULTSTR) : WideString();
    if (result.empty()) return inherited(m);
    SafeCall([this, &result] { book_->TypeText(WideToUtf8(result)); });
  });
  HandleMessage(WM_TIMER, [this, inherited = InheritedHandler(WM_TIMER)](TMessage& m) {
    if (m.WParam == kBookTimer)
      SafeCall([this] { book_->TimerTick(); });
    else
      inherited(m);
  });
  for (Cardinal msg : {Cardinal(WM_HSCROLL), Cardinal(WM_VSCROLL)})
    HandleMessage(msg, [this, msg, inherited = InheritedHandler(msg)](TMessage& m) {
      inherited(m);
      const Integer bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
      const Integer code = Integer(m.WParam & 0xFFFF);
      TScrollInfo info;
      info.fMask = SIF_TRACKPOS | SIF_POS;
      GetScrollInfo(bar, info);
      // The message itself carries only 16 bits of thumb position, so the full value is read from
      // the bar. Other codes use the position before the scroll.
      const Integer pos = code == SB_THUMBTRACK || code == SB_THUMBPOSITION ? info.nTrackPos : info.nPos;
      book_->ScrollBarAction(msg == WM_HSCROLL ? 0 : 1, code, pos);
    });
  SetBounds(GetLeft(), GetTop(), 350, 200);
  ShowScrollBar(SB_HORZ, true);
  ShowScrollBar(SB_VERT, true);
  // Showing the scroll bars takes room from the client area, so the layout comes after them.
  book_->Layout();
}

TKxBookControl::~TKxBookControl() {
  // The timer and the book go while the control is still whole, since the book calls back through
  // its pointer to it.
  SetTimerEnabled(false);
  book_.reset();
}

void TKxBookControl::SetTimerEnabled(bool on) {
  // A drag calls this with every mouse move; the early return keeps a running timer from being
  // started over and its tick put off.
  if (on == timerOn_) return;
  timerOn_ = on;
  if (!HandleAllocated()) return;
  if (on)
    SetTimer(kBookTimer, 10);
  else
    KillTimer(kBookTimer);
}

void TKxBookControl::Paint() { book_->Paint(*GetCanvas()); }

void TKxBookControl::KeyDown(Word& key, TShiftState shift) {
  book_->KeyDown(key, shift);
  TCustomControl::KeyDown(key, shift);
}

void TKxBookControl::KeyPress(char& key) {
  book_->KeyPress(key);
  TCustomControl::KeyPress(key);
}

void TKxBookControl::KeyUp(Word& key, TShiftState shift) {
  book_->KeyUp(key, shift);
  TCustomControl::KeyUp(key, shift);
}

void TKxBookControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseDown(button, shift, x, y);
  TKxViewSheet* active = book_->ActiveSheet();
  // While an edit is open its editor keeps the focus until the sheet ends the edit.
  if (CanFocus() && !Focused() && !(active && (active->State() & ksEditing))) SetFocus();
  if (TKxViewSheet* sheet = active) {
    const TRect& b = sheet->Bounds();
    // The sheet expects positions relative to its own corner. Presses on the tab strip or beyond
    // the sheet are not passed on.
    if (sheet->Shown() && x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom)
      sheet->MouseDown(button, shift, x - b.Left, y - b.Top);
  }
}

// Unlike a press, a move is passed on even from outside the sheet, because positions beyond its
// edges are what make a drag scroll.
void TKxBookControl::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseMove(shift, x, y);
  if (TKxViewSheet* sheet = book_->ActiveSheet())
    if (sheet->Shown()) sheet->MouseMove(shift, x - sheet->Bounds().Left, y - sheet->Bounds().Top);
}

void TKxBookControl::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (TKxViewSheet* sheet = book_->ActiveSheet())
    if (sheet->Shown()) sheet->MouseUp(button, shift, x - sheet->Bounds().Left, y - sheet->Bounds().Top);
}

bool TKxBookControl::DoMouseWheel(TShiftState shift, Integer delta, TPoint mousePos) {
  const bool handled = TCustomControl::DoMouseWheel(shift, delta, mousePos);
  if (book_->PageCount() == 0) return handled;
  return book_->MouseWheel(shift, delta, mousePos);
}

void TKxBookControl::DblClick() {
  TCustomControl::DblClick();
  book_->DblClick();
}

void TKxBookControl::DoEnter() {
  TCustomControl::DoEnter();
  book_->FocusChanged(true);
}

void TKxBookControl::DoExit() {
  TCustomControl::DoExit();
  book_->FocusChanged(false);
}

void TKxBookControl::BoundsChanged(const TRect& oldBounds) {
  TCustomControl::BoundsChanged(oldBounds);
  // The base class may report bounds before the constructor has created the book; its final Layout
  // call makes up for that.
  if (book_) book_->Layout();
}

}  // namespace kx
