/*
 * Turns mouse events in a view into new figures, changes to existing ones and undo steps. In most
 * drawing tools the first click makes a figure and puts it on the page, moves update it or draw a
 * rubber band, and a later click or a right click finishes or cancels. Some tools build the final
 * figure directly; others collect points in a temporary polyline and define the figure from it at
 * the end. A band is erased by drawing it again, so its end points may not change in between.
 * Reset frees whatever figure a tool still holds, so finishing a figure must clear the tool's
 * pointer to it.
 */
#include "drawing/tools/DrawTools.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "drawing/Block.h"
#include "drawing/Environment.h"
#include "drawing/FigurePoint.h"
#include "drawing/project/FiguresDoc.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

namespace {

constexpr double kRadToDeg = 180.0 / kPi;

TFiguresDoc* FiguresDocOf(TDocView* view) { return dynamic_cast<TFiguresDoc*>(view->GetDocument()); }

// Falls back to 1 when the view shows no figures document.
double PageScale(TDocView* view) {
  TFiguresDoc* doc = FiguresDocOf(view);
  return doc ? doc->Page->GetScale() : 1.0;
}

bool IsClass(TClass c, const char* name) { return c && c->ClassName == name; }

// A new figure of the class through its virtual constructor, without owner; nullptr for a class
// that is not a figure.
TCustomFigure* NewFigure(TClass c) {
  if (!c || !c->Factory) return nullptr;
  // The unique_ptr frees an object that turns out not to be a figure; release hands a real one to
  // the caller, who then owns it.
  std::unique_ptr<TPersistent> obj(c->Create(nullptr));
  auto* f = dynamic_cast<TCustomFigure*>(obj.get());
  if (f) obj.release();
  return f;
}

TPoint Logical(TDocView* view, const TPoint& device) {
  TPoint l = device;
  view->DPtoLPPoint(l);
  return l;
}

TPoint Device(TDocView* view, const TFloatPoint& logical) {
  TPoint d = FloatToPoint(logical);
  view->LPtoDPPoint(d);
  return d;
}

// Keeps the longer of the two distances from R and drops the other: (30, 10) seen from (0, 0)
// gives (30, 0). Equal distances give the horizontal step.
TFloatPoint OrthoStep(const TFloatPoint& p, const TFloatPoint& r) {
  if (std::fabs(p.X - r.X) >= std::fabs(p.Y - r.Y)) return {p.X, r.Y};
  return {r.X, p.Y};
}

// Puts a new figure on the page at the front of the current layer.
void Insert(TDocView* view, TCustomFigure* f, const TPoint& at = TPoint{}) {
  // With the default At of (0, 0) InsertItem does not move the figure, which suits tools that set
  // its points themselves.
  view->GetDocument()->InsertItem(f, at, view);
}

// Selects the figure alone, deselects it, or deletes it from the document.
void DeleteFromDocument(TDocView* view, TCustomFigure*& f) {
  // F refers to the tool's own pointer and is cleared at the end, so a Reset that follows finds
  // nothing left to free.
  if (!f) return;
  view->Deselect(f);
  if (TDocument* doc = view->GetDocument())
    doc->DeleteItem(f);
  else
    delete f;
  f = nullptr;
}

// Frees a figure a tool still holds: off every view's selection, out of its list, then freed.
void DiscardHeld(TCustomFigure*& f) {
  // Needs no view, since it works from the figure's own links; that lets the Reset methods use it.
  if (!f) return;
  if (f->Document)
    for (TDocView* v : std::vector<TDocView*>(f->Document->Views)) v->Deselect(f);
  // A figure that belongs to no figure set may still sit in an undo list, and that list must not
  // keep a pointer to it.
  if (f->OwnerSet)
    f->OwnerSet->RemoveFigure(f);
  else
    TakeFigureFromList(dynamic_cast<TUndoSaveComponentList*>(f->Owner), f);
  delete f;
  f = nullptr;
}

// A new figure of the tool's class with the operations Ops, the mouse captured and the figure put
// on the page (at At) and held in Held; nullptr, and nothing made, for a class without them.
template <class Ops>
Ops* StartFigure(TDocView* view, TClass figureClass, TCustomFigure*& held, const TPoint& at = TPoint{}) {
  TCustomFigure* f = NewFigure(figureClass);
  auto* ops = dynamic_cast<Ops*>(f);
  // Checked before the capture and the insertion, so a failed start leaves the view, the page and
  // Held untouched.
  if (!ops) {
    delete f;
    return nullptr;
  }
  view->SetMouseCapture(true);
  // InsertItem gives the figure its page and document here, before the caller adds the first
  // point.
  Insert(view, f, at);
  held = f;
  return ops;
}

// The figure a vertex tool drew is done: it is let go and the drawing recorded as one undo step.
void EndDrawing(TDocView* view, TCustomFigure*& held) {
  // The page keeps the finished figure. If the pointer stayed set, the next Reset would free it.
  held = nullptr;
  view->SaveUndo(1);
  view->DrawingInProgress = false;
}

// Rubber bands on the view's window canvas (its XOR pen, device pixels).
void BandLine(TDocView* view, const TPoint& a, const TPoint& b) {
  // With an XOR pen the same line drawn twice restores the pixels, so this call serves for drawing
  // and for erasing.
  TCanvas* c = view->WindowCanvas();
  c->MoveTo(a.X, a.Y);
  c->LineTo(b.X, b.Y);
  view->ShowDrawn();
}

void BandRect(TDocView* view, TRect r, bool ellipse) {
  // R is a copy and may have been dragged in any direction, so its edges are put in order first.
  NormalizeRect(r, 0);
  TCanvas* c = view->WindowCanvas();
  TBrush old;
  old.Assign(*c->Brush());
  // Only the outline may be drawn: a filled shape would not be undone by drawing it a second time
  // in the same way as the XOR outline.
  c->Brush()->SetStyle(bsClear);
  if (ellipse)
    c->Ellipse(r);
  else
    c->Rectangle(r);
  c->SetBrush(old);
  view->ShowDrawn();
}

}  // namespace

