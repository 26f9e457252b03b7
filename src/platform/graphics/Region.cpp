/*
 * Turns polygons and ellipses into rows of half-open x intervals and does set arithmetic on
 * regions made of horizontal bands. Shapes are scanned into a TSpans, whose rows are sorted and
 * merged when read, and FromSpans makes bands of them. Combine cuts two regions at their band
 * edges and combines the x intervals within each slice. Lookup, comparison and the bounding box
 * rely on non-empty bands in ascending order with sorted, disjoint intervals.
 */
#include "platform/graphics/Region.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {
using Intervals = std::vector<std::pair<Integer, Integer>>;

// Joins intervals that touch as well as those that overlap: [0,3) and [3,5) become [0,5). One set
// of pixels in a row thus has one interval list, so Coalesce and operator== can compare lists
// directly. Empty and reversed intervals are dropped.
void MergeIntervals(Intervals& v) {
  std::sort(v.begin(), v.end());
  Intervals out;
  for (auto& iv : v) {
    if (iv.first >= iv.second) continue;
    if (!out.empty() && iv.first <= out.back().second)
      out.back().second = std::max(out.back().second, iv.second);
    else
      out.push_back(iv);
  }
  v.swap(out);
}

// Combines two normalised interval lists by a region mode.
Intervals CombineIntervals(const Intervals& a, const Intervals& b, Integer mode) {
  if (mode == RGN_COPY) return a;
  std::vector<Integer> xs;
  for (auto& i : a) { xs.push_back(i.first); xs.push_back(i.second); }
  for (auto& i : b) { xs.push_back(i.first); xs.push_back(i.second); }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Intervals out;
  size_t ia = 0, ib = 0;
  // Membership cannot change between two neighbouring end points, so testing the left end settles
  // the whole piece. With a = [0,10) and b = [4,6) the cuts are 0, 4, 6, 10, and RGN_DIFF keeps
  // [0,4) and [6,10).
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    Integer x = xs[k];
    while (ia < a.size() && a[ia].second <= x) ++ia;
    while (ib < b.size() && b[ib].second <= x) ++ib;
    bool inA = ia < a.size() && a[ia].first <= x;
    bool inB = ib < b.size() && b[ib].first <= x;
    bool in = false;
    switch (mode) {
      case RGN_AND: in = inA && inB; break;
      case RGN_OR: in = inA || inB; break;
      case RGN_XOR: in = inA != inB; break;
      case RGN_DIFF: in = inA && !inB; break;
    }
    if (!in) continue;
    // Rejoins pieces that were cut only at an end point of the other list, which keeps the result
    // normalised.
    if (!out.empty() && out.back().second == x)
      out.back().second = xs[k + 1];
    else
      out.push_back({x, xs[k + 1]});
  }
  return out;
}
}  // namespace

void TSpans::AddRect(Integer l, Integer t, Integer r, Integer b) {
  for (Integer y = std::max(t, limTop_); y < std::min(b, limBottom_); ++y) Add(y, l, r);
}

void TSpans::Add(Integer y, Integer x0, Integer x1) {
  if (x0 >= x1 || y < limTop_ || y >= limBottom_) return;
  // Only the last row is compared, so a shape that returns to an earlier y gets a second entry for
  // it; clearing sorted_ leaves the joining to Normalize.
  if (!rows_.empty() && rows_.back().first == y) {
    rows_.back().second.push_back({x0, x1});
    sorted_ = false;
    return;
  }
  if (!rows_.empty() && rows_.back().first > y) sorted_ = false;
  rows_.push_back({y, {{x0, x1}}});
  if (rows_.back().second.size() > 1) sorted_ = false;
}

void TSpans::Normalize() {
  // Brings entries of the same y together, so the loop below need only look at the last output
  // row.
  std::stable_sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  decltype(rows_) out;
  for (auto& r : rows_) {
    if (!out.empty() && out.back().first == r.first)
      out.back().second.insert(out.back().second.end(), r.second.begin(), r.second.end());
    else
      out.push_back(std::move(r));
  }
  for (auto& r : out) MergeIntervals(r.second);
  out.erase(std::remove_if(out.begin(), out.end(), [](const auto& r) { return r.second.empty(); }), out.end());
  rows_.swap(out);
  sorted_ = true;
}

const std::vector<std::pair<Integer, std::vector<std::pair<Integer, Integer>>>>& TSpans::Rows() const {
  // Normalising is put off until the rows are read, so this const call can rewrite rows_. A later
  // Add can invalidate the returned reference.
  if (!sorted_) const_cast<TSpans*>(this)->Normalize();
  return rows_;
}

