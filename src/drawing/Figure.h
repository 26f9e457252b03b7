#pragma once
// TCustomFigure: the base of every figure of a drawing (shapes, texts, symbols, the point figure
// and the figure sets). It adds to TDocItem the pen and brush, two texts, the set that contains
// the figure, a rotation angle (degrees), a scale and an optional fill block.
//
// Coordinate chain. A figure's own (local) coordinates are those of the member frame of its
// owner set. With S the owner set:
//   ChainScale(F)  = S.GetScale() * ChainScale(S)          (1 without a set)
//   ChainAngle(F)  = S.Angle + ChainAngle(S)                (0 without a set; degrees)
//   ChainOrigin(F) = ChainOrigin(S) + ChainScale(S) * R(ChainAngle(S)) * S.GetMemberAnchor()
//   LocalToWorld(p) = ChainOrigin + ChainScale * R(ChainAngle) * p
// The figure's own Scale and Angle are not part of its chain; each kind applies them itself.
//
// Stored record (the start of every figure's "P" values): String Name, Float Scale, Float Angle,
// String Title, Integer Pen.Color, raw byte Pen.Mode, raw byte Pen.Style, Integer Pen.Width,
// Integer Brush.Color, raw byte Brush.Style, Boolean "a fill block follows", and then the fill
// block's own "P" values (no class name). Each kind's record continues directly after.
//
// World coordinates become pixels only through CheckedWorldPoint: a point that is not finite or
// lies beyond the device coordinate range is not drawn.
#include <cmath>
#include <memory>
#include <vector>

#include "drawing/DrawDocument.h"
#include "drawing/Geometry.h"
#include "platform/graphics/Canvas.h"

namespace kx {

// A figure's own scale divides its lengths: only a finite number above 0 is one.
inline bool UsableScale(double s) { return s > 0 && std::isfinite(s); }

class TCustomFigureSet;
class TTxCollectBxdy;

struct TDrawContext {
  TCanvas* Canvas = nullptr;
  double UnitsPerPixel = 1;
  TRect ClipRect;  // world coordinates; empty: no visibility test
  TDocView* View = nullptr;
};

// The largest world coordinate that is drawn (the device coordinate range of the canvas).
constexpr double kMaxDeviceCoordinate = 134217727.0;  // 2^27 - 1
// Rounds a world point to a pixel position; false when a coordinate is NaN, infinite or beyond
// kMaxDeviceCoordinate.
bool CheckedWorldPoint(const TFloatPoint& p, TPoint& out);

// A raw enumeration byte of a record (pen and brush styles, pen modes); values of Count or more
// are a read error.
template <class E>
E ReadEnumByte(TReader& reader, Byte count) {
  Byte b;
  reader.Read(&b, 1);
  if (b >= count) throw EReadError(SInvalidPropertyValue);
  return E(b);
}

// Dash patterns of the pen styles 1-4 (positive: drawn length, negative: gap); empty otherwise.
const std::vector<Integer>& PenStylePattern(TPenStyle style);
// "实线", "破折线", "点线", "破折单点线", "破折双点线", "空白", "内框架线"; any other "实线".
std::string PenStyleName(Integer style);
// A polyline drawn as dashes: the pattern runs on across vertices.
void DrawPatternPoints(TCanvas* canvas, const TPoint* points, Integer count, const std::vector<Integer>& pattern);
void DrawPatternPolyline(TCanvas* canvas, const std::vector<TPoint>& points, const std::vector<Integer>& pattern);
// Strokes a polyline of pixel positions with the canvas's pen as one path: styles 1-4 as dashes
// whose pattern runs on across vertices, any other style plain (closed: a polygon); nothing for
// psClear.
void StrokePixels(TCanvas* canvas, TPenStyle style, const std::vector<TPoint>& points, bool closed = false);

class TCustomFigure : public TDocItem {
  KX_CLASS(TCustomFigure)

 public:
  explicit TCustomFigure(TMyPersistent* owner);
  ~TCustomFigure() override;

  AnsiString Name;   // not copied by AssignTo
  WideString NameW;  // the whole name when GBK cannot hold it (see SetWholeText)
  AnsiString Title;  // label as a library item; not copied by AssignTo
  WideString TitleW;  // the whole label when GBK cannot hold it (see SetWholeText)
  TPen Pen;
  TBrush Brush;
  TCustomFigureSet* OwnerSet = nullptr;  // not owned
  double Angle = 0;                      // degrees
  double Scale = 1.0;
  TCustomFigure* FillBlock = nullptr;    // owned; a block tiled inside closed figures