// A snap wins over everything else and returns the snapped point as it is. The ortho step applies
// only when it is switched on and Ref is given, so passing nullptr turns it off for that call.
TFloatPoint ToolPoint(TDocView* view, const TPoint& device, const TFloatPoint* ref) {
  if (view->SnapKind != 0) return view->SnapPoint;
  TFloatPoint p = PointToFloat(Logical(view, device));
  if (ref && Environment().Ortho) p = OrthoStep(p, *ref);
  return p;
}

// ---- one point ----

void TOnePointTool::MouseDown(TDocView* view, TShiftState shift, const TPoint& p) {
  TDrawTool::MouseDown(view, shift, p);
  const TPoint at = FloatToPoint(ToolPoint(view, p, nullptr));
  TCustomFigure* f = NewFigure(FigureClass);
  if (!f) return;
  // The inverse of the page scale: on a page of scale 2 the figure gets 0.5.
  f->SetScale(1 / PageScale(view));
  Insert(view, f, at);
  view->GetDocument()->NotifyFigureAdded(f);
  view->Select(f, false);
  // Kind 1 is used for figures just added, kind 2 for changes to existing ones. The step is taken
  // from the selection, so Select has to come first.
  view->SaveUndo(1);
  LastPoint = at;
}

void TOnePointTool::MouseMove(TDocView* view, TShiftState shift, const TPoint& p) {
  TDrawTool::MouseMove(view, shift, p);
  view->DrawCrosshair(p);
}

// ---- free curve ----

void TPenLineTool::MouseDown(TDocView* view, TShiftState shift, const TPoint& p) {
  TDrawTool::MouseDown(view, shift, p);
  const TPoint at = FloatToPoint(ToolPoint(view, p, nullptr));
  auto* curve = StartFigure<TPointCurveOps>(view, FigureClass, Figure, at);
  if (!curve) return;
  curve->AddPoint(at);
  view->Select(Figure, false);
}

void TPenLineTool::MouseMove(TDocView* view, TShiftState shift, const TPoint& p) {
  view->DrawCrosshair(p);
  // Between press and release each move adds a point straight from the mouse; a snap affects the
  // first point only.
  if (auto* curve = dynamic_cast<TPointCurveOps*>(Figure)) curve->AddPoint(Logical(view, p));
  TDrawTool::MouseMove(view, shift, p);
}

void TPenLineTool::MouseUp(TDocView* view, TShiftState shift, const TPoint& p) {
  if (Figure) view->GetDocument()->NotifyFigureAdded(Figure);
  // Letting go of the curve stops later moves from adding to it and keeps Reset from freeing it.
  Figure = nullptr;
  TDrawTool::MouseUp(view, shift, p);
}

// ---- polygon ----

void TPolygonTool::MouseDown(TDocView* view, TShiftState shift, const TPoint& p) {
  // The first click makes the polygon with one vertex. Later clicks add none: they fix the vertex
  // that MouseMove has been dragging and only record where it is.
  if (!Figure) {
    const TFloatPoint at = ToolPoint(view, p, nullptr);
    auto* polygon = StartFigure<TPolygonOps>(view, FigureClass, Figure);
    if (!polygon) return;
    polygon->AddVertex(at);
    view->Select(Figure, false);
    RubberVertex = false;
    view->DrawingInProgress = true;
    LastVertex = at;
  } else {
    LastVertex = ToolPoint(view, p, &LastVertex);
    RubberVertex = false;  // the vertex that followed the mouse stays
  }
  view->LastFixedPoint = FloatToPoint(LastVertex);
  TDrawTool::MouseDown(view, shift, FloatToPoint(LastVertex));
}

void TPolygonTool::MouseMove(TDocView* view, TShiftState shift, const TPoint& p) {
  if (auto* polygon = dynamic_cast<TPolygonOps*>(Figure)) {
    view->DrawCrosshair(p);
    CursorPoint = ToolPoint(view, p, &LastVertex);
    // The first move after a click adds a floating vertex and the following moves shift it. While
    // RubberVertex is set, the vertex count is therefore one higher than the number of clicks.
    if (RubberVertex) {
      polygon->MoveLastVertex(CursorPoint);
    } else {
      polygon->AddVertex(CursorPoint);
      RubberVertex = true;
    }
  }
  TDrawTool::MouseMove(view, shift, p);
}

void TPolygonTool::RightClick(TDocView* view, TShiftState shift, const TPoint& p) {
  if (auto* polygon = dynamic_cast<TPolygonOps*>(Figure)) {
    // The floating vertex goes before the count is taken. Two clicks and a floating corner thus
    // count as 2 and cancel the polygon; three clicked corners keep it.
    if (RubberVertex) {
      polygon->DeleteLastVertex();
      RubberVertex = false;
    }
    if (polygon->GetVertexCount() > 2) {
      view->GetDocument()->NotifyFigureAdded(Figure);
      Finish(view);
    } else {
      Cancel(view);
    }
  }
  TDrawTool::RightClick(view, shift, p);
}

void TPolygonTool::Finish(TDocView* view) { EndDrawing(view, Figure); }

void TPolygonTool::Cancel(TDocView* view) {
  DeleteFromDocument(view, Figure);
  Reset();
  view->DrawingInProgress = false;
}

void TPolygonTool::Reset() {
  DiscardHeld(Figure);
  RubberVertex = false;
  TDrawTool::Reset();
}

// ---- multi-line ----

