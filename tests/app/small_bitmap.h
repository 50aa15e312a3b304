// The small picture the window's file tests open: a 3 x 2 24-bit bitmap
// file, white but for a red top-left pixel, so that a test can tell it
// from the start picture at a glance.
#pragma once

#include <QByteArray>

#include "formats/bmp_codec.h"
#include "raster/bitmap.h"

inline QByteArray SmallBitmap() {
  TBitmap bitmap(3, 2, PixelLayout::Rgb24(), clWhite);
  bitmap.SetPixel(0, 0, RGB(255, 0, 0));
  return WriteBmp(bitmap);
}
