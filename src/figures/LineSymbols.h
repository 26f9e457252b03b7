#pragma once
// Three map symbols drawn along a polyline; each edge is taken as the straight line between its
// ends and the symbols restart at every vertex.
//  - The telecom line "电讯线": the line broken by a small circle in the middle of every whole
//    interval of Gap (world units, at least 15 when painted).
//  - The power line "电线": the same with Gap at least 24, each circle flanked by chevrons that
//    point away from it, doubled for high voltage (VoltageType 1).
//  - The railway line "铁路线": a band of blocks Gap long (units of the figure's scale), filled
//    white and black in turn across the whole line, Width wide; the last block of an edge is
//    shorter. The brush is solid.
// The symbols' unit r is 3 world units. The first vertex sets the kind's defaults.
//
// Stored records ("P", after the polyline's): power Float Gap, Integer VoltageType; telecom Float
// Gap; railway Float Gap, Float Width.
#include "figures/MltLine.h"

namespace kx {

// What the three symbols share: the hit test on the edges alone, the bounds margin and the
// defaults of the first vertex. (Not a class of its own in stored drawings: each symbol's class
// descends from the polyline's.)
class TLineSymbol : public TCustomMltLine {
 public:
  using TCustomMltLine::TCustomMltLine;
  double Gap = 0;

  void GetBounds(TRect& r) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void AddVertex(const TFloatPoint& p, double a = 0, double b = 0) override;

 protected:
  virtual Integer BoundsMargin() { return 3; }
  // The kind's defaults, set when the first vertex is added.
  virtual void SetDefaults() = 0;
  // The telecom and power symbols along every edge (chevrons: the power line's).
  void PaintCircleSymbols(TCanvas* c, double minimumGap, Integer chevrons);
};

class TCustomDxLine : public TLineSymbol {
  KX_CLASS(TCustomDxLine)

 public:
  explicit TCustomDxLine(TMyPersistent* owner);

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void ShowProperties(TDocView* view) override;
  void Paint(TDrawContext ctx) override;

 protected:
  void SetDefaults() override { Gap = 30.0; }
  void AssignTo(TPersistent* dest) const override;
};

class TCustomDLine : public TLineSymbol {
  KX_CLASS(TCustomDLine)

 public:
  explicit TCustomDLine(TMyPersistent* owner);
  Integer VoltageType = 0;  // 0 low ("低压电线"), 1 high ("高压电线")

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void ShowProperties(TDocView* view) override;
  void Paint(TDrawContext ctx) override;

 protected:
  void SetDefaults() override { Gap = 50.0; }
  void AssignTo(TPersistent* dest) const override;
};

class TCustomTrailLine : public TLineSymbol {
  KX_CLASS(TCustomTrailLine)

 public:
  explicit TCustomTrailLine(TMyPersistent* owner);
  double Width = 0;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void ShowProperties(TDocView* view) override;
  void Paint(TDrawContext ctx) override;

 protected:
  Integer BoundsMargin() override;
  void SetDefaults() override;
  void AssignTo(TPersistent* dest) const override;
};

class TDxLine : public TCustomDxLine {
  KX_CLASS(TDxLine)

 public:
  using TCustomDxLine::TCustomDxLine;
  TDocItem* Clone() override;
};

class TDLine : public TCustomDLine {
  KX_CLASS(TDLine)

 public:
  using TCustomDLine::TCustomDLine;
  TDocItem* Clone() override;
};

class TTrailLine : public TCustomTrailLine {
  KX_CLASS(TTrailLine)

 public:
  using TCustomTrailLine::TCustomTrailLine;
  TDocItem* Clone() override;
};

}  // namespace kx