void TMultiLineTool::MouseDown(TDocView* view, TShiftState shift, const TPoint& p) {
  TFloatPoint at;
  if (!Figure) {
    at = ToolPoint(view, p, nullptr);
    auto* chain = StartFigure<TVertexChainOps>(view, FigureClass, Figure);
    if (!chain) return;
    chain->AddVertex(at, 0, 0);
    view->Select(Figure, false);
    view->DrawingInProgress = true;
  } else {
    // The band runs from LastVertex, so it has to be erased before that point changes below.
    if (rubber_) BandLine(view, Device(view, LastVertex), Device(view, CursorPoint));
    rubber_ = false;
    at = ToolPoint(view, p, &LastVertex);
    // The cast cannot fail: StartFigure accepted the figure only because it has these operations.
    dynamic_cast<TVertexChainOps*>(Figure)->AddVertex(at, 0, 0);
    view->Select(Figure, false);
  }
  view->LastFixedPoint = FloatToPoint(at);
  LastVertex = at;
  TDrawTool::MouseDown(view, shift, p);
}

void TMultiLineTool::MouseMove(TDocView* view, TShiftState shift, const TPoint& p) {
  if (Figure) {
    view->DrawCrosshair(p);
    // The old band is erased while CursorPoint still holds its end; only then is the point moved
    // and the new band drawn.
    if (rubber_) BandLine(view, Device(view, LastVertex), Device(view, CursorPoint));
    CursorPoint = ToolPoint(view, p, &LastVertex);
    BandLine(view, Device(view, LastVertex), Device(view, CursorPoint));
    rubber_ = true;
  }
  TDrawTool::MouseMove(view, shift, p);
}

void TMultiLineTool::RightClick(TDocView* view, TShiftState shift, const TPoint& p) {
  if (rubber_) BandLine(view, Device(view, LastVertex), Device(view, CursorPoint));
  rubber_ = false;
  if (auto* chain = dynamic_cast<TVertexChainOps*>(Figure)) {
    TTxCollectBxdy* vertices = chain->GetVertices();
    // A single vertex makes no line, so the figure is deleted; from two vertices on it is kept.
    if (!vertices || vertices->GetCount() <= 1) {
      Cancel(view);
    } else {
      view->GetDocument()->NotifyFigureAdded(Figure);
      Finish(view);
    }
  }
  TDrawTool::RightClick(view, shift, p);
}

void TMultiLineTool::Finish(TDocView* view) { EndDrawing(view, Figure); }

void TMultiLineTool::Cancel(TDocView* view) {
  if (rubber_) BandLine(view, Device(view, LastVertex), Device(view, CursorPoint));
  rubber_ = false;
  DeleteFromDocument(view, Figure);
  Reset();
  view->DrawingInProgress = false;
}

void TMultiLineTool::Reset() {
  DiscardHeld(Figure);
  // No view is at hand here to erase a band on, so the flag is only cleared. Cancel erases before
  // it calls this.
  rubber_ = false;
  TDrawTool::Reset();
}

// ---- tools with a temporary polyline ----

bool TPointsTool::StartTempLine(TDocView* view) {
  // The temporary line is an ordinary TMulLine figure on the page, so it is painted along with the
  // others until DropTempLine deletes it. False means that the class could not be made and nothing
  // was put on the page.
  TCustomFigure* line = NewFigure(GetClass("TMulLine"));
  if (!dynamic_cast<TVertexChainOps*>(line)) {
    delete line;
    return false;
  }
  Insert(view, line);
  TempLine = line;
  return true;
}

void TPointsTool::AddTempVertex(TDocView* view, const TFloatPoint& p) {
  // Call only after StartTempLine has returned true, since the cast is not checked.
  dynamic_cast<TVertexChainOps*>(TempLine)->AddVertex(p, 0, 0);
  view->Select(TempLine, false);
}

// Gives 0 when there is no temporary line, so callers can test the count alone.
Integer TPointsTool::TempVertexCount() {
  auto* chain = dynamic_cast<TVertexChainOps*>(TempLine);
  TTxCollectBxdy* vertices = chain ? chain->GetVertices() : nullptr;
  return vertices ? vertices->GetCount() : 0;
}

// Builds the real figure from the collected points, then drops the temporary line. With fewer than
// two points only the line is dropped.
void TPointsTool::MakeFigure(TDocView* view) {
  if (TempVertexCount() >= 2) {
    TCustomFigure* f = nullptr;
    // A block waiting in the view is placed instead of a new, empty one. The view's pointer is
    // cleared because the page takes the block over.
    if (IsClass(FigureClass, "TTxBlock") && view->PendingBlock) {
      f = view->PendingBlock;
      view->PendingBlock = nullptr;
    } else {
      f = NewFigure(FigureClass);
    }
    if (f) {
      Insert(view, f);
      // The points still belong to the temporary line, so the line may be deleted only after this
      // call.
      f->DefineFromPoints(dynamic_cast<TVertexChainOps*>(TempLine)->GetVertices());
      view->GetDocument()->NotifyFigureAdded(f);
      view->Select(f, false);
      view->SaveUndo(1);
    }
  }
  DropTempLine(view);
}

void TPointsTool::DropTempLine(TDocView* view) { DeleteFromDocument(view, TempLine); }

void TPointsTool::DrawBand(TDocView* view) { BandLine(view, Device(view, LastVertex), Device(view, CursorPoint)); }

// Must run before LastVertex or CursorPoint changes; otherwise the second drawing misses the first
// and leaves both on the screen.
void TPointsTool::EraseBand(TDocView* view) {
  if (band_) DrawBand(view);
  band_ = false;
}

void TPointsTool::Finish(TDocView* view) {
  MakeFigure(view);
  // In the document's tool table TDocItem is the class of the select tool, so the view goes back
  // to selecting after one figure.
  view->SetTool(TDocItem::StaticClass());
}

void TPointsTool::RightClick(TDocView* view, TShiftState shift, const TPoint& p) {
  EraseBand(view);
  Cancel(view);
  TDrawTool::RightClick(view, shift, p);
}

