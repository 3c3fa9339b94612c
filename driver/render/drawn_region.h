// The list of rectangles of the current band that drawing has touched.
#pragma once

#include "device/pdev.h"

// Records an inclusive rectangle in band coordinates, clipped to the band, merged with the
// rectangles it shares a pixel with.
void TrackDrawnRegion(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
// Intersection and bounding rectangle of two inclusive rectangles; FALSE (result zeroed) when
// they share no pixel. A null argument answers FALSE and leaves result alone.
BOOL IntersectDrawnRect(DRAWNRECT* result, const DRAWNRECT* a, const DRAWNRECT* b);
BOOL UnionDrawnRect(DRAWNRECT* result, const DRAWNRECT* a, const DRAWNRECT* b);