void ScanPolygon(const std::vector<TContour>& contours, Integer fillMode, TSpans& out) {
  struct Edge { double x0, y0, x1, y1; int dir; };
  std::vector<Edge> edges;
  double minY = std::numeric_limits<double>::max(), maxY = std::numeric_limits<double>::lowest();
  for (const auto& c : contours) {
    size_t n = c.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      auto p = c[i], q = c[(i + 1) % n];
      // One NaN or infinite coordinate abandons the whole shape, including contours already read,
      // before a span is added.
      if (!std::isfinite(p.first) || !std::isfinite(p.second) || !std::isfinite(q.first) ||
          !std::isfinite(q.second))
        return;
      // A horizontal edge would divide by zero in the crossing formula, and the edges beside it
      // already bound the rows.
      if (p.second == q.second) continue;
      // Edges are stored top to bottom; dir keeps the drawn direction for the winding count.
      if (p.second < q.second)
        edges.push_back({p.first, p.second, q.first, q.second, 1});
      else
        edges.push_back({q.first, q.second, p.first, p.second, -1});
      minY = std::min(minY, std::min(p.second, q.second));
      maxY = std::max(maxY, std::max(p.second, q.second));
    }
  }
  if (edges.empty()) return;
  // Keep the scan to a sane range: a shape is never scanned beyond +-2^24 rows.
  const double lim = double(1 << 24);
  // The first row is the one whose centre is at or below the top: minY 2.5 gives row 2, minY 2.6
  // gives row 3. The same rounding of maxY gives the excluded end row.
  Integer y0 = std::max(out.LimitTop(), Integer(std::ceil(std::max(minY, -lim) - 0.5)));
  Integer y1 = std::min(out.LimitBottom(), Integer(std::ceil(std::min(maxY, lim) - 0.5)));
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<std::pair<double, int>> xs;
  std::vector<const Edge*> active;
  size_t next = 0;
  for (Integer y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    while (next < edges.size() && edges[next].y0 <= yc) active.push_back(&edges[next++]);
    xs.clear();
    size_t w = 0;
    for (size_t i = 0; i < active.size(); ++i) {
      const Edge* e = active[i];
      // An edge covers its top y but not its bottom y, so a vertex exactly on a row centre is not
      // counted twice where one edge continues another. Finished edges are squeezed out of active
      // as the loop goes.
      if (e->y1 <= yc) continue;
      active[w++] = e;
      if (e->y0 > yc) continue;
      double x = e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
      xs.push_back({x, e->dir});
    }
    active.resize(w);
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].second;
      // Under WINDING the gap after crossing i is inside while the directions so far do not cancel
      // out; otherwise gaps are filled alternately, starting with the first.
      bool inside = fillMode == WINDING ? wind != 0 : ((i & 1) == 0);
      if (!inside) continue;
      double a = std::max(xs[i].first, -lim), b = std::min(xs[i + 1].first, lim);
      // Rounding picks pixels by their centres: crossings at 1.2 and 3.5 give [1,3), since the
      // centre 3.5 lies on the excluded right end.
      Integer xa = Integer(std::ceil(a - 0.5)), xb = Integer(std::ceil(b - 0.5));
      out.Add(y, xa, xb);
    }
  }
}

void ScanEllipse(double l, double t, double r, double b, TSpans& out) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return;
  const double lim = double(1 << 24);
  Integer y0 = std::max(out.LimitTop(), Integer(std::ceil(std::max(t, -lim) - 0.5)));
  Integer y1 = std::min(out.LimitBottom(), Integer(std::ceil(std::min(b, lim) - 0.5)));
  for (Integer y = y0; y < y1; ++y) {
    double dy = (y + 0.5 - cy) / ry;
    if (dy <= -1 || dy >= 1) continue;
    // The half width comes from the circle equation at the row's centre. For the box 0,0,4,4, row
    // 0 has dy = -0.75 and half about 1.32, giving [1,3); row 1 gives [0,4).
    double half = rx * std::sqrt(1 - dy * dy);
    out.Add(y, Integer(std::ceil(cx - half - 0.5)), Integer(std::ceil(cx + half - 0.5)));
  }
}

// ----- TRegion ---------------------------------------------------------------------------------

TRegion TRegion::CreateRect(Integer l, Integer t, Integer r, Integer b) {
  TRegion rg;
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  // Swapped corners are accepted above, but a rectangle without width or height adds no band, as
  // GetRgnBox reads the first interval of each band.
  if (l < r && t < b) rg.bands_.push_back({t, b, {{l, r}}});
  return rg;
}

TRegion TRegion::CreatePolygon(const TPoint* pts, Integer count, Integer fillMode) {
  TSpans spans;
  // A null pointer or fewer than three points yields an empty region.
  if (pts && count >= 3) {
    TContour c;
    for (Integer i = 0; i < count; ++i) c.push_back({double(pts[i].X), double(pts[i].Y)});
    ScanPolygon({c}, fillMode, spans);
  }
  return FromSpans(spans);
}