// Follows the mouse with the band from the last vertex. Ref is the point for the ortho step, or
// nullptr for none; without a temporary line only the base class hears of the move.
void TPointsTool::TrackBand(TDocView* view, const TPoint& p, const TFloatPoint* ref) {
  if (TempLine) {
    view->DrawCrosshair(p);
    EraseBand(view);
    CursorPoint = ToolPoint(view, p, ref);
    DrawBand(view);
    band_ = true;
  }
  TDrawTool::MouseMove(view, 0, p);
}

// The band goes first: Reset merely clears its flag and would leave it on the screen.
void TPointsTool::Cancel(TDocView* view) {
  EraseBand(view);
  DropTempLine(view);
  Reset();
}

void TPointsTool::Reset() {
  DiscardHeld(TempLine);
  band_ = false;
  TDrawTool::Reset();
}

// ---- multi-point ----

void TMultiPointTool::MouseDown(TDocView* view, TShiftState shift, const TPoint& p) {
  TFloatPoint at;
  if (!TempLine) {
    at = ToolPoint(view, p, nullptr);
    if (!StartTempLine(view)) return;
    view->SetMouseCapture(true);
    AddTempVertex(view, at);
    view->DrawingInProgress = true;
  } else {
    // Erased while LastVertex is still the point from which the band was drawn.
    EraseBand(view);
    at = ToolPoint(view, p, &LastVertex);
    AddTempVertex(view, at);
  }
  view->LastFixedPoint = FloatToPoint(at);
  LastVertex = at;
  TDrawTool::MouseDown(view, shift, p);
}

void TMultiPointTool::MouseMove(TDocView* view, TShiftState, const TPoint& p) { TrackBand(view, p, &LastVertex); }

void TMultiPointTool::RightClick(TDocView* view, TShiftState shift, const TPoint& p) {
  EraseBand(view);
  if (TempLine) {
    // Two points are enough for a figure; a single one is cancelled.
    if (TempVertexCount() > 1)
      Finish(view);
    else
      Cancel(view);
  }
  TDrawTool::RightClick(view, shift, p);
}

// Does not change the tool, unlike TPointsTool::Finish, so the next click starts another figure of
// the same class.
void TMultiPointTool::Finish(TDocView* view) {
  MakeFigure(view);
  view->DrawingInProgress = false;
}

void TMultiPointTool::Cancel(TDocView* view) {
  TPointsTool::Cancel(view);
  view->DrawingInProgress = false;
}

// ---- two points ----

Integer TTwoPointTool::BandShape() const {
  // The result selects the band: 3 is a circle about the first point, 2 an ellipse in the box of
  // the two points, 1 that box itself, and 0 a plain line.
  if (IsClass(FigureClass, "TCircle")) return 3;
  if (IsClass(FigureClass, "TEllipse")) return 2;
  for (const char* name : {"TmyRectangle", "TTxOle", "TTxBlock", "TmyRoundRect", "TTxPicture"})
    if (IsClass(FigureClass, name)) return 1;
  return 0;
}

// Decides the ortho step for the second click, while MouseMove decides it by BandShape. A class
// added to one of them must get the same answer from the other, or the figure will not end where
// the band showed it.
bool TTwoPointTool::UsesOrtho() const {
  for (const char* name : {"TNormalLine", "TConstructionLine", "TArrowLine", "TPoleRect", "TmyRegularPolygon", "TCircle"})
    if (IsClass(FigureClass, name)) return true;
  return false;
}

void TTwoPointTool::DrawBand(TDocView* view) {
  const TPoint a = Device(view, LastVertex), b = Device(view, CursorPoint);
  switch (BandShape()) {
    case 3: {
      // The distance between the points is the radius: from (0, 0) to (30, 40) it is 50 and the
      // box runs from -50 to 50. Working in double keeps the squares from overflowing Integer.
      const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
      const Integer r = RoundToInt(std::sqrt(dx * dx + dy * dy));
      BandRect(view, Rect(a.X - r, a.Y - r, a.X + r, a.Y + r), true);
      BandLine(view, a, b);
      break;
    }
    case 2:
    case 1:
      BandRect(view, Rect(a.X, a.Y, b.X, b.Y), BandShape() == 2);
      break;
    default:
      BandLine(view, a, b);
      break;
  }
}

void TTwoPointTool::MouseDown(TDocView* view, TShiftState, const TPoint& p) {
  // The first click only starts the temporary line and returns; the second adds its point and
  // finishes at once.
  if (!TempLine) {
    const TFloatPoint at = ToolPoint(view, p, nullptr);
    if (!StartTempLine(view)) return;
    view->SetMouseCapture(true);
    AddTempVertex(view, at);
    FirstPoint = at;
    LastVertex = at;
    return;
  }
  EraseBand(view);
  const TFloatPoint at = ToolPoint(view, p, UsesOrtho() ? &FirstPoint : nullptr);
  AddTempVertex(view, at);
  LastVertex = at;
  Finish(view);
}

void TTwoPointTool::MouseMove(TDocView* view, TShiftState, const TPoint& p) {
  // Rectangles and ellipses take the snap only; lines and circles also the ortho step.
  const Integer shape = BandShape();
  TrackBand(view, p, shape == 1 || shape == 2 ? nullptr : &LastVertex);
}

// Makes a figure from two given points without the mouse. It takes the same way through the
// temporary line and Finish as two clicks do, so selection, undo step and tool change are the
// same. Nothing happens while a drawing is under way.
void TTwoPointTool::PlaceFigure(TDocView* view, const TFloatPoint& p1, const TFloatPoint& p2) {
  if (!view->GetDocument() || TempLine || !StartTempLine(view)) return;
  AddTempVertex(view, p1);
  AddTempVertex(view, p2);
  Finish(view);
}

// ---- three points ----

void TThreePointTool::MouseDown(TDocView* view, TShiftState, const TPoint& p) {
  const TFloatPoint at = ToolPoint(view, p, nullptr);
  if (!TempLine) {
    if (!StartTempLine(view)) return;
    view->SetMouseCapture(true);
  }
  // Before the first point there is no band and this does nothing; later it clears the band while
  // LastVertex still matches it.
  EraseBand(view);
  AddTempVertex(view, at);
  LastVertex = at;
  // The third point completes the figure, with no right click needed.
  if (TempVertexCount() > 2) Finish(view);
}

