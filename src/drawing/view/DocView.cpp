/*
 * Shows one document in a scrolling window and lets the user select, move, copy and delete its
 * figures. Mouse input goes to the current tool, or to a plain pick when the view is read-only.
 * Edits reach the document, whose notifications come back through Update, which turns them into
 * invalidated rectangles that Paint later redraws. Figure bounds are logical and invalidation is
 * in device pixels, so rectangles are converted between the two on the way. The selection is a
 * list of pointers to the document's figures, and it is copied before loops whose calls may change
 * it.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/Block.h"
#include "drawing/DrawDocument.h"
#include "drawing/Environment.h"
#include "drawing/project/FiguresDoc.h"
#include "platform/controls/Services.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// Gives null both for a null document and for one that is not a TFiguresDoc, so callers need only
// one test.
TTxFigureSet* PageOf(TDocument* doc) {
  auto* figures = dynamic_cast<TFiguresDoc*>(doc);
  return figures ? figures->Page : nullptr;
}

}  // namespace

// Writes u only when it returns true; for an empty list, or one without document items, u keeps
// its old value.
bool UnionOfBounds(const TMyList& list, TRect& u) {
  bool any = false;
  for (TMyPersistent* p : list.Items) {
    auto* item = dynamic_cast<TDocItem*>(p);
    if (!item) continue;
    TRect b;
    item->GetBounds(b);
    NormalizeRect(b, 0);
    if (!any)
      u = b;
    else
      u = Rect(std::min(u.Left, b.Left), std::min(u.Top, b.Top), std::max(u.Right, b.Right),
               std::max(u.Bottom, b.Bottom));
    any = true;
  }
  return any;
}

TDocView::TDocView(TComponent* owner) : TScaleScrollBox(owner) {
  // The rubber-band pen of the tools; the drawing editor sets it from the environment again.
  TCanvas* c = WindowCanvas();
  // With this pen mode a second drawing at the same place restores the pixels, which is how the
  // tools erase their bands. The clear brush below keeps the inside of rectangles and ellipses
  // unfilled.
  c->Pen()->SetMode(pmNotXor);
  c->Pen()->SetColor(TColor(Environment().RubberBandColor));
  c->Pen()->SetStyle(TPenStyle(std::min<Integer>(Environment().RubberBandStyle, psInsideFrame)));
  c->Brush()->SetStyle(bsClear);
  HandleMessage(WM_LBUTTONDBLCLK, [this](TMessage& m) {
    const TPoint p = MessagePoint(m);
    // The key flags of a mouse message carry Shift and Ctrl but not Alt, so Alt is read from the
    // keyboard state and added.
    const TShiftState shift = KeysToShiftState(Cardinal(m.WParam)) | (GetKeyShiftState() & ssAlt);
    SetMouseCapture(true);
    if (ToolTakesMouse())
      Tool->DblClick(this, shift | ssDouble, p);
    else if (IsReadOnlyView() && selection_.GetCount() == 1)
      MessageBeep(0);  // the double click would open the figure's properties to change them
    DblClick();
  });
}

TDocView::~TDocView() {
  // Detaches the view from the document, so that no later notification reaches a destroyed view.
  // The document itself is not freed here.
  SetDocument(nullptr);
  delete PendingBlock;
}

TCursor TDocView::ModeCursor(Byte mode) {
  static const TCursor kCursors[11] = {0, 3, 4, 3, 1, 2, 4, 5, 6, 4, 3};
  return mode < 11 ? kCursors[mode] : 3;
}

// ---- mapping ----

void TDocView::LogicalMapping(TCanvas& dc) {
  // The negative viewport height turns the Y axis upward, and equal extents keep one logical unit
  // per pixel. With a page 1000 high and no origin offset, logical Y 1000 falls on device 0 and Y
  // 0 on device 1000. The map mode must come first, because the extents are ignored in fixed modes
  // such as MM_TEXT.
  TPoint o, s;
  document_->GetOriginOffset(o);
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetViewportExtEx(2540, -2540);
  dc.SetWindowExtEx(2540, 2540);
  document_->GetPageSize(s);
  dc.SetWindowOrgEx(0, s.Y);
  dc.OffsetWindowOrgEx(o.X, o.Y);
}

void TDocView::PrepareDC(TCanvas& dc) {
  if (!document_) return;
  // LogicalMapping sets the window origin and the extents but not the viewport origin, so a
  // viewport origin set by the base class survives it.
  TScaleScrollBox::PrepareDC(dc);
  LogicalMapping(dc);
}

void TDocView::PrepareDCNoScroll(TCanvas& dc) {
  if (document_) LogicalMapping(dc);
}

void TDocView::GetPageSize(TPoint& s) {
  s = Point(0, 0);
  if (document_) document_->GetPageSize(s);
}

void TDocView::GetPagePixelSize(TPoint& s) {
  GetPageSize(s);
  if (!document_) return;
  TRect r = Rect(0, 0, s.X, s.Y);
  LPtoDPRect(r);
  // The Y axis is flipped, so the bottom minus the top comes out negative and needs the absolute
  // value.
  s = Point(std::abs(r.Right - r.Left), std::abs(r.Bottom - r.Top));
}

void TDocView::UpdateScrollRanges() {
  if (!document_) return;
  TPoint s;
  GetPagePixelSize(s);
  if (s.X > 0 && s.Y > 0) SetScrollRanges(s.X + 1, s.Y + 1);
}

void TDocView::RefreshView() {
  UpdateScrollRanges();
  if (document_) document_->UpdateAllViews(nullptr, uhRepaintAll, nullptr);
}

// ---- document, tool and mode ----

void TDocView::SetDocument(TDocument* document) {
  if (document_) {
    document_->RemoveView(this);
    selection_.Clear();
    // Clearing ToolClass makes the next SetTool look the tool up in the new document, even for the
    // same figure class; otherwise it would return early and leave Tool null.
    ToolClass = nullptr;
    Tool = nullptr;
  }
  document_ = document;
  UpdateScrollRanges();
  if (document_) {
    document_->AddView(this);
    if (IsDrawingEditor()) {
      // The scroll position is restored before RecordZoom, which stores the current position in
      // the history entry.
      SetHorzPosition(document_->SavedScrollX);
      SetVertPosition(document_->SavedScrollY);
      if (TTxFigureSet* page = PageOf(document_)) RecordZoom(page->GetScale());
      // RecordZoom marks the document modified, so the flag is cleared after it; merely opening a
      // document must not count as a change.
      document_->SetModified(false);
    }
  }
  Invalidate();
}

void TDocView::SetTool(TClass figureClass) {
  if (figureClass == ToolClass || !document_) return;
  // Must be set before SetMode is called below: SetMode calls SetTool with the same class again,
  // and the early return above is what ends that recursion.
  ToolClass = figureClass;
  if (figureClass == TDocItem::StaticClass())
    SetMode(Environment().ReturnToSelect ? 1 : 0);
  else if (!figureClass)
    SetCursor(4);
  TDrawTool* t = document_->FindTool(figureClass);
  if (!t) return;
  // The old tool cancels first, so that its rubber band and unfinished figure do not outlive the
  // switch.
  if (Tool) Tool->Cancel(this);
  Tool = t;
  t->Reset();
}

// Mode 2 drops the selection and keeps the current tool; the other modes switch to the select
// tool.
void TDocView::SetMode(Byte mode) {
  if (mode == 2)
    Select(nullptr, false);
  else
    SetTool(TDocItem::StaticClass());
  // Assigned after SetTool, which may itself have set mode 0 or 1. For example, SetMode(5) from a
  // drawing tool passes through mode 1 or 0 before it ends at 5.
  Mode = mode;
  SetCursor(ModeCursor(mode));
}

// ---- selection ----

bool TDocView::IsSelected(const TDocItem* item) const { return selection_.IndexOf(item) >= 0; }

void TDocView::Deselect(TDocItem* item) {
  if (!item || !IsSelected(item)) return;
  InvalidateItem(item);
  selection_.Remove(item);
  item->EndEdit(this);
}

void TDocView::InvalidateDeviceRect(TRect r) {
  NormalizeRect(r, 10);
  InvalidateRect(r);
}

// Takes the item's logical bounds to device pixels; an inactive or hidden view is not invalidated.
// The page's ScaleMode is put back to the view's own value at the next Paint.
void TDocView::InvalidateItem(TDocItem* item) {
  if (!item || !Active || !GetVisible()) return;
  TRect r;
  item->GetBounds(r);
  NormalizeRect(r, 0);
  LPtoDPRect(r);
  InvalidateDeviceRect(r);
  if (TTxFigureSet* page = PageOf(document_)) page->ScaleMode = 0;
}

// Select(nullptr, false) just empties the selection. An item already selected is not added twice.
void TDocView::Select(TDocItem* item, bool add) {
  if (!add) {
    for (TMyPersistent* p : std::vector<TMyPersistent*>(selection_.Items))
      if (auto* i = dynamic_cast<TDocItem*>(p)) i->EndEdit(this);
    // A null list makes Update use selection_ itself, so this must run before Clear, or the old
    // handles would stay on the screen.
    Update(nullptr, uhInvalidateList, nullptr);
    selection_.Clear();
  }
  if (item && !IsSelected(item)) {
    selection_.Add(item);
    InvalidateItem(item);
  }
}

void TDocView::SelectAll() {
  if (!document_) return;
  TMyList items(nullptr);
  document_->CollectItems(&items);
  for (TMyPersistent* p : items.Items)
    if (auto* i = dynamic_cast<TDocItem*>(p)) Select(i, true);
}

// Takes a device rectangle and replaces the selection, which ends up empty when nothing is found.
// The items are added directly, and their common bounds are invalidated once instead of item by
// item.
void TDocView::SelectInRect(const TRect& r) {
  if (!document_) return;
  TRect l = r;
  DPtoLPRect(l);
  TMyList items(nullptr);
  document_->CollectItemsInRect(l, &items);
  Select(nullptr, false);
  for (TMyPersistent* p : items.Items)
    if (auto* i = dynamic_cast<TDocItem*>(p); i && !IsSelected(i)) selection_.Add(i);
  TRect u;
  if (!UnionOfBounds(selection_, u)) return;
  LPtoDPRect(u);
  InvalidateDeviceRect(u);
}

void TDocView::Update(TObject*, Integer hint, TPersistent* item) {
  switch (hint) {
    case uhRepaintAll:
      Invalidate();
      break;
    case uhInvalidateItem:
      InvalidateItem(dynamic_cast<TDocItem*>(item));
      break;
    case uhInvalidateList: {
      auto* list = dynamic_cast<TMyList*>(item);
      for (TMyPersistent* p : std::vector<TMyPersistent*>((list ? list : &selection_)->Items))
        InvalidateItem(dynamic_cast<TDocItem*>(p));
      break;
    }
    case uhRemoveFromList: {
      auto* list = dynamic_cast<TMyList*>(item);
      // The view that started the removal passes its own selection_ and still needs it for
      // deleting and undo, so it skips this step; other views drop the figures from theirs.
      if (!list || list == &selection_) break;
      for (TMyPersistent* p : std::vector<TMyPersistent*>(list->Items)) {
        InvalidateItem(dynamic_cast<TDocItem*>(p));
        selection_.Remove(p);
      }
      break;
    }
    case uhPageChanged:
      if (!document_) break;
      UpdateScrollRanges();
      Invalidate();
      break;
    default:
      break;
  }
}

void TDocView::ScrollToSelection() {
  TRect u;
  if (!UnionOfBounds(selection_, u)) return;
  LPtoDPRect(u);
  NormalizeRect(u, 0);
  u = Rect(u.Left - HorzScrollBar.Margin, u.Top - VertScrollBar.Margin, u.Right + HorzScrollBar.Margin,
           u.Bottom + VertScrollBar.Margin);
  // Bounds are relative to the window, so adding the scroll position gives the place in the whole
  // page. A range that fits is centred: pos 100, range 500 to 700 and client 400 give 100 + 600 -
  // 200 = 500. A longer one, 500 to 1000, is shown from its start at 600. Negative results become
  // 0.
  auto target = [](Integer pos, Integer lo, Integer hi, Integer client) {
    Integer p = hi - lo > client ? pos + lo : pos + (lo + hi) / 2 - client / 2;
    return p <= 0 ? 0 : p;
  };
  const Integer h = target(GetHorzPosition(), u.Left, u.Right, ClientWidth());
  const Integer v = target(GetVertPosition(), u.Top, u.Bottom, ClientHeight());
  SetHorzPosition(h);
  SetVertPosition(v);
}

// ---- undo, deleting and the clipboard ----

void TDocView::SaveUndo(Byte kind) {
  // Callers in this class pass kind 0 after deleting, 1 after adding copies and 2 before moving.
  if (document_) document_->SaveUndo(&selection_, kind);
}

void TDocView::Undo() {
  // Emptied first, so that the selection keeps no pointer to a figure the undo takes off the page.
  Select(nullptr, false);
  if (document_) document_->Undo(this);
}

// Needs a document; the callers check for one. Other views forget the figures before they leave
// the page, and selection_ is cleared last because SaveUndo takes the deleted figures from it.
void TDocView::RemoveSelection() {
  document_->UpdateAllViews(nullptr, uhRemoveFromList, &selection_);
  Update(nullptr, uhInvalidateList, nullptr);
  if (auto* figures = dynamic_cast<TFiguresDoc*>(document_))
    for (TMyPersistent* p : std::vector<TMyPersistent*>(selection_.Items))
      if (auto* item = dynamic_cast<TDocItem*>(p)) figures->DeleteFigure(item);
  SaveUndo(0);
  selection_.Clear();
}

void TDocView::DeleteSelection() {
  if (!document_ || selection_.GetCount() == 0) return;
  if (Environment().ConfirmDelete &&
      !ConfirmMessage(Format("确实要删除这%d个被选择的图形吗?", {selection_.GetCount()})))
    return;
  try {
    RemoveSelection();
  } catch (const Exception&) {
  }
}

void TDocView::CutSelection() {
  // The copy must come first, since the removal empties the selection. Unlike DeleteSelection,
  // cutting asks for no confirmation.
  CopySelection();
  if (!document_ || selection_.GetCount() == 0) return;
  try {
    RemoveSelection();
  } catch (const Exception&) {
  }
}

// Builds a block of clones that the caller owns and returns the selection's bounds in u. The
// result is null when the selection has no bounds or its first entry is not a TCustomFigure. That
// first figure supplies the scale and origin used for all clones.
TTxBlock* TDocView::NewBlockOfSelection(TRect& u, bool scaleFillBlocks) {
  if (!UnionOfBounds(selection_, u)) return nullptr;
  auto* first = dynamic_cast<TCustomFigure*>(selection_.First());
  if (!first) return nullptr;
  auto block = std::make_unique<TTxBlock>(nullptr);
  block->SetScale(first->GetChainScale());
  // The frame is held in the block's own units: bounds 200 wide at scale 2 give a frame width of
  // 100.
  block->SetFrameSize((u.Right - u.Left) / block->GetScale(), (u.Bottom - u.Top) / block->GetScale());
  // This shift brings the corner of the bounds to the block's zero point: with chain origin 0 and
  // a left edge at 300, each clone moves by -300.
  const double ox = first->GetChainOriginX() - u.Left, oy = first->GetChainOriginY() - u.Top;
  for (TMyPersistent* p : selection_.Items) {
    auto* item = dynamic_cast<TDocItem*>(p);
    if (!item) continue;
    std::unique_ptr<TDocItem> clone(item->Clone());
    auto* c = dynamic_cast<TCustomFigure*>(clone.get());
    if (!c) continue;
    if (scaleFillBlocks && c->FillBlock) c->FillBlock->Scale *= c->GetChainScale();
    block->AddFigure(c);
    // Released only once the block has taken the clone, so an exception from AddFigure still frees
    // it.
    clone.release();
    c->MoveBy(this, ox, oy);
  }
  return block.release();
}

void TDocView::CopySelection() {
  TRect u;
  std::unique_ptr<TTxBlock> block(NewBlockOfSelection(u, true));
  if (!block) return;
  // Declared after block and therefore destroyed before it, so the carrier's pointer does not
  // outlive the block it refers to.
  TMyList carrier(nullptr);
  carrier.Add(block.get());
  carrier.Origin = Point(u.Left, u.Top);
  Clipboard().SetComponent(&carrier);
}

void TDocView::PasteFromClipboard() {
  try {
    std::unique_ptr<TComponent> read(Clipboard().GetComponent(nullptr, nullptr));
    auto* carrier = dynamic_cast<TMyList*>(read.get());
    if (!carrier) return;
    // The carrier does not own what it read: what is not placed is freed here.
    std::unique_ptr<TTxBlock> block(dynamic_cast<TTxBlock*>(carrier->First()));
    // Taken out of the carrier before FreeFigures, which would otherwise free the block about to
    // be placed.
    if (block) carrier->Remove(block.get());
    carrier->FreeFigures();
    TTxFigureSet* page = PageOf(document_);
    if (!block || !page) return;
    document_->InsertItem(block.get(), LastMouseUp, this);
    TTxBlock* placed = block.release();  // the page owns it now
    // The block carries the scale it was copied at. Dividing by the page's scale keeps the product
    // equal: copied at 2 and pasted on a page at 4, it gets 0.5, and 0.5 * 4 is 2 again.
    placed->SetScale(placed->GetScale() / page->GetScale());
    TTxBlock::ExplodeInto(placed, this);
    // Exploded, the block is in no list any more.
    auto* list = dynamic_cast<TUndoSaveComponentList*>(placed->Owner);
    // A block still listed by its owner belongs to that list and must not be deleted here.
    if (!list || list->IndexOf(placed) < 0) delete placed;
  } catch (const Exception&) {
  }
}

// Each original is replaced by its clone at the same index, so the count stays the same and the
// loop does not visit its own clones. Afterwards the copies are selected, and SaveUndo records
// them as added.
void TDocView::DuplicateSelection() {
  if (!document_) return;
  for (Integer i = 0; i < selection_.GetCount(); ++i) {
    auto* item = dynamic_cast<TDocItem*>(selection_.GetItem(i));
    if (!item) continue;
    Deselect(item);
    std::unique_ptr<TDocItem> clone(item->Clone());
    if (!clone) {
      // Deselect has already removed the original; putting it back keeps the indices in step.
      selection_.Insert(i, item);
      continue;
    }
    TDocItem* c = clone.get();
    // Logical Y grows upward, so the copy lands to the right of and below the original.
    c->MoveBy(this, 10, -10);
    document_->InsertItem(c, Point(0, 0), this);
    clone.release();
    document_->NotifyFigureAdded(c);
    selection_.Insert(i, c);
  }
  SaveUndo(1);
}

// Takes ownership of the block and frees the previous one. Passing the block already held changes
// nothing, as deleting it would leave a dangling pointer.
void TDocView::SetPendingBlock(TTxBlock* block) {
  if (block == PendingBlock) return;
  delete PendingBlock;
  PendingBlock = block;
}

void TDocView::SetPendingBlockClone(TTxBlock* block) {
  // Only a copy is stored, so the caller keeps its block; null clears the pending one.
  SetPendingBlock(block ? dynamic_cast<TTxBlock*>(block->Clone()) : nullptr);
}

// ---- zoom ----

void TDocView::RecordZoom(double scale) {
  // A full history drops its oldest entry by shifting the rest down one place. The count then
  // stays at the maximum, and the new entry always goes into the last used slot.
  if (ZoomCount == kZoomHistorySize)
    std::move(ZoomHistory + 1, ZoomHistory + kZoomHistorySize, ZoomHistory);
  else
    ++ZoomCount;
  ZoomHistory[ZoomCount - 1] = TZoomEntry{scale, GetHorzPosition(), GetVertPosition()};
  if (document_) document_->SetModified(true);
}

void TDocView::SetZoom(double scale) {
  TTxFigureSet* page = PageOf(document_);
  if (!page) return;
  page->SetScale(scale);
  RecordZoom(scale);
}

void TDocView::ZoomToFit() {
  TTxFigureSet* page = PageOf(document_);
  if (!page) return;
  TPoint s;
  document_->GetPageSize(s);
  const double fx = double(ClientWidth() - 20) / s.X, fy = double(ClientHeight() - 20) / s.Y;
  // The smaller factor makes both directions fit. A client area of 820 by 620 and a page of 1000
  // by 1200 give 0.8 and 0.5, so a scale of 2 becomes 1.
  page->SetScale(page->GetScale() * std::min(fx, fy));
  RecordZoom(page->GetScale());
}

// ---- painting ----

void TDocView::Paint() {
  if (document_) {
    TCanvas& dc = canvas_;
    if (TTxFigureSet* page = PageOf(document_)) page->ScaleMode = ScaleMode;
    const Integer saved = dc.SaveDC();
    // With the mapping set, the clip box comes back in logical units, which PaintTo needs; it is
    // converted to pixels below only to size the bitmap.
    PrepareDC(dc);
    TRect c;
    dc.GetClipBox(c);
    NormalizeRect(c, 0);
    TPoint a = dc.LPtoDP(Point(c.Left, c.Top)), b = dc.LPtoDP(Point(c.Right, c.Bottom));
    TRect d = Rect(a.X, a.Y, b.X, b.Y);
    NormalizeRect(d, 0);
    if (d.Width() > 0 && d.Height() > 0) {
      TMemorySurface bitmap(d.Width(), d.Height());
      TCanvas mem(&bitmap);
      PrepareDC(mem);
      // The bitmap covers just the clip area, so the drawing is shifted to bring that area's
      // corner to the bitmap's origin: when d.Left is 300, window pixel 300 lands in column 0.
      mem.OffsetViewportOrgEx(-d.Left, -d.Top);
      // Moving the brush origin along with the clip area keeps brush patterns at the same place in
      // the window, so partial repaints join without a seam.
      mem.SetBrushOrg(Point(ClientWidth() - d.Left, ClientHeight() - d.Top));
      mem.IntersectClipRect(c.Left, c.Top, c.Right, c.Bottom);
      mem.Brush()->SetStyle(bsSolid);
      mem.Brush()->SetColor(GetColor());
      mem.FillRect(c);
      document_->PaintTo(&mem, this, c);
      const bool single = selection_.GetCount() == 1;
      // Drawn after the document, so the handles lie on top of the figures.
      for (TMyPersistent* p : selection_.Items)
        if (auto* item = dynamic_cast<TDocItem*>(p)) item->DrawHandles(&mem, 1, this, single);
      // Both canvases return to plain pixel coordinates, so that the copy is one to one, neither
      // flipped nor offset. RestoreDC then brings back the window canvas's state.
      mem.SetMapMode(MM_TEXT);
      mem.SetViewportOrgEx(0, 0);
      mem.SetWindowOrgEx(0, 0);
      dc.SetMapMode(MM_TEXT);
      dc.SetViewportOrgEx(0, 0);
      dc.SetWindowOrgEx(0, 0);
      dc.BitBlt(d.Left, d.Top, d.Width(), d.Height(), &mem, 0, 0, SRCCOPY);
    }
    dc.RestoreDC(saved);
    CrosshairShown = false;
    DrawSnapMarker();
  }
  TScaleScrollBox::Paint();
}

void TDocView::Resize() {
  Invalidate();
  TScaleScrollBox::Resize();
}

// ---- mouse and keys ----

void TDocView::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TScaleScrollBox::MouseDown(button, shift, x, y);
  // The right button acts on its release, in MouseUp.
  if (button != mbLeft) return;
  if (ToolTakesMouse())
    Tool->MouseDown(this, shift, Point(x, y));
  else if (document_ && Active && IsReadOnlyView())
    PickAt(Point(x, y), shift);
}

// Needs a document. Without Shift, a click on empty space clears the selection, and one on an
// unselected figure selects it alone. With Shift, a click toggles the figure and empty space
// changes nothing. A plain click on a selected figure keeps the whole selection.
void TDocView::PickAt(const TPoint& device, TShiftState shift) {
  TPoint l = device;
  DPtoLPPoint(l);
  TDocItem* f = document_->FindItemAt(l, nullptr, 1);
  if (!f) {
    if (!(shift & ssShift)) Select(nullptr, false);
  } else if (!IsSelected(f)) {
    Select(f, (shift & ssShift) != 0);
  } else if (shift & ssShift) {
    Deselect(f);
  }
}

void TDocView::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TScaleScrollBox::MouseUp(button, shift, x, y);
  TPoint l = Point(x, y);
  DPtoLPPoint(l);
  // Kept in logical units for each button, even when no tool takes the mouse, because pasting puts
  // the block here.
  LastMouseUp = l;
  if (!ToolTakesMouse()) return;
  if (button == mbLeft)
    Tool->MouseUp(this, shift, Point(x, y));
  else if (button == mbRight)
    Tool->RightClick(this, shift, Point(x, y));
}

void TDocView::MouseMove(TShiftState shift, Integer x, Integer y) {
  TScaleScrollBox::MouseMove(shift, x, y);
  if (!ToolTakesMouse()) return;
  // Runs before the tool's own move handler, because the point path of the tools uses the current
  // snap result.
  if (Mode < 4 || Mode > 6) TrackSnap(Point(x, y));
  Tool->MouseMove(this, shift, Point(x, y));
}

void TDocView::KeyDown(Word& key, TShiftState shift) {
  TScaleScrollBox::KeyDown(key, shift);
  switch (key) {
    case VK_PRIOR:
      SetVertPosition(std::max(0, GetVertPosition() - ClientHeight()));
      return;
    case VK_NEXT:
      SetVertPosition(std::min(VertScrollBar.Range, GetVertPosition() + ClientHeight()));
      return;
    case VK_F8:
      Environment().Ortho = !Environment().Ortho;
      return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      if (selection_.GetCount() == 0 || !document_) return;
      // The arrows move the selected figures: a read-only view refuses them audibly.
      if (IsReadOnlyView()) {
        MessageBeep(0);
        return;
      }
      const double sx = Environment().ArrowStepX, sy = Environment().ArrowStepY;
      const double dx = key == VK_LEFT ? -sx : key == VK_RIGHT ? sx : 0;
      // Up is positive because logical Y grows upward.
      const double dy = key == VK_UP ? sy : key == VK_DOWN ? -sy : 0;
      document_->SetModified(true);
      // Saved before the loop, so the undo step holds the old positions and one key press is one
      // step for the whole selection.
      SaveUndo(2);
      for (TMyPersistent* p : std::vector<TMyPersistent*>(selection_.Items))
        if (auto* item = dynamic_cast<TDocItem*>(p)) item->MoveBy(this, dx, dy);
      return;
    }
    default:
      return;
  }
}

}  // namespace kx
