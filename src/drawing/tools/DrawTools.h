#pragma once
// The drawing tools: mouse protocols that turn input in a drawing view into new figures and into
// edits of the selection. A document owns one tool per figure class (TFiguresDoc fills the list);
// the view makes one current and forwards the mouse to it in device pixels.
//
// The point path of the creation tools: the device point becomes logical; a current object-snap
// result (TDocView::SnapKind) replaces it; otherwise, with ortho on and a reference point R, the
// point keeps R's Y when |dx| >= |dy| (a horizontal step), else R's X.
//
// Rubber bands are drawn on the view's window canvas with its XOR pen in device pixels: a band is
// erased by drawing it again at its old place before it is drawn anew and before the tool
// finishes or cancels.
//
// Select tool states: 0 idle, 1 selection rectangle, 2 dragging the selection, 3 dragging a grip
// handle, 4 rotating by a grip handle, 9 add a vertex at the release, 10 delete the vertex at the
// release, 11 copying with a base point.
#include <vector>

#include "drawing/DrawDocument.h"
#include "drawing/tools/ToolFigures.h"

namespace kx {

class TCustomFigure;

class TSelectTool : public TDrawTool {
 public:
  explicit TSelectTool(TClass figureClass) : TDrawTool(figureClass) {}
  ~TSelectTool() override;
  TMyList* Ghosts = nullptr;  // owned list of ghost copies left at the old place while dragging
  TPoint AnchorPoint;

  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void RightClick(TDocView* view, TShiftState shift, const TPoint& p) override;
  void DblClick(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseUp(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
  void Cancel(TDocView* view) override;

 private:
  void PlaceCopies(TDocView* view, const TPoint& l);
  void StartDrag(TDocView* view, const TPoint& l);
  void EndDrag(TDocView* view);
  void DrawRubberRect(TDocView* view);
  bool rectShown_ = false;  // the selection rectangle is drawn
};

class TOnePointTool : public TDrawTool {
 public:
  using TDrawTool::TDrawTool;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
};

class TPenLineTool : public TDrawTool {
 public:
  using TDrawTool::TDrawTool;
  TCustomFigure* Figure = nullptr;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseUp(TDocView* view, TShiftState shift, const TPoint& p) override;
};

class TPolygonTool : public TDrawTool {
 public:
  using TDrawTool::TDrawTool;
  ~TPolygonTool() override { TPolygonTool::Reset(); }
  TCustomFigure* Figure = nullptr;
  bool RubberVertex = false;
  TFloatPoint LastVertex, CursorPoint;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void RightClick(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
  void Reset() override;
  void Cancel(TDocView* view) override;
  void Finish(TDocView* view) override;
};

class TMultiLineTool : public TDrawTool {
 public:
  using TDrawTool::TDrawTool;
  ~TMultiLineTool() override { TMultiLineTool::Reset(); }
  TCustomFigure* Figure = nullptr;
  TFloatPoint LastVertex, CursorPoint;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void RightClick(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
  void Reset() override;
  void Cancel(TDocView* view) override;
  void Finish(TDocView* view) override;

 private:
  bool rubber_ = false;  // a rubber line is shown
};

// The base of the tools that collect clicked points in a temporary polyline (TempLine) and make
// their figure from its vertices: the multi-point, two-point and three-point tools.
class TPointsTool : public TDrawTool {
 public:
  using TDrawTool::TDrawTool;
  ~TPointsTool() override { TPointsTool::Reset(); }
  TCustomFigure* TempLine = nullptr;
  TFloatPoint LastVertex, CursorPoint;
  // Erases the band, cancels and returns to the select tool.
  void RightClick(TDocView* view, TShiftState shift, const TPoint& p) override;
  void Reset() override;
  void Cancel(TDocView* view) override;
  // Makes the figure and returns to the select tool.
  void Finish(TDocView* view) override;

 protected:
  // The band follows the cursor: erased, CursorPoint from the point path (ortho relative to Ref
  // when given), drawn again.
  void TrackBand(TDocView* view, const TPoint& p, const TFloatPoint* ref);
  // Creates TempLine (a TMulLine) and inserts it into the page; false when there is none.
  bool StartTempLine(TDocView* view);
  void AddTempVertex(TDocView* view, const TFloatPoint& p);
  Integer TempVertexCount();
  // Makes the final figure from TempLine's vertices (two or more), selects it and records it.
  void MakeFigure(TDocView* view);
  // Deselects TempLine, deletes it from the document and forgets it.
  void DropTempLine(TDocView* view);
  void EraseBand(TDocView* view);
  // The band from LastVertex to CursorPoint, in the tool's shape (a line by default).
  virtual void DrawBand(TDocView* view);
  bool band_ = false;
};

class TMultiPointTool : public TPointsTool {
 public:
  using TPointsTool::TPointsTool;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void RightClick(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
  void Cancel(TDocView* view) override;
  void Finish(TDocView* view) override;
};

class TTwoPointTool : public TPointsTool {
 public:
  using TPointsTool::TPointsTool;
  TFloatPoint FirstPoint;
  void PlaceFigure(TDocView* view, const TFloatPoint& p1, const TFloatPoint& p2) override;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;

 protected:
  void DrawBand(TDocView* view) override;

 private:
  // The rubber band's shape for the figure class: 0 line, 1 rectangle, 2 ellipse, 3 circle.
  Integer BandShape() const;
  // Ortho applies to the second point of lines, poles, regular polygons and circles.
  bool UsesOrtho() const;
};

class TThreePointTool : public TPointsTool {
 public:
  using TPointsTool::TPointsTool;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
};

// The dimension-line tool.
class TBzLineTool : public TDrawTool {
 public:
  using TDrawTool::TDrawTool;
  ~TBzLineTool() override { TBzLineTool::Reset(); }
  TCustomFigure* Figure = nullptr;
  Byte Orientation = 0;  // 0 vertical, 1 horizontal dimension
  bool EndFixed = false;
  TFloatPoint MeasureStart, MeasureEnd;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void RightClick(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
  void Reset() override;
  void Cancel(TDocView* view) override;
  void Finish(TDocView* view) override;
};

class TMirrorTool : public TDrawTool {
 public:
  using TDrawTool::TDrawTool;
  ~TMirrorTool() override { TMirrorTool::Reset(); }
  TTxBlock* Block = nullptr;  // owned: the block the copies came in
  // The mirrored copies, on the page while the axis is chosen: copy i belongs to figure i of the
  // view's MirrorSources (the block's members in the order they were added to it).
  std::vector<TCustomFigure*> Clones;
  TFloatPoint AxisStart, AxisEnd;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void RightClick(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
  void Reset() override;
  void Cancel(TDocView* view) override;
  void Finish(TDocView* view) override;

 private:
  // Takes every clone off the page again (they stay in the block).
  void TakeClonesOff(TDocView* view);
};

// The spline tool.
class TBezierTool : public TDrawTool {
 public:
  using TDrawTool::TDrawTool;
  ~TBezierTool() override { TBezierTool::Reset(); }
  TCustomFigure* Figure = nullptr;
  void MouseDown(TDocView* view, TShiftState shift, const TPoint& p) override;
  void RightClick(TDocView* view, TShiftState shift, const TPoint& p) override;
  void MouseMove(TDocView* view, TShiftState shift, const TPoint& p) override;
  void Reset() override;
  void Cancel(TDocView* view) override;
  void Finish(TDocView* view) override;

 private:
  bool rubber_ = false;
  TPoint rubberEnd_;
};

// Applies the point path to a device point: logical, then the snap point when one is set, else
// the ortho step relative to Ref when ortho is on and Ref is given.
TFloatPoint ToolPoint(TDocView* view, const TPoint& device, const TFloatPoint* ref);

}  // namespace kx