void TThreePointTool::MouseMove(TDocView* view, TShiftState, const TPoint& p) { TrackBand(view, p, nullptr); }

// ---- dimension line ----

void TBzLineTool::MouseDown(TDocView* view, TShiftState, const TPoint& p) {
  // Three clicks make the figure: the first sets the start of the measured distance, the second
  // its end, the third accepts the offset.
  if (!Figure) {
    const TFloatPoint start = ToolPoint(view, p, nullptr);
    auto* arrow = StartFigure<TArrowLineOps>(view, FigureClass, Figure);
    if (!arrow) return;
    MeasureStart = start;
    arrow->SetStartPoint(MeasureStart);
    view->Select(Figure, false);
    MeasureEnd = MeasureStart;
    EndFixed = false;
  } else if (!EndFixed) {
    MeasureEnd = ToolPoint(view, p, nullptr);
    dynamic_cast<TArrowLineOps*>(Figure)->SetEndPoint(MeasureEnd);
    view->Select(Figure, false);
    EndFixed = true;
  } else {
    // Sets no point of its own, because MouseMove has already given the figure its offset.
    Finish(view);
  }
}

void TBzLineTool::MouseMove(TDocView* view, TShiftState shift, const TPoint& p) {
  if (auto* arrow = dynamic_cast<TArrowLineOps*>(Figure)) {
    view->DrawCrosshair(p);
    const TFloatPoint c = ToolPoint(view, p, nullptr);
    // Until the second click the end follows the mouse; after it the measured points stay and only
    // the offset changes.
    if (!EndFixed) {
      MeasureEnd = c;
      arrow->SetEndPoint(MeasureEnd);
    } else if (!Environment().Ortho) {
      arrow->SetAlignedOffset(MeasureStart, MeasureEnd, c);
    } else {
      // The side of the measured box the cursor (before snapping) is on chooses the direction.
      const TPoint l = Logical(view, p);
      const double x0 = std::min(MeasureStart.X, MeasureEnd.X), x1 = std::max(MeasureStart.X, MeasureEnd.X);
      const double y0 = std::min(MeasureStart.Y, MeasureEnd.Y), y1 = std::max(MeasureStart.Y, MeasureEnd.Y);
      // For a box from (0, 0) to (100, 50), a cursor at (120, 20) gives 0 and one at (50, 60)
      // gives 1. Beyond a corner the X test comes first and gives 0. Inside the box the last
      // choice stays, so the direction does not flicker.
      if (l.X <= x0 || l.X >= x1)
        Orientation = 0;
      else if (l.Y <= y0 || l.Y >= y1)
        Orientation = 1;
      arrow->SetOrthoOffset(MeasureStart, MeasureEnd, Orientation, c);
    }
  }
  TDrawTool::MouseMove(view, shift, p);
}

void TBzLineTool::RightClick(TDocView* view, TShiftState shift, const TPoint& p) {
  Cancel(view);
  TDrawTool::RightClick(view, shift, p);
}

void TBzLineTool::Finish(TDocView* view) {
  if (!Figure) return;
  TCustomFigure* f = Figure;
  // Let go before SetTool, so that a Reset during the tool change finds nothing to free.
  Figure = nullptr;
  EndFixed = false;
  view->GetDocument()->NotifyFigureAdded(f);
  view->Select(f, false);
  view->SaveUndo(1);
  view->SetTool(TDocItem::StaticClass());
}

void TBzLineTool::Cancel(TDocView* view) {
  DeleteFromDocument(view, Figure);
  Reset();
}

void TBzLineTool::Reset() {
  DiscardHeld(Figure);
  EndFixed = false;
  Orientation = 0;
  TDrawTool::Reset();
}

// ---- spline ----

void TBezierTool::MouseDown(TDocView* view, TShiftState shift, const TPoint& p) {
  TPoint at;
  if (!Figure) {
    at = FloatToPoint(ToolPoint(view, p, nullptr));
    auto* curve = StartFigure<TPointCurveOps>(view, FigureClass, Figure, at);
    if (!curve) return;
    curve->AddPoint(at);
    view->Select(Figure, false);
    // The undo step is recorded at the first point. Finish therefore only has to let go of the
    // curve, and Cancel has to take the step back.
    view->SaveUndo(1);
  } else {
    // The band starts at StartPoint, so it is erased before the base class is given the new point
    // at the end of this method.
    if (rubber_) BandLine(view, Device(view, PointToFloat(StartPoint)), rubberEnd_);
    rubber_ = false;
    at = FloatToPoint(ToolPoint(view, p, nullptr));
    dynamic_cast<TPointCurveOps*>(Figure)->AddPoint(at);
    view->Select(Figure, false);
  }
  TDrawTool::MouseDown(view, shift, at);
}

void TBezierTool::MouseMove(TDocView* view, TShiftState shift, const TPoint& p) {
  if (Figure) {
    view->DrawCrosshair(p);
    const TPoint from = Device(view, PointToFloat(StartPoint));
    if (rubber_) BandLine(view, from, rubberEnd_);
    // Kept in device pixels, unlike the CursorPoint of the other tools, and so passed to BandLine
    // without conversion.
    rubberEnd_ = p;
    BandLine(view, from, rubberEnd_);
    rubber_ = true;
  }
  TDrawTool::MouseMove(view, shift, p);
}

void TBezierTool::RightClick(TDocView* view, TShiftState shift, const TPoint& p) {
  if (rubber_) BandLine(view, Device(view, PointToFloat(StartPoint)), rubberEnd_);
  rubber_ = false;
  if (auto* curve = dynamic_cast<TPointCurveOps*>(Figure)) {
    // One point makes no curve, so it is cancelled.
    if (curve->GetPointCount() > 1) {
      view->GetDocument()->NotifyFigureAdded(Figure);
      Finish(view);
    } else {
      Cancel(view);
    }
  }
  TDrawTool::RightClick(view, shift, p);
}

