#pragma once
// The vertex model shared by the polyline family and the polygon: edges built from vertices
// whose arc fields describe the edge that starts at them, bending an arc edge through a dragged
// point, the edge midpoints, the hit tests with a tolerance, and the whole-list transforms.
//
// An arc edge from vertex A to B: of the two circles of A's radius through both ends, the one
// whose centre lies nearer to A's stored centre (the left one on a tie); the centre found is
// written back into A. A radius below half the chord gives a straight edge.
#include "drawing/FigurePoint.h"
#include "drawing/Outline.h"

namespace kx {

// The edge from A to B; A's stored centre becomes the centre used.
TOutlineSegment BuildVertexEdge(TTxPolygonBxdy& a, const TTxPolygonBxdy& b);
// Sets A's centre, radius and direction from the circle through S, M and E (the edge from S to E
// passing through M); nothing for three collinear points.
void BendArcThrough(TTxPolygonBxdy& a, const TFloatPoint& s, const TFloatPoint& m, const TFloatPoint& e);
// A line edge's middle, or the arc's point at the mean of its angles.
TFloatPoint EdgeMidpoint(const TOutlineSegment& edge);

// P on or within Tol of the segment A-B (not beyond its ends).
bool PointNearLineWithin(const TFloatPoint& p, const TFloatPoint& a, const TFloatPoint& b, double tol);
// P's direction lies in the arc's span and P is within Tol of its circle.
bool PointNearArcWithin(const TFloatPoint& p, const TOutlineSegment& arc, double tol);

// Transforms of every vertex; AllCentres moves the stored centres of straight edges too, else
// only those of vertices with IsArc.
void TranslateVertices(TTxCollectBxdy& v, double dx, double dy, bool allCentres);
void RotateVertices(TTxCollectBxdy& v, const TFloatPoint& c, double angle);
void ScaleVertices(TTxCollectBxdy& v, const TFloatPoint& c, double factor);
// Out of a set's frame: rotated and scaled by the set, moved by its origin; radii times its scale.
void PlaceVertices(TTxCollectBxdy& v, double scale, double angleDegrees, const TFloatPoint& origin);
// Reflected in the axis; arcs turn the other way.
void MirrorVertices(TTxCollectBxdy& v, const TFloatLine& axis);

}  // namespace kx
