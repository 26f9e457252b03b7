#pragma once
// The circular segment "弦形" (an arc closed by its chord) and the sector "扇形" (an arc closed by
// the two radii to its ends): closed, fillable outlines on the arc geometry of Arc.h, drawn with
// the three-point tool. Painting, bounds, regions and the hit test are the closed-outline base's.
// A new figure has Radius 1000 and Direction 0 (with both angles 0 a whole disc).
//
// Stored record ("P", after the figure part; the angles first): Float StartAngle, Float EndAngle,
// Float centre x, Float centre y, Float Radius, Integer Direction.
#include "drawing/FigureSet.h"
#include "figures/Arc.h"

namespace kx {

// What both kinds share; ThroughCentre tells the sector from the segment.
class TArcClosedFigure : public TCustomWdbxFigure, public TArcGeometry {
  KX_CLASS(TArcClosedFigure)

 public:
  explicit TArcClosedFigure(TMyPersistent* owner, bool throughCentre = false);

  const bool ThroughCentre;

  // Stores a radius above 0 that differs, then Changed.
  void SetRadius(double r);
  void SetDirection(Integer d);
  // The perimeter in local units: chord and arc, or arc and two radii.
  double Perimeter() const;
  // The enclosed area of the sector (half R squared times the sweep).
  double SectorArea() const;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;
  Integer GetHandleCount() override { return 3; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void RotateByHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TCustomCirpart : public TArcClosedFigure {
  KX_CLASS(TCustomCirpart)

 public:
  explicit TCustomCirpart(TMyPersistent* owner);
};

class TPartCir : public TCustomCirpart {
  KX_CLASS(TPartCir)

 public:
  using TCustomCirpart::TCustomCirpart;
  TDocItem* Clone() override;
};

class TCustomChord : public TArcClosedFigure {
  KX_CLASS(TCustomChord)

 public:
  explicit TCustomChord(TMyPersistent* owner);
};

class TChord : public TCustomChord {
  KX_CLASS(TChord)

 public:
  using TCustomChord::TCustomChord;
  TDocItem* Clone() override;
};

}  // namespace kx