void TBezierTool::Finish(TDocView*) { Figure = nullptr; }

void TBezierTool::Cancel(TDocView* view) {
  if (Figure) {
    // The undo step recorded at the first point goes with the spline: it must never be applied
    // to a freed figure.
    if (TFiguresDoc* doc = FiguresDocOf(view)) {
      auto& undo = doc->Page->UndoList;
      // Only a step that holds this figure and nothing else is removed. The test has to come
      // before DeleteFromDocument, which clears Figure.
      if (!undo.empty() && undo.back()->Kind == 1 && undo.back()->GetCount() == 1 &&
          undo.back()->GetFigure(0) == Figure)
        undo.pop_back();
    }
    DeleteFromDocument(view, Figure);
  }
  rubber_ = false;
  Reset();
}

void TBezierTool::Reset() {
  DiscardHeld(Figure);
  rubber_ = false;
  TDrawTool::Reset();
}

// ---- mirror ----

void TMirrorTool::MouseDown(TDocView* view, TShiftState, const TPoint& p) {
  // The first click takes the waiting block and starts the axis; the second finishes. Without a
  // waiting block the click does nothing.
  if (Block) {
    Finish(view);
    return;
  }
  if (!view->PendingBlock) return;
  view->SetMouseCapture(true);
  Block = view->PendingBlock;
  // The tool owns the block from here on and deletes it in Finish or Reset.
  view->PendingBlock = nullptr;
  // The clones go onto the page in the order they were added to the block (each went to the
  // front of its list), so that clone i belongs to figure i of the mirror sources.
  TTxCollectFigure* members = Block->CurrentList;
  for (Integer i = members->GetCount() - 1; i >= 0; --i) {
    auto* clone = dynamic_cast<TCustomFigure*>(members->GetItem(i));
    if (!clone) continue;
    // Taken out of the block before it goes on the page, so that a clone is never in both lists.
    // Running downwards keeps the remaining indices valid as the list shrinks.
    Block->RemoveFigure(clone);
    Clones.push_back(clone);
    Insert(view, clone);
  }
  AxisStart = ToolPoint(view, p, nullptr);
  AxisEnd = AxisStart;
}

void TMirrorTool::MouseMove(TDocView* view, TShiftState shift, const TPoint& p) {
  if (Block) {
    view->DrawCrosshair(p);
    AxisEnd = ToolPoint(view, p, &AxisStart);
    auto* first = dynamic_cast<TCustomFigure*>(view->MirrorSources.First());
    if (first) {
      TFloatLine axis;
      // Mirror takes the axis in the figure's local coordinates; those of the first source are
      // used for all the clones.
      first->WorldToLocal(AxisStart.X, AxisStart.Y, axis.StartPoint);
      first->WorldToLocal(AxisEnd.X, AxisEnd.Y, axis.EndPoint);
      // A reflection about an axis at angle t turns a horizontal direction to 2t, so an axis at 30
      // degrees gives 60.
      const double a = 2 * LineAngle(AxisStart, AxisEnd) * kRadToDeg;
      for (size_t i = 0; i < Clones.size() && Integer(i) < view->MirrorSources.GetCount(); ++i) {
        auto* source = dynamic_cast<TCustomFigure*>(view->MirrorSources.GetItem(Integer(i)));
        if (!source) continue;
        TCustomFigure* clone = Clones[i];
        // The clone's old area is marked for repainting before it moves. Copying the source again
        // on each move means that one reflection is applied to the original position, instead of
        // one on top of another.
        clone->Invalidate();
        clone->Assign(source);
        clone->Mirror(axis, a);
        clone->Changed();
      }
    }
    // The repaint that follows shows the clones and wipes the axis.
    BandLine(view, Device(view, AxisStart), Device(view, AxisEnd));
    view->Invalidate();
  }
  TDrawTool::MouseMove(view, shift, p);
}

void TMirrorTool::Finish(TDocView* view) {
  if (!Block) return;
  // The clones replace the selection first, because the undo step records what is selected.
  view->Select(nullptr, false);
  for (TCustomFigure* clone : Clones) view->Select(clone, true);
  view->SaveUndo(1);
  if (TDocument* doc = view->GetDocument()) doc->SetModified(true);
  // Emptied without freeing: the clones now belong to the page, and Reset must not find them.
  Clones.clear();
  delete Block;
  Block = nullptr;
  view->Invalidate();
  view->SetTool(TDocItem::StaticClass());
}

void TMirrorTool::RightClick(TDocView* view, TShiftState shift, const TPoint& p) {
  Cancel(view);
  TDrawTool::RightClick(view, shift, p);
}

void TMirrorTool::Cancel(TDocView* view) {
  for (TCustomFigure*& clone : Clones) {
    clone->Invalidate();
    view->Deselect(clone);
    // DeleteFigure takes the clone off the page and leaves freeing to this loop. DeleteItem would
    // free it as well, and the delete below would then be a second one.
    if (TFiguresDoc* doc = FiguresDocOf(view)) doc->DeleteFigure(clone);
    delete clone;
    clone = nullptr;
  }
  Clones.clear();
  Reset();
}

void TMirrorTool::Reset() {
  for (TCustomFigure*& clone : Clones) DiscardHeld(clone);
  Clones.clear();
  delete Block;
  Block = nullptr;
  TDrawTool::Reset();
}

// ---- select ----

TSelectTool::~TSelectTool() { delete Ghosts; }

