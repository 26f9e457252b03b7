#pragma once
// The double line "双线": a polyline drawn with the figure's pen (the main line) and, Gap away on
// the right of the direction of travel (the left for a negative Gap), a secondary line with a pen
// of its own whose runs meet at the crossings of neighbouring offset lines. Every edge, arcs
// included, is taken as the straight line between its ends. Gap is in units of the figure's
// scale; the first vertex sets it to 10 world units.
//
// Stored record ("P", after the polyline's): Integer SecondPen colour, raw byte its mode, raw
// byte its style, Integer its width; Float Gap.
#include "figures/MltLine.h"

namespace kx {

class TCustomDoubleLine : public TCustomMltLine {
  KX_CLASS(TCustomDoubleLine)

 public:
  explicit TCustomDoubleLine(TMyPersistent* owner);

  double Gap = 0;
  TPen SecondPen;
  bool UseMainPen = true;  // which pen DrawSegment strokes with

  void AddVertex(const TFloatPoint& p, double a = 0, double b = 0) override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  void ShowProperties(TDocView* view) override;
  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  void DrawSegment(const TFloatPoint& p1, const TFloatPoint& p2, TCanvas* canvas) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TDoubleLine : public TCustomDoubleLine {
  KX_CLASS(TDoubleLine)

 public:
  using TCustomDoubleLine::TCustomDoubleLine;
  TDocItem* Clone() override;
};

}  // namespace kx
