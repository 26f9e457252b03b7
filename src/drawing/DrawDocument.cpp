/*
 * Links a drawing's document with its views, its items and the mouse tools that act on it. Changes
 * flow from an item to its document and on to each attached view, as an Update hint or as a
 * message carrying the item. Views holds plain pointers kept by AddView and RemoveView, while the
 * tools belong to the document. A tool's press may confine the cursor, so it must be followed by
 * the release that frees it.
 */
#include "drawing/DrawDocument.h"

#include <algorithm>

#include "platform/graphics/Canvas.h"

namespace kx {

// ---- TDocument ----

KX_DRAW_CLASS_INFO(TDocument, TMyPersistent)

TDocument::TDocument(TMyPersistent* owner) : TMyPersistent(owner) {}

// Each SetDocument(nullptr) must take its view out of Views, or this loop never ends.
TDocument::~TDocument() {
  while (!Views.empty()) Views.front()->SetDocument(nullptr);
  // Views point at tools owned here, so the tools go only after the last view has let go.
  Tools.clear();
}

void TDocument::SelectInViews(TDocItem* item) {
  // Walks a copy, since a view that attaches or detaches during the call would change Views under
  // the iterator.
  for (TDocView* v : std::vector<TDocView*>(Views)) v->Select(item, false);
}

void TDocument::DeleteItem(TDocItem* item) {
  Modified = true;
  NotifyFigureRemoved(item);
}

void TDocument::AddView(TDocView* view) {
  // A view is listed once: RemoveView erases a single entry, so a duplicate would stay behind as a
  // stale pointer.
  if (std::find(Views.begin(), Views.end(), view) == Views.end()) Views.push_back(view);
}

void TDocument::RemoveView(TDocView* view) {
  auto it = std::find(Views.begin(), Views.end(), view);
  if (it != Views.end()) Views.erase(it);
}

TDrawTool* TDocument::FindTool(TClass figureClass) const {
  for (const auto& t : Tools)
    if (t->FigureClass == figureClass) return t.get();
  return nullptr;
}

void TDocument::UpdateAllViews(TObject* sender, Integer hint, TPersistent* item) {
  for (TDocView* v : std::vector<TDocView*>(Views)) v->Update(sender, hint, item);
}

void TDocument::SendToViews(Cardinal msg, TDocItem* figure) {
  Modified = true;
  for (TDocView* v : std::vector<TDocView*>(Views)) v->Perform(msg, 0, LPARAM(figure));
}

void TDocument::NotifyFigureAdded(TDocItem* figure) { SendToViews(WM_FIGUREADDED, figure); }
void TDocument::NotifyFigureRemoved(TDocItem* figure) { SendToViews(WM_FIGUREREMOVED, figure); }

void TDocument::ReadData(TReader& reader) {
  TMyPersistent::ReadData(reader);
  // The values carry no names in the stream, so the reads must match WriteData one for one.
  DisplayScale = reader.ReadFloat();
  Setting0 = reader.ReadInteger();
  Setting1 = reader.ReadInteger();
  Setting2 = reader.ReadInteger();
  Setting4 = reader.ReadInteger();
  Setting3 = reader.ReadInteger();
  Setting5 = reader.ReadInteger();
  AltScale = reader.ReadFloat();
  Option = reader.ReadBoolean();
}

void TDocument::WriteData(TWriter& writer) {
  TMyPersistent::WriteData(writer);
  writer.WriteFloat(DisplayScale);
  writer.WriteInteger(Setting0);
  writer.WriteInteger(Setting1);
  writer.WriteInteger(Setting2);
  writer.WriteInteger(Setting4);
  writer.WriteInteger(Setting3);
  writer.WriteInteger(Setting5);
  writer.WriteFloat(AltScale);
  writer.WriteBoolean(Option);
}

void TDocument::Refresh() {
  TMyPersistent::Refresh();
  Recalculate();
}

void TDocument::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TDocument*>(dest);
  if (!d) return TMyPersistent::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->DisplayScale = DisplayScale;
    d->Setting0 = Setting0;
    d->Setting1 = Setting1;
    d->Setting2 = Setting2;
    d->Setting3 = Setting3;
    d->Setting4 = Setting4;
    d->Setting5 = Setting5;
    d->Option = Option;
  });
}

