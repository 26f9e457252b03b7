#pragma once
// The picture figure "图片": a picture stretched into an unrotated frame. With stretch off the
// frame keeps the picture's pixel size and the handles do nothing; with keep aspect a handle
// scales the whole figure about its centre.
//
// Stored record ("P", after the figure part): Float origin x, Float origin y, Float width, Float
// height, [Boolean read and dropped from drawings of version 1.0], Boolean stretch, Boolean keep
// aspect (read only from drawings above version 3).
//
// Binary record (inside the owning set's "S"): uint32 class tag, uint32 size N, N bytes of the
// graphic's file image. Tags: 1 bitmap, 2 JPEG, 3 PNG, 4 metafile, 5 icon, 6 GIF, 7 the second
// GIF reader's class; a figure without a graphic writes tag 0 and size 0, so that the records
// after it stay in step. An unknown tag takes the class the image's first bytes name, else the
// image is skipped and the picture stays empty.
#include <memory>

#include "figures/Frame.h"
#include "platform/graphics/Picture.h"

namespace kx {

class TCustomTxPicture : public TCustomFigure, public TFrameGeometry {
  KX_CLASS(TCustomTxPicture)

 public:
  explicit TCustomTxPicture(TMyPersistent* owner);

  std::unique_ptr<TPicture> Picture;  // owned; its graphic may be absent
  bool Stretch = true;
  bool KeepAspect = false;

  TGraphic* Graphic() const { return Picture ? Picture->GetGraphic() : nullptr; }
  // Clearing stretch gives the frame the picture's size, one pixel per world unit.
  void SetStretch(bool v);

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void ReadBinary(TStream& stream) override;
  void WriteBinary(TStream& stream) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 8; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TTxPicture : public TCustomTxPicture {
  KX_CLASS(TTxPicture)

 public:
  using TCustomTxPicture::TCustomTxPicture;
  TDocItem* Clone() override;
};

}  // namespace kx
