// Turning a whole bitmap by a number of degrees, and the corner geometry
// that sizes the result.
#pragma once

#include <array>
#include <cstdint>

#include "raster/bitmap.h"
#include "raster/types.h"

struct SinCos {
  double Sin = 0;
  double Cos = 0;
};

// The corners of a rectangle in the order (Left, Top), (Right, Top),
// (Right, Bottom), (Left, Bottom).
using Corners = std::array<TPoint, 4>;

// Converts the bitmap to 24 bits per pixel, then turns it clockwise by angle
// degrees: quarter and half turns move whole pixels exactly; any other angle
// takes the nearest source pixel for each result pixel and gives what the
// source does not cover the margin colour, which also becomes the brush
// colour of the bitmap's surface. Throws EOutOfMemory when the result is too
// large; the bitmap is then left 24-bit with its pixels.
void RotateBitmap(TBitmap& bitmap, TColor marginColour, double angle);

// The general-angle way of RotateBitmap, for a bitmap that is 24-bit already.
void RotateAnyAngle(TBitmap& bitmap, TColor marginColour, double angle);

// The corners of rect turned by angle degrees about centre.
Corners RotateCorners(const TRect& rect, TPoint centre, double angle);
// One point turned about centre by the angle whose sine and cosine are given.
TPoint RotatePoint(std::int32_t x, std::int32_t y, TPoint centre, SinCos sinCos);
// Both rounded correctly to a 64-bit significand, then each to a double.
SinCos SinAndCos(double x);
std::int32_t IntMin(std::int32_t a, std::int32_t b);
std::int32_t IntMax(std::int32_t a, std::int32_t b);
TRect CornerBounds(const Corners& corners);

// The radians of RotateCorners, angle x (pi/180), and those of the general
// path's turn back, (-angle x pi) / 180: each formed in extended precision
// and rounded to a double. The two can differ in their last bit.
double CornerRadians(double angle);
double TurnBackRadians(double angle);
