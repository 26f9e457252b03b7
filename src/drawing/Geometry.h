#pragma once
// The plane geometry under every drawing part: points and vectors, angles and rotation, line
// intersection, hit tests whose tolerance shrinks with the zoom, arcs, containment in convex
// polygons, and the clipping and inclusion-exclusion machinery that measures the area of a
// closed outline.
//
// Conventions: coordinates are Doubles with the y axis up, so "counterclockwise" and angles
// (radians, from +X towards +Y) are meant in the mathematical sense. The equality tolerance is
// 1e-7 throughout. No routine raises: a division without a defined result gives the fallback
// stated at the routine.
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

constexpr double kGeomEpsilon = 1e-7;
constexpr double kPi = 3.14159265358979323846;

struct TFloatPoint {
  double X = 0;
  double Y = 0;
};

struct TFloatLine {
  TFloatPoint StartPoint;
  TFloatPoint EndPoint;
};

// The counterclockwise sweep from StartAngle to EndAngle about Centre; StartAngle <= EndAngle,
// StartAngle may be negative (down to -2 pi), EndAngle lies in [0, 2 pi).
struct TArcData {
  double StartAngle = 0;
  double EndAngle = 0;
  TFloatPoint Centre;
  double Radius = 0;
};

// One edge of a clip polygon. While Active is set, the part of Line between the parameters
// InsideFrom and InsideTo lies inside the other polygon of the current intersection.
struct TClipEdge {
  TFloatLine Line;
  Byte Active = 0;
  double InsideFrom = 0;
  double InsideTo = 0;
};

// A convex polygon of the area computation; Hole = 1 means its area is subtracted. The polygon
// owns its edges.
struct TClipPolygon {
  Byte Hole = 0;
  std::vector<TClipEdge> Edges;
};
using TClipPolygonList = std::vector<TClipPolygon*>;

// Frees every edge (ClearClipPolygon), or the edges and the polygon itself (FreeClipPolygon).
void ClearClipPolygon(TClipPolygon& polygon);
void FreeClipPolygon(TClipPolygon* polygon);
// Frees every polygon of the list and empties it.
void FreeClipPolygonList(TClipPolygonList& list);

// ---- points, vectors and lines ----
double MinFloat(double a, double b);
double MaxFloat(double a, double b);
TFloatPoint PointDelta(const TFloatPoint& a, const TFloatPoint& b);  // b - a
double VectorLength(const TFloatPoint& v);
double DotProduct(const TFloatPoint& a, const TFloatPoint& b);
// Unsigned angle between two vectors in [0, pi]; 0 for a zero-length vector or a failure.
double VectorAngle(const TFloatPoint& a, const TFloatPoint& b);
TFloatPoint RotateVector(const TFloatPoint& v, double angle);
TFloatPoint RotatePointAbout(const TFloatPoint& centre, const TFloatPoint& p, double angle);
// The offset of grip handle Index of a W by H box from its corner before turning: 1 the corner,
// then round the box, 2 the middle of the first side to 8 the middle of the last.
TFloatPoint BoxHandleOffset(Integer index, double w, double h);
TFloatPoint PointToFloat(const TPoint& p);
// Rounds each coordinate (halves to even), saturating at the integer range; NaN gives 0.
TPoint FloatToPoint(const TFloatPoint& p);
TFloatLine MakeLine(const TFloatPoint& a, const TFloatPoint& b);
// The line from P of length 100 in direction Angle.
TFloatLine MakeDirectionLine(const TFloatPoint& p, double angle);
bool SamePoint(const TFloatPoint& a, const TFloatPoint& b);
// A coarse test: both coordinates differ by less than 10 drawing units.
bool PointsClose(const TFloatPoint& a, const TFloatPoint& b);
// Direction of B seen from A in [0, 2 pi); equal points give 3 pi / 2.
double LineAngle(const TFloatPoint& a, const TFloatPoint& b);
// The parameter of P along L, from X, or from Y when L is vertical; 0 when L is a point.
double LineParamOfPoint(const TFloatPoint& p, const TFloatLine& l);
TFloatPoint LinePointAt(const TFloatLine& l, double t);
// The intersection of two infinite lines with its parameters on each. Parallel lines give
// L1's start as the point and the parameters of L2's ends along L1.
void LineIntersection(const TFloatLine& l1, const TFloatLine& l2, double& t1, TFloatPoint& point,
                      double& t2);
bool LinesParallel(const TFloatLine& l1, const TFloatLine& l2);
// P on the infinite line of L; P on the segment L.
bool PointCollinear(const TFloatPoint& p, const TFloatLine& l);
bool PointOnLine(const TFloatPoint& p, const TFloatLine& l);
void PerpendicularFoot(const TFloatPoint& p, const TFloatLine& l, double& t, TFloatPoint& foot);
TFloatPoint MirrorPoint(const TFloatPoint& p, const TFloatLine& l);
// Centres of the two circles of radius R through both chord ends: C1 left of the chord's
// direction, C2 right of it. False when the chord is longer than the diameter.
bool ChordCircleCenters(const TFloatLine& chord, double radius, TFloatPoint& c1, TFloatPoint& c2);

// Orders the corners of R and inflates it by N on every side; the absolute size of R.
void NormalizeRect(TRect& r, Integer n);
TSize GetRectSize(const TRect& r);

// ---- hit tests and arcs ----
// P within 4 / Scale of the segment L; a point beyond an end is never hit.
bool PointNearLine(const TFloatPoint& p, const TFloatLine& l, double scale);
TFloatPoint ArcPointAtAngle(const TArcData& arc, double angle);
bool AngleInArcSpan(const TArcData& arc, double angle);
// The direction of P from the centre lies in the arc's span and P is within 3 / Scale of it.
bool PointNearArc(const TFloatPoint& p, const TArcData& arc, double scale);

// ---- convex polygons and area ----
// Exact for convex polygons: a point on an edge is inside, a point on a vertex outside.
bool PointInPolygon(const TFloatPoint& p, const std::vector<TFloatLine>& edges);
bool PointInPolygon(const TFloatPoint& p, const TClipPolygon& polygon);
// Heron's formula; triangles with a perimeter below 2 units have no area.
double TriangleArea(const TFloatPoint& a, const TFloatPoint& b, const TFloatPoint& c);
double PolygonArea(const TClipPolygon& polygon);
double PolygonListArea(const TClipPolygonList& list);
// Where a segment lies inside a convex polygon: 0 nothing, 1 one parameter t0, 2 the part t0..t1.
Integer ClipSegmentToPolygon(const TFloatLine& segment, const TClipPolygon& polygon, double& t0,
                             double& t1);
void MarkEdgesInside(TClipPolygon& a, const TClipPolygon& b);
// The intersection of two convex polygons (a new polygon, without edges when it is degenerate
// or smaller than 10 square units).
TClipPolygon* IntersectPolygons(TClipPolygon& a, TClipPolygon& b);
// Adds the regions of L to the inclusion-exclusion list P; L's polygons move into P.
void CombinePolygonLists(TClipPolygonList& p, TClipPolygonList& l);

}  // namespace kx