TRegion TRegion::CreateEllipse(Integer l, Integer t, Integer r, Integer b) {
  TSpans spans;
  ScanEllipse(l, t, r, b, spans);
  return FromSpans(spans);
}

TRegion TRegion::FromSpans(const TSpans& spans) {
  TRegion rg;
  // Every row starts as a band one pixel high; Coalesce then joins equal neighbours.
  for (const auto& row : spans.Rows()) rg.bands_.push_back({row.first, row.first + 1, row.second});
  rg.Coalesce();
  return rg;
}

void TRegion::Coalesce() {
  std::vector<Band> out;
  for (auto& b : bands_) {
    if (b.Xs.empty() || b.Top >= b.Bottom) continue;
    // Bands merge only when they touch and have identical intervals, so a gap between rows is
    // kept. This needs bands_ in ascending order.
    if (!out.empty() && out.back().Bottom == b.Top && out.back().Xs == b.Xs)
      out.back().Bottom = b.Bottom;
    else
      out.push_back(std::move(b));
  }
  bands_.swap(out);
}

Integer TRegion::Complexity() const {
  if (bands_.empty()) return NULLREGION;
  if (bands_.size() == 1 && bands_[0].Xs.size() == 1) return SIMPLEREGION;
  return COMPLEXREGION;
}

const std::vector<std::pair<Integer, Integer>>* TRegion::RowAt(Integer y) const {
  // Finds the first band ending below y by binary search; y can still lie in a gap above that
  // band, hence the Top test.
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](Integer v, const Band& b) { return v < b.Bottom; });
  if (it == bands_.end() || y < it->Top) return nullptr;
  return &it->Xs;
}

bool TRegion::PtInRegion(Integer x, Integer y) const {
  const auto* row = RowAt(y);
  if (!row) return false;
  for (auto& iv : *row)
    if (x >= iv.first && x < iv.second) return true;
  return false;
}

// True as soon as one pixel overlaps; the rectangle need not lie wholly inside.
bool TRegion::RectInRegion(const TRect& r) const {
  TRegion a = Combine(*this, CreateRect(r), RGN_AND);
  return !a.IsEmpty();
}

TRect TRegion::GetRgnBox() const {
  if (bands_.empty()) return TRect{};
  TRect r{bands_.front().Xs.front().first, bands_.front().Top, bands_.front().Xs.back().second,
          bands_.back().Bottom};
  // Band order already gives the top and bottom, but the widest extent can be in a middle band, so
  // left and right need the full pass.
  for (auto& b : bands_) {
    r.Left = std::min(r.Left, b.Xs.front().first);
    r.Right = std::max(r.Right, b.Xs.back().second);
  }
  return r;
}

void TRegion::Offset(Integer dx, Integer dy) {
  for (auto& b : bands_) {
    b.Top += dy;
    b.Bottom += dy;
    for (auto& x : b.Xs) { x.first += dx; x.second += dx; }
  }
}

// Comparing band by band works as a pixel comparison because building and combining leave touching
// equal bands merged.
bool TRegion::operator==(const TRegion& o) const {
  if (bands_.size() != o.bands_.size()) return false;
  for (size_t i = 0; i < bands_.size(); ++i)
    if (bands_[i].Top != o.bands_[i].Top || bands_[i].Bottom != o.bands_[i].Bottom || bands_[i].Xs != o.bands_[i].Xs)
      return false;
  return true;
}

TRegion TRegion::Combine(const TRegion& a, const TRegion& b, Integer mode) {
  if (mode == RGN_COPY) return a;
  std::vector<Integer> ys;
  for (auto& x : a.bands_) { ys.push_back(x.Top); ys.push_back(x.Bottom); }
  for (auto& x : b.bands_) { ys.push_back(x.Top); ys.push_back(x.Bottom); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  TRegion r;
  static const Intervals kEmpty;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    // No band starts or ends inside a slice, so its top row stands for all its rows. Bands [0,10)
    // and [5,15) give slices at 0, 5 and 10, the middle one with both regions present.
    const auto* ia = a.RowAt(ys[k]);
    const auto* ib = b.RowAt(ys[k]);
    Intervals c = CombineIntervals(ia ? *ia : kEmpty, ib ? *ib : kEmpty, mode);
    if (!c.empty()) r.bands_.push_back({ys[k], ys[k + 1], std::move(c)});
  }
  r.Coalesce();
  return r;
}

Integer CombineRgn(TRegion& dest, const TRegion& a, const TRegion& b, Integer mode) {
  // An unknown mode leaves dest untouched. Otherwise the result is built apart before it is
  // assigned, so dest may be the same object as a or b.
  if (mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  dest = TRegion::Combine(a, b, mode);
  return dest.Complexity();
}

}  // namespace kx