  virtual double GetScale() const { return Scale; }
  // Ignored unless S is a finite number above 0.
  virtual void SetScale(double s);
  virtual void SetAngle(double a);
  virtual void Paint(TDrawContext ctx);
  virtual void Draw(TDrawContext ctx);
  virtual bool InsertVertex(const TPoint& /*p*/, TDocView* /*view*/) { return false; }
  virtual bool DeleteVertex(const TPoint& /*p*/, TDocView* /*view*/) { return false; }
  virtual void ToDisplayPoint(const TFloatPoint& p, TFloatPoint& q);
  virtual void FromDisplayPoint(const TFloatPoint& q, TFloatPoint& p);
  virtual double ToDisplayLength(double l);
  virtual double FromDisplayLength(double l);
  // Regions of closed figures in world and device coordinates; nullptr for open figures.
  virtual std::unique_ptr<TRegion> GetRegion() { return nullptr; }
  virtual std::unique_ptr<TRegion> GetDeviceRegion(TCanvas* /*dc*/) { return nullptr; }
  virtual bool HitTest(const TFloatPoint& /*p*/, double /*unitsPerPixel*/) { return false; }
  virtual void DefineFromPoints(TTxCollectBxdy* /*points*/) {}
  virtual void ApplyPlacement(TCustomFigureSet* /*set*/) {}
  virtual void Mirror(const TFloatLine& /*axis*/, double /*axisAngle2*/) {}
  virtual void DrawSegment(const TFloatPoint& p1, const TFloatPoint& p2, TCanvas* canvas);
  // A polyline of local points stroked as one path with the pen's style (StrokePixels); nothing
  // when a point cannot be drawn.
  void StrokeLocal(const std::vector<TFloatPoint>& points, TCanvas* canvas) const;
  virtual bool Snap(TFloatPoint& /*snapPt*/, Byte& /*kind*/, TDocView* /*view*/, const TPoint& /*p*/,
                    Byte /*flags*/) {
    return false;
  }
  // The anchor of a set's member frame in its own owner's frame: (0, 0) for a plain figure; the
  // sets answer their origin (and the page and child sets their base point).
  virtual TFloatPoint GetMemberAnchor() const { return {0, 0}; }
  // True for the drawing page (the outermost set that places fill patterns).
  virtual bool IsDrawingPage() const { return false; }

  void Changed() override;
  void Recalculate() override;
  void Refresh() override { Changed(); }
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;

  // Name and index of the layer of OwnerSet whose list holds the figure (the figure must have an
  // owner set).
  void GetLayerName(std::string& name) const;
  Integer GetLayerIndex() const;
  // True when the figure is drawn below Other: a higher index in the same layer list, or an
  // earlier layer of the owner set.
  bool IsBehind(const TCustomFigure* other) const;
  // Replaces the fill block by a clone of Block (nil removes it).
  void SetFillBlock(TCustomFigure* block);
  double GetChainScale() const;
  double GetChainAngle() const;
  double GetChainOriginX() const { return ChainOrigin().X; }
  double GetChainOriginY() const { return ChainOrigin().Y; }
  void LocalToWorld(double x, double y, TFloatPoint& q) const;
  void WorldToLocal(double x, double y, TFloatPoint& p) const;
  void LocalPointToWorld(const TPoint& p, TPoint& q) const;
  void WorldPointToLocal(const TPoint& q, TPoint& p) const;
  double LocalLengthToWorld(double l) const { return l * GetChainScale(); }
  double WorldLengthToLocal(double l) const { return l / GetChainScale(); }
  void DrawToDC(TCanvas* dc, TDocView* view, const TRect& clipRect);
  void DrawPointMark(const TFloatPoint& p, TCanvas* canvas, double radius);
  void DrawStarMark(const TFloatPoint& p, TCanvas* canvas, double radius);
  // The first grip handle (1-based) whose square contains P (logical); 0 when none.
  Integer HandleAtPoint(const TPoint& p, TDocView* view);
  bool InSnapRange(const TPoint& cursor, const TFloatPoint& candidate) const;
  bool SnapToSegment(const TPoint& cursor, const TFloatPoint& a, const TFloatPoint& b, TFloatPoint& foot) const;
  bool SnapToArc(const TFloatPoint& cursorLocal, const TFloatPoint& centre, double radius, double startAngle,
                 double endAngle, TFloatPoint& snapPt) const;

 protected:
  void AssignTo(TPersistent* dest) const override;
  TFloatPoint ChainOrigin() const;
  // Local point to a checked pixel position (see CheckedWorldPoint).
  bool LocalToPixel(const TFloatPoint& p, TPoint& out) const;
};

}  // namespace kx