// State records what a press began: 1 a selection rectangle, 2 a drag, 3 moving a handle, 4
// rotating by a handle, 9 and 10 inserting and deleting a vertex, 11 carrying floating copies.
// MouseMove and MouseUp act on it.
void TSelectTool::MouseDown(TDocView* view, TShiftState shift, const TPoint& p) {
  TDocument* doc = view->GetDocument();
  TPoint l = Logical(view, p);
  HandleIndex = 0;
  TMyList* sel = view->GetSelection();
  if (sel->GetCount() == 1)
    if (auto* f = dynamic_cast<TCustomFigure*>(sel->First())) {
      HandleIndex = f->HandleAtPoint(l, view);
      if (HandleIndex && view->Mode == 1) {
        State = 3;
        // Saved before the first move, so that the step holds the figure as it was.
        view->SaveUndo(2);
      } else if (HandleIndex && view->Mode == 3) {
        State = 4;
      }
    }
  if (view->Mode == 9) {
    // The ortho step needs a base point, so it applies only from the second click on; a snap comes
    // before it.
    if (view->SnapKind != 0)
      l = FloatToPoint(view->SnapPoint);
    else if (State == 11 && Environment().Ortho)
      l = FloatToPoint(OrthoStep(PointToFloat(l), PointToFloat(StartPoint)));
    // The first click sets the base point; each later one leaves a set of copies and goes on
    // carrying the floating ones. This branch returns without capturing the mouse, since the
    // copies follow it with no button held.
    if (State == 11) {
      PlaceCopies(view, l);
    } else {
      State = 11;
      StartPoint = l;
      LastPoint = l;
    }
    return;
  }
  if (view->Mode == 7 || view->Mode == 8) {
    // Selects only what lies under the pointer, or nothing. The vertex itself is inserted or
    // deleted in MouseUp, and only if one figure is selected.
    view->Select(doc->FindItemAt(l, nullptr, 1), false);
    State = view->Mode == 7 ? 9 : 10;
  }
  if (State == 0) {
    if (TDocItem* f = doc->FindItemAt(l, nullptr, 1)) {
      // A plain click on a figure that is already selected keeps the selection, so that a group
      // can be dragged by one of its members. With Shift an unselected figure is added and a
      // selected one taken out.
      if (!view->IsSelected(f))
        view->Select(f, (shift & ssShift) != 0);
      else if (shift & ssShift)
        view->Deselect(f);
      view->SaveUndo(2);
      if (shift & ssCtrl) view->DuplicateSelection();
      if (view->Mode == 1) StartDrag(view, l);
    } else {
      State = 1;
      // Shift keeps the selection, so that the rectangle can add to it.
      if (!(shift & ssShift)) view->Select(nullptr, false);
    }
  }
  LastPoint = l;
  rectShown_ = false;
  TDrawTool::MouseDown(view, shift, p);
  view->SetMouseCapture(true);
}

// The selected figures are the floating ones. Each is cloned, and the clone takes its slot in the
// selection so that the undo step records the clones. Afterwards the floating figures are selected
// again and go on following the mouse.
void TSelectTool::PlaceCopies(TDocView* view, const TPoint& l) {
  TDocument* doc = view->GetDocument();
  TMyList* sel = view->GetSelection();
  std::vector<TDocItem*> floating;
  for (Integer i = 0; i < sel->GetCount(); ++i) {
    auto* f = dynamic_cast<TDocItem*>(sel->GetItem(i));
    if (!f) continue;
    floating.push_back(f);
    view->Deselect(f);
    std::unique_ptr<TDocItem> clone(f->Clone());
    if (!clone) {
      // Without a clone the figure goes back to its slot, so the index still matches the list.
      sel->Insert(i, f);
      continue;
    }
    TDocItem* c = clone.get();
    c->MoveBy(view, l.X - LastPoint.X, l.Y - LastPoint.Y);
    doc->InsertItem(c, Point(0, 0), view);
    // Ownership passes to the page only once the insertion has succeeded; an exception before that
    // still frees the clone.
    clone.release();
    doc->NotifyFigureAdded(c);
    sel->Insert(i, c);
  }
  view->SaveUndo(1);
  view->Select(nullptr, false);
  for (TDocItem* f : floating) view->Select(f, true);
  LastPoint = l;
}

// Leaves a copy of each selected figure at the old place while the figure itself moves with a
// dotted pen. An entry without a copy is stored as null, so that Ghosts and the selection keep the
// same indices.
void TSelectTool::StartDrag(TDocView* view, const TPoint& l) {
  AnchorPoint = l;
  State = 2;
  delete Ghosts;
  Ghosts = new TMyList(nullptr);
  for (TMyPersistent* p : view->GetSelection()->Items) {
    auto* f = dynamic_cast<TCustomFigure*>(p);
    std::unique_ptr<TDocItem> clone(f ? f->Clone() : nullptr);
    auto* ghost = dynamic_cast<TCustomFigure*>(clone.get());
    if (!ghost) {
      Ghosts->Add(nullptr);
      continue;
    }
    ghost->Pen.SetStyle(f->Pen.GetStyle());
    view->GetDocument()->InsertItem(ghost, Point(0, 0), view);
    clone.release();
    Ghosts->Add(ghost);
    // Changed after the copy was made, so the ghost holds the true pen style, which EndDrag reads
    // back from it.
    f->Pen.SetStyle(psDot);
  }
}

void TSelectTool::EndDrag(TDocView* view) {
  if (!Ghosts) return;
  TDocument* doc = view->GetDocument();
  doc->UpdateAllViews(nullptr, uhInvalidateList, Ghosts);
  view->Update(nullptr, uhInvalidateList, nullptr);
  TMyList* sel = view->GetSelection();
  for (Integer i = 0; i < Ghosts->GetCount(); ++i) {
    auto* ghost = dynamic_cast<TCustomFigure*>(Ghosts->GetItem(i));
    if (!ghost) continue;
    // Ghost i belongs to selected figure i, so the order of the selection may not change during a
    // drag.
    if (i < sel->GetCount())
      if (auto* f = dynamic_cast<TCustomFigure*>(sel->GetItem(i))) f->Pen.SetStyle(ghost->Pen.GetStyle());
    DiscardHeld(ghost);
  }
  delete Ghosts;
  Ghosts = nullptr;
}

