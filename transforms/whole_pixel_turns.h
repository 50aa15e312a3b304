// The whole-pixel turns: a quarter turn either way and the half turn, each
// an exact permutation of the pixels, moved in blocks that stay in the cache.
#pragma once

#include "raster/bitmap.h"

// 90 degrees (clockwise) or 270: result (i, y) = source (y, H - 1 - i) or
// source (W - 1 - y, i), the result H x W.
void RotateQuarter(TBitmap& bitmap, bool clockwise);

// 180 degrees: result (x, y) = source (W - 1 - x, H - 1 - y).
void RotateHalf(TBitmap& bitmap);
