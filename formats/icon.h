// An icon picture: the one image of an icon file that the editor shows,
// drawn at its own size at the image area's top-left corner.
#pragma once

#include <QImage>
#include <cstdint>

#include "raster/graphic.h"

class TIcon final : public TGraphic {
 public:
  // What the icon file held besides the image shown.
  struct Source {
    int Entries = 1;        // images in the file
    int BitsPerPixel = 32;  // of the image shown
    bool Png = false;       // the image shown was stored as PNG
  };

  // image: the colours, with alpha 0 where the icon is transparent and
  // partial alpha where it is blended. inverted: null, or of the same size,
  // holding for each pixel the colour the screen below is XOR-ed with (the
  // mask's "invert" pixels), 0 elsewhere.
  TIcon(QImage image, QImage inverted, Source source);

  GraphicKind Kind() const override { return GraphicKind::Icon; }
  std::int32_t Width() const override { return image_.width(); }
  std::int32_t Height() const override { return image_.height(); }
  // Always at its own size at the area's top-left corner, blended over what
  // the target holds, whatever stretch says: icons are not scaled.
  void Draw(QImage& target, const QRect& exposed, std::int64_t areaWidth, std::int64_t areaHeight,
            bool stretch) const override;

  const QImage& Image() const { return image_; }  // ARGB32, not premultiplied
  const QImage& Inverted() const { return inverted_; }
  const Source& Info() const { return source_; }

 private:
  QImage image_;
  QImage inverted_;
  Source source_;
};
