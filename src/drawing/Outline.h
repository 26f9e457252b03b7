#pragma once
// Outlines of figures: a chain of straight and circular segments, and what a figure derives
// from it: a tidy closed chain (CloseOutline), a point polygon for painting (FlattenOutline), a
// decomposition into convex regions for hit testing (BuildOutlineRegions), the enclosed area with
// overlaps counted once (GetOutlineAreaPolygons), the perimeter, and chords for text along a path.
//
// Figures rebuild an outline in a fixed order when their geometry changes: the segments (arcs
// through UpdateArcSegmentAngles), CloseOutline where the chain may be open or untidy, then
// BuildOutlineRegions. Regions are replaced as a whole; a chain without segments keeps its old
// regions, and a degenerate one ends with none (PointInOutline is then False everywhere).
#include <vector>

#include "drawing/Geometry.h"

namespace kx {

struct TOutlineSegment {
  Byte Kind = 0;  // 0 straight line, 1 circular arc
  TFloatPoint StartPoint;
  TFloatPoint EndPoint;
  // Arcs: the counterclockwise span (StartAngle <= EndAngle), centre and radius.
  double StartAngle = 0;
  double EndAngle = 0;
  TFloatPoint Centre;
  double Radius = 0;
  // Arcs: non-zero when the path runs counterclockwise from StartPoint to EndPoint.
  Integer Direction = 0;
};
using TSegmentList = std::vector<TOutlineSegment>;

// A convex piece of the enclosed area: its edges from vertex to vertex, closing edge included.
struct TOutlineRegion {
  std::vector<TFloatLine> Edges;
};

struct TOutline {
  TSegmentList Segments;
  std::vector<TOutlineRegion> Regions;
};

using TPointList = std::vector<TFloatPoint>;

TFloatLine SegmentToLine(const TOutlineSegment& segment);
// An arc's span, centre and radius; a line gives the span 0 .. 2 pi with its centre and radius.
TArcData SegmentToArc(const TOutlineSegment& segment);
// Recomputes an arc's StartAngle and EndAngle from its end points, centre and Direction; the span
// always runs counterclockwise, so for a clockwise arc StartAngle belongs to EndPoint.
void UpdateArcSegmentAngles(TOutlineSegment& segment);
double SegmentLength(const TOutlineSegment& segment);
double GetOutlineLength(const TOutline& outline);
double GetSegmentListLength(const TSegmentList& segments);
bool PointNearSegment(const TFloatPoint& p, const TOutlineSegment& segment, double scale);

void CloseOutline(TOutline& outline);
// Points of the closed path (arcs in steps of about 4 degrees, the final end point implied), and
// of an open chain (with its final end point); consecutive equal points are dropped.
TPointList FlattenOutline(const TOutline& outline);
TPointList FlattenSegments(const TSegmentList& segments);
// Straight chords along the chain for laying out text; chords shorter than MinLength are skipped.
TSegmentList SegmentsToChords(const TSegmentList& segments, double minLength);

// The extent of a chain: its points and the extreme points of its arcs (local coordinates);
// false without segments.
bool SegmentExtent(const TSegmentList& segments, TFloatPoint& min, TFloatPoint& max);

void BuildOutlineRegions(TOutline& outline);
bool PointInOutline(const TFloatPoint& p, const TOutline& outline);
// The inclusion-exclusion list of the regions (the caller frees it with FreeClipPolygonList);
// PolygonListArea of it is the enclosed area.
TClipPolygonList GetOutlineAreaPolygons(const TOutline& outline);
// Appends the four sides of a rectangle rotated by Angle (radians) about its centre, then builds
// the regions.
void MakeRectOutline(TOutline& outline, double centreX, double centreY, double width, double height,
                     double angle);

void FreeOutline(TOutline* outline);
void FreeOutlineRegions(TOutline& outline);
void FreePointList(TPointList& points);

// The convex decomposition behind BuildOutlineRegions (exposed for tests): each piece a point list.
std::vector<TPointList> SplitIntoConvexPieces(const TPointList& points);

}  // namespace kx
