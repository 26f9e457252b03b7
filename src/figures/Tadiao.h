#pragma once
// The tower crane "塔吊": from its centre c the tower box (axis-parallel, with both diagonals), the
// jib from the counterweight's near edge to the jib tip on the working circle, the counterweight
// behind the tower, a piece of the working circle (counter-clockwise from ArcStartAngle to
// ArcEndAngle) and a radius arrow with a caption along it, by default the working radius in
// metres. Lengths are local units before the figure's scale s; angles are degrees.
//
// Stored record ("P", after the figure part): the caption font group; String caption; Boolean
// auto caption; Integer caption place; Float caption position; Float centre x, y; Float
// counterweight width, length; Float tower width, height; Float work radius; Float counterweight
// distance; Float arc start, arc end, arrow and jib angles; Boolean fixed radius.
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"

namespace kx {

class TCustomTadiao : public TCustomFigure, public TFontFigure {
  KX_CLASS(TCustomTadiao)

 public:
  explicit TCustomTadiao(TMyPersistent* owner);

  TFloatPoint Centre{0, 0};
  double CounterweightWidth = 25.0;
  double CounterweightLength = 12.5;
  double TowerWidth = 50.0;
  double TowerHeight = 25.0;
  double WorkRadius = 100.0;
  double CounterweightDistance = 50.0;
  double ArcStartAngle = 340.0;
  double ArcEndAngle = 20.0;
  double ArrowAngle = 10.0;
  double JibAngle = 0.0;
  bool FixedRadius = false;
  AnsiString Caption;
  WideString CaptionW;  // the whole caption when GBK cannot hold it (see SetWholeText)
  Integer CaptionPlace = 1;  // 0 above the line, 1 on it (the line broken), 2 below
  bool AutoCaption = true;
  double CaptionPosition = 0.5;
  TMyFont CaptionFont;
  TSegmentList ArcSegments;

  // The font command: the font taken, its height divided by s, then Changed.
  void SetFont(const TMyFont& font);
  TMyFont* GetFigureFont() override { return &CaptionFont; }

  // Derived points (local): the arrow tip, the jib tip, the counterweight corners K1-K4 (K1K2 the
  // edge near the tower), its middle, and the point of the working circle at an angle.
  TFloatPoint ArrowTip() const { return CirclePoint(ArrowAngle); }
  TFloatPoint JibTip() const { return CirclePoint(JibAngle); }
  TFloatPoint Counterweight(Integer k) const;
  TFloatPoint CounterweightMiddle() const;
  TFloatPoint CirclePoint(double degrees) const;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 7; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  // The tower box's corners c -+ (s W / 2, s H / 2).
  TFloatPoint TowerCorner(double sx, double sy) const;
  void PaintArrow(TCanvas* canvas);
};

class TmyTadiao : public TCustomTadiao {
  KX_CLASS(TmyTadiao)

 public:
  using TCustomTadiao::TCustomTadiao;
  TDocItem* Clone() override;
};

// The axis directions (0, 90, 180, 270) that the counter-clockwise arc from Start to End passes,
// found from the quadrants of both angles taken within one turn (-90 is 270, 430 is 70).
std::vector<Integer> ArcAxisDirections(double start, double end);

}  // namespace kx
