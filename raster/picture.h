// A picture holds one graphic: a bitmap, an icon or a metafile, or none yet.
#pragma once

#include <functional>
#include <memory>

#include "raster/bitmap.h"
#include "raster/graphic.h"

class TPicture {
 public:
  TPicture();
  ~TPicture();

  TGraphic* Graphic() const { return graphic_.get(); }
  // The bitmap, or null when the picture holds another kind or nothing.
  TBitmap* BitmapOrNull() const;
  // Replaces the graphic, which may be null; the old one is discarded.
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  // The picture's bitmap: an icon or metafile (or nothing) is first
  // replaced by a new, empty bitmap.
  TBitmap& Bitmap();
  // Replaces the graphic by a new bitmap that is a copy of source; the new
  // bitmap's surface is made fresh at its first fetch.
  void Assign(const TBitmap& source);

  // Called for every change that needs the picture shown again: a drawing
  // operation (with the picture rectangle it touched) or a new graphic (with
  // an empty rectangle, meaning everything).
  std::function<void(const TRect& changed)> OnChange;

 private:
  void Watch();
  std::unique_ptr<TGraphic> graphic_;
};