void TSelectTool::DrawRubberRect(TDocView* view) { BandRect(view, Rect(StartPoint.X, StartPoint.Y, CurrentPoint.X, CurrentPoint.Y), false); }

void TSelectTool::MouseMove(TDocView* view, TShiftState shift, const TPoint& p) {
  view->DrawCrosshair(p);
  TMyList* sel = view->GetSelection();
  if (State == 1) {
    // Both corners are window pixels here. The old rectangle is erased before CurrentPoint moves.
    if (rectShown_) DrawRubberRect(view);
    CurrentPoint = p;
    DrawRubberRect(view);
    rectShown_ = true;
  } else if (State == 11) {
    TPoint l = Logical(view, p);
    if (view->SnapKind != 0)
      l = FloatToPoint(view->SnapPoint);
    else if (Environment().Ortho)
      l = FloatToPoint(OrthoStep(PointToFloat(l), PointToFloat(StartPoint)));
    // Runs over a copy of the list, so a change to the selection during MoveBy cannot disturb the
    // loop. Moves are made by the difference from LastPoint, which has to be updated afterwards.
    for (TMyPersistent* f : std::vector<TMyPersistent*>(sel->Items))
      if (auto* item = dynamic_cast<TDocItem*>(f)) item->MoveBy(view, l.X - LastPoint.X, l.Y - LastPoint.Y);
    LastPoint = l;
  }
  // Drags and handle edits need the mouse captured by this view; the floating copies above do not.
  if (GetCaptureControl() == view) {
    TPoint l = Logical(view, p);
    if (State == 2) {
      if (Environment().Ortho) {
        const Integer dx = l.X - AnchorPoint.X, dy = l.Y - AnchorPoint.Y;
        // Measured from where the drag began, not from the last move: 30 across and 10 down keeps
        // the move horizontal, and so does a tie. When the longer direction changes, the figures
        // jump over to the other axis.
        if (std::abs(dy) > std::abs(dx))
          l.X = AnchorPoint.X;
        else
          l.Y = AnchorPoint.Y;
      }
      for (TMyPersistent* f : std::vector<TMyPersistent*>(sel->Items))
        if (auto* item = dynamic_cast<TDocItem*>(f)) {
          item->MoveBy(view, l.X - LastPoint.X, l.Y - LastPoint.Y);
          item->SetDocModified();
        }
      LastPoint = l;
    } else if ((State == 3 || State == 4) && HandleIndex) {
      // Handles follow a snap but take no ortho step.
      if (view->SnapKind != 0) l = FloatToPoint(view->SnapPoint);
      for (TMyPersistent* f : std::vector<TMyPersistent*>(sel->Items))
        if (auto* item = dynamic_cast<TDocItem*>(f)) {
          if (State == 3)
            item->MoveHandle(HandleIndex, l, view);
          else
            item->RotateByHandle(HandleIndex, l, view);
          item->SetDocModified();
        }
      LastPoint = l;
    }
  }
  TDrawTool::MouseMove(view, shift, p);
}

void TSelectTool::MouseUp(TDocView* view, TShiftState shift, const TPoint& p) {
  TMyList* sel = view->GetSelection();
  if (State == 1) {
    TRect r = Rect(StartPoint.X, StartPoint.Y, CurrentPoint.X, CurrentPoint.Y);
    NormalizeRect(r, 0);
    // Erased before the selection changes what is on the screen. The rectangle stays in pixels for
    // SelectInRect.
    if (rectShown_) DrawRubberRect(view);
    rectShown_ = false;
    view->SelectInRect(r);
  } else if (State == 2) {
    EndDrag(view);
  } else if ((State == 9 || State == 10) && sel->GetCount() == 1) {
    if (auto* f = dynamic_cast<TCustomFigure*>(sel->First())) {
      if (State == 9)
        f->InsertVertex(p, view);
      else
        f->DeleteVertex(p, view);
    }
  }
  TDrawTool::MouseUp(view, shift, p);
}

void TSelectTool::RightClick(TDocView* view, TShiftState, const TPoint&) {
  // Cancel tests State, so it has to run before State is set to 0 below.
  Cancel(view);
  const Byte m = view->Mode;
  if (m == 1 || m == 7 || m == 8 || m == 9) {
    view->SetMode(Environment().ReturnToSelect ? 1 : 0);
    State = 0;
  }
}

void TSelectTool::Cancel(TDocView* view) {
  view->SetHint("");
  // Ends the drag by removing the ghosts and restoring the pens; the figures stay where they have
  // been moved to.
  if (State == 2) EndDrag(view);
  if (State != 11) return;
  // The floating copies of a copy with a base point go.
  view->Update(nullptr, uhInvalidateList, nullptr);
  // Copied first, because the next call empties the selection. Only the floating figures are
  // deleted; copies already placed stay on the page.
  std::vector<TMyPersistent*> floating = view->GetSelection()->Items;
  view->Select(nullptr, false);
  if (TDocument* doc = view->GetDocument())
    for (TMyPersistent* p : floating)
      if (auto* item = dynamic_cast<TDocItem*>(p)) doc->DeleteItem(item);
  State = 0;
}

void TSelectTool::DblClick(TDocView* view, TShiftState shift, const TPoint& p) {
  TDocument* doc = view->GetDocument();
  if (shift & ssShift) {
    if (TDocItem* f = doc->FindItemAt(Logical(view, p), nullptr, 1)) view->Deselect(f);
    return;
  }
  TMyList* sel = view->GetSelection();
  if (sel->GetCount() != 1) return;
  // Properties open for a single selected figure in mode 0, and in mode 1 only when the
  // environment returns to selecting.
  if (view->Mode == 0 || (view->Mode == 1 && Environment().ReturnToSelect)) {
    if (auto* f = dynamic_cast<TDocItem*>(sel->First())) f->ShowProperties(view);
    doc->SetModified(true);
  }
}

}  // namespace kx
