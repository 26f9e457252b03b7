#pragma once
// Regions: sets of pixels held as horizontal bands of x intervals, combined exactly.
#include <utility>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

// Region complexity results and combine modes.
enum : Integer { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum : Integer { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
// Polygon fill modes.
enum : Integer { ALTERNATE = 1, WINDING = 2 };

// Pixel spans of one shape: for each row, sorted disjoint half-open x intervals.
class TSpans {
 public:
  void Add(Integer y, Integer x0, Integer x1);  // [x0, x1); rows outside the limit are dropped
  void AddRect(Integer l, Integer t, Integer r, Integer b);
  // Rows outside [top, bottom) are never stored or scanned (the visible rows of a canvas).
  void Limit(Integer top, Integer bottom) { limTop_ = top; limBottom_ = bottom; }
  Integer LimitTop() const { return limTop_; }
  Integer LimitBottom() const { return limBottom_; }
  void Normalize();                              // sorts and merges each row
  bool Empty() const { return rows_.empty(); }
  // Rows in ascending y with their intervals (after Normalize).
  const std::vector<std::pair<Integer, std::vector<std::pair<Integer, Integer>>>>& Rows() const;

 private:
  Integer limTop_ = -(1 << 30), limBottom_ = 1 << 30;
  mutable bool sorted_ = true;
  mutable std::vector<std::pair<Integer, std::vector<std::pair<Integer, Integer>>>> rows_;
};

class TRegion {
 public:
  struct Band {
    Integer Top, Bottom;                                   // [Top, Bottom)
    std::vector<std::pair<Integer, Integer>> Xs;          // sorted disjoint [x0, x1)
  };

  TRegion() = default;
  static TRegion CreateRect(Integer l, Integer t, Integer r, Integer b);
  static TRegion CreateRect(const TRect& r) { return CreateRect(r.Left, r.Top, r.Right, r.Bottom); }
  // Polygon region: pixels whose centre lies inside, by ALTERNATE or WINDING.
  static TRegion CreatePolygon(const TPoint* pts, Integer count, Integer fillMode);
  // Ellipse inscribed in the rectangle (right and bottom excluded).
  static TRegion CreateEllipse(Integer l, Integer t, Integer r, Integer b);
  static TRegion FromSpans(const TSpans& spans);

  bool IsEmpty() const { return bands_.empty(); }
  Integer Complexity() const;
  bool PtInRegion(Integer x, Integer y) const;
  bool RectInRegion(const TRect& r) const;
  TRect GetRgnBox() const;  // empty rect for an empty region
  void Offset(Integer dx, Integer dy);
  const std::vector<Band>& Bands() const { return bands_; }
  // The intervals of row y (nullptr when the row is empty).
  const std::vector<std::pair<Integer, Integer>>* RowAt(Integer y) const;
  bool operator==(const TRegion& o) const;

  // Combines A and B into the result; returns the complexity or RGN_ERROR.
  static TRegion Combine(const TRegion& a, const TRegion& b, Integer mode);

 private:
  void Coalesce();
  std::vector<Band> bands_;
};

// Scan-converts closed contours (device coordinates, pixel (x, y) covering [x, x+1) x [y, y+1)):
// a pixel belongs to the shape when its centre lies inside by the fill rule.
using TContour = std::vector<std::pair<double, double>>;
void ScanPolygon(const std::vector<TContour>& contours, Integer fillMode, TSpans& out);
// Pixels whose centre lies inside the ellipse inscribed in [l, r) x [t, b).
void ScanEllipse(double l, double t, double r, double b, TSpans& out);

// GDI-style function form: Dest = A op B; returns NULLREGION, SIMPLEREGION or COMPLEXREGION.
Integer CombineRgn(TRegion& dest, const TRegion& a, const TRegion& b, Integer mode);

}  // namespace kx
