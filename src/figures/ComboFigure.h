#pragma once
// The combined figure "图块": closed figures (its members, in its one member list) joined into one
// shape whose region is the first member's region combined with every further member's, in list
// order, by CombineMode (1 intersection, 2 union, 4 difference). It paints that region with its
// brush or its fill block and frames it in the pen colour with the pen width. The frame (Origin,
// Scale x (Width, Height), turned by Angle) gives its handles, bounds and placement, as a block's.
// Hit tests and snaps use the region of its last paint in a drawing editor view; before that it
// cannot be hit.
//
// Stored record ("P", after the figure part): Float Origin.X, Origin.Y, Width, Height; Boolean
// frame flag; Integer combine mode; the member list. "S" is the set form.
#include <memory>

#include "drawing/Block.h"
#include "figures/FigureKind.h"

namespace kx {

class TComboFigure : public TFramedFigureSet {
  KX_CLASS(TComboFigure)

 public:
  explicit TComboFigure(TMyPersistent* owner);

  Integer CombineMode = 2;
  std::unique_ptr<TRegion> CachedRegion;  // world coordinates

  // Width and height while the figure is built, without notification.
  void SetSize(double w, double h);

  void Recalculate() override;
  void Refresh() override;
  void SetWidth(double w) override;
  void SetHeight(double h) override;
  void GetBounds(TRect& r) override;
  void Paint(TDrawContext ctx) override;
  std::unique_ptr<TRegion> GetRegion() override;
  std::unique_ptr<TRegion> GetDeviceRegion(TCanvas* dc) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;
  void Explode(TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
  bool IsBlockFrame() const override { return true; }
  std::vector<TTxCollectFigure*> MemberLists() const override { return {CurrentList}; }

 private:
  template <class F>
  std::unique_ptr<TRegion> CombinedRegion(F regionOf);
};

}  // namespace kx