// ---- TDocItem ----

KX_DRAW_CLASS_INFO(TDocItem, TMyPersistent)

void TDocItem::InvalidateIn(TDocView* view) {
  if (view)
    view->InvalidateItem(this);
  else
    Invalidate();
}

void TDocItem::DrawHandles(TCanvas* dc, Byte mode, TDocView*, bool) {
  if (mode != 1 && mode != 2) return;
  for (Integer i = 1; i <= GetHandleCount(); ++i) {
    TPoint p;
    GetHandle(i, p);
    PatBlt(dc, p.X - 3, p.Y - 3, 6, 6, DSTINVERT);
  }
}

void TDocItem::GetHandleRect(Integer index, TDocView* view, TRect& r) {
  if (!view) return;
  TPoint p;
  GetHandle(index, p);
  // Boxing the point in device pixels keeps the square's size at any zoom: device point (100, 50)
  // gives 97 to 103 by 47 to 53. Logical y runs up, so the way back can swap top and bottom, hence
  // the normalising.
  view->LogicalToDevice(p);
  TRect d = Rect(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
  view->DeviceToLogical(d);
  NormalizeRect(d, 0);
  r = d;
}

bool TDocItem::IntersectsRect(const TRect& r) {
  TRect b;
  GetBounds(b);
  TRect c = r;
  NormalizeRect(b, 0);
  NormalizeRect(c, 0);
  // Strict comparison: boxes that only touch do not intersect. For 0 to 10 against 10 to 20 the
  // test is 10 < 10, which fails.
  return std::max(b.Left, c.Left) < std::min(b.Right, c.Right) &&
         std::max(b.Top, c.Top) < std::min(b.Bottom, c.Bottom);
}

void TDocItem::Invalidate() {
  if (Document) Document->UpdateAllViews(nullptr, uhInvalidateItem, this);
}

void TDocItem::SetDocModified() {
  if (Document) Document->SetModified(true);
}

// Works only for classes the registry can find by name. The copy has no owner, and it is freed if
// Assign throws. The static cast holds because the name is that of this item's own class.
TDocItem* TDocItem::CloneByClass() {
  std::unique_ptr<TMyPersistent> copy = CreateDrawObject(ClassName(), nullptr);
  copy->Assign(this);
  return static_cast<TDocItem*>(copy.release());
}

// ---- TDrawTool ----

TDrawTool::~TDrawTool() { TDrawTool::Reset(); }

void TDrawTool::MouseDown(TDocView* view, TShiftState, const TPoint& p) {
  StartPoint = p;
  CurrentPoint = p;
  if (State != 2 && State != 3) return;
  // Keep the cursor on the page while a figure is dragged.
  TRect page;
  if (TDocument* doc = view->GetDocument())
    doc->GetPageBounds(page);
  view->LogicalToDevice(page);
  NormalizeRect(page, 0);
  TRect client = view->GetClientRect();
  // Limits the cursor to the part of the page that is visible in the window; ClipCursor then needs
  // it in screen coordinates.
  TRect r = Rect(std::max(client.Left, page.Left), std::max(client.Top, page.Top),
                 std::min(client.Right, page.Right), std::min(client.Bottom, page.Bottom));
  TPoint a = view->ClientToScreen(Point(r.Left, r.Top));
  TPoint b = view->ClientToScreen(Point(r.Right, r.Bottom));
  TRect screen = Rect(a.X, a.Y, b.X, b.Y);
  NormalizeRect(screen, 0);
  ClipCursor(&screen);
  view->Invalidate();
}

void TDrawTool::RightClick(TDocView* view, TShiftState, const TPoint&) { view->SetTool(TDocItem::StaticClass()); }

// Lifts the clipping set by MouseDown, whatever the state. States 8 and 11 outlive the release;
// the others fall back to idle.
void TDrawTool::MouseUp(TDocView*, TShiftState, const TPoint&) {
  ClipCursor(nullptr);
  ReleaseCapture();
  if (State != 8 && State != 11) State = 0;
}

void TDrawTool::MouseMove(TDocView*, TShiftState, const TPoint& p) { CurrentPoint = p; }

}  // namespace kx
