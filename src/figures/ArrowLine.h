#pragma once
// The dimension line "标注线": a straight line from StartPoint to EndPoint divided into segments,
// each with its own text (by default its measured length in display units, "%1.3f"), an end mark
// at both ends (arrow heads or slashes) and extension lines across the line at its ends.
//
// A segment runs between two fractions of StartPoint->EndPoint; the first starts at 0, the last
// ends at 1 and neighbours share their division. Only the first segment draws its start
// extension line; a division shows the end extension line of the segment before it. Extension
// lengths and the font height are stored divided by the figure's scale; ArrowLength is a world
// length (divided by the chain scale when painted). The rotation angle holds the direction
// StartPoint->EndPoint in degrees; painting never reads it.
//
// Stored record ("P", after the figure part): the font group; Float ArrowAngle; Boolean
// FilledArrows, UseArrows; Float ArrowLength; Integer MarkLineWidth; Float start x, start y, end
// x, end y; Integer segment count; per segment Float StartFrac, EndFrac, StartLen1, StartLen2,
// EndLen1, EndLen2, String Text, Boolean AutoText, Integer TextAlign, Float TextPos.
#include <vector>

#include "drawing/DrawObjects.h"
#include "drawing/FigureSet.h"
#include "drawing/tools/ToolFigures.h"
#include "figures/FigureKind.h"
#include "figures/LinePaint.h"

namespace kx {

struct TBzLineData {
  bool AutoText = true;
  AnsiString Text;
  WideString TextW;  // the whole text when GBK cannot hold it (see SetWholeText)
  double StartFrac = 0;
  double EndFrac = 1;
  double TextPos = 0.5;
  double StartLen1 = 0;  // left of the line (+90 degrees)
  double StartLen2 = 0;  // right of it
  double EndLen1 = 0;
  double EndLen2 = 0;
  Integer TextAlign = 0;  // 0 above the line, 1 in it (the line broken round the text), 2 below
};

class TCustomArrowLine : public TCustomFigure, public TArrowLineOps, public TFontFigure {
  KX_CLASS(TCustomArrowLine)

 public:
  explicit TCustomArrowLine(TMyPersistent* owner);

  TFloatPoint StartPoint{0, 0};
  TFloatPoint EndPoint{0, 0};
  double ArrowAngle;  // pi / 4
  double ArrowLength = 6.0;
  bool FilledArrows = true;
  TMyFont Font;
  std::vector<TBzLineData> Segments;
  bool UseArrows = false;
  Integer MarkLineWidth = 1;

  // A segment with the default extension lengths: 10 world units in the figure's length unit.
  TBzLineData InitSegment() const;
  // The segment's ends on StartPoint->EndPoint (local).
  TFloatPoint SegmentStart(size_t i) const;
  TFloatPoint SegmentEnd(size_t i) const;

  void SetStartPoint(const TFloatPoint& p) override;
  void SetEndPoint(const TFloatPoint& p) override;
  void SetAlignedOffset(const TFloatPoint& p1, const TFloatPoint& p2, const TFloatPoint& c) override;
  void SetOrthoOffset(const TFloatPoint& p1, const TFloatPoint& p2, Byte axis, const TFloatPoint& c) override;
  TMyFont* GetFigureFont() override { return &Font; }
  void SetFont(const TMyFont& font);
  void SetArrowAngle(double a);
  void SetArrowLength(double l);

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return Integer(Segments.size()) + 1; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void SetAngle(double a) override;
  void Paint(TDrawContext ctx) override;
  bool InsertVertex(const TPoint& p, TDocView* view) override;
  bool DeleteVertex(const TPoint& p, TDocView* view) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  void PaintSegment(TCanvas* c, TBzLineData& s, bool first);
  // A view (device) point in local units, rounded to whole units.
  TFloatPoint ViewPointToLocal(const TPoint& p, TDocView* view) const;
};

class TArrowLine : public TCustomArrowLine {
  KX_CLASS(TArrowLine)

 public:
  using TCustomArrowLine::TCustomArrowLine;
  TDocItem* Clone() override;
};

}  // namespace kx
