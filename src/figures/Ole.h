#pragma once
// The OLE figure "Ole对象": an OLE object in an unrotated frame. The object is kept as data: its
// OLE data block is read, kept and written back unchanged, the figure paints the object from the
// presentation (the picture of the content aspect) that the object's compound file keeps, then
// its frame, and nothing is ever activated (no server runs; a new figure has no object).
//
// OLE data block (raw bytes, no type tag): uint32 signature 0x434F4442, uint32 draw aspect (1
// content, 4 icon), uint32 size N, then N bytes: the object's compound-file image. A reader takes
// exactly N bytes; a wrong signature is refused after the 12 header bytes ("Invalid stream
// format").
//
// Stored record ("P", after the figure part): Float origin x, Float origin y, Float width, Float
// height, [one raw frame byte, only read from drawings of version 1.0: bit 0 clear hides the
// frame], Boolean has object, [the OLE data block when it has one].
#include <memory>
#include <string>

#include "figures/Frame.h"

namespace kx {

// The object's holder: its draw aspect and compound-file image as read.
class TMyOleContainer {
 public:
  static constexpr Cardinal Signature = 0x434F4442;
  Cardinal DrawAspect = 1;
  std::string Image;
  bool HasObject = false;

  // Paints the object's content-aspect presentation into Rect (nothing when the image keeps none
  // that can be painted). The picture is read from the image once and kept.
  void Draw(TCanvas& canvas, const TRect& rect);

  // Reads one block (the object held before is dropped first). EOleError "Invalid stream
  // format" after 12 bytes for a wrong signature; the reader's error for a short stream.
  void LoadFromReader(TReader& reader);
  // Writes one block; EOleError "Operation not allowed on an empty OLE container" without an
  // object.
  void SaveToWriter(TWriter& writer) const;

 private:
  std::shared_ptr<TGraphic> presentation_;
  bool presentationRead_ = false;
};

class TCustomOle : public TCustomFigure, public TFrameGeometry {
  KX_CLASS(TCustomOle)

 public:
  explicit TCustomOle(TMyPersistent* owner);

  std::unique_ptr<TMyOleContainer> Container;  // none until an object is read or copied
  bool HasObject = false;

  // Store only a value above 0 that differs, then Changed.
  void SetWidth(double w);
  void SetHeight(double h);
  bool FrameShown() const { return Pen.GetStyle() != psClear; }

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 8; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void EndEdit(TDocView* view) override;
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

class TTxOle : public TCustomOle {
  KX_CLASS(TTxOle)

 public:
  using TCustomOle::TCustomOle;
  TDocItem* Clone() override;
};

// The frame of a world rectangle with the canvas's current pen: (left, top), (left, bottom),
// (right, bottom), (right, top) and back.
void DrawFrameRect(TCanvas* canvas, const TRect& r);

}  // namespace kx
