// An image area's pixels on a screen whose scale factor is not 1.
//
// Device pixel d of the window shows the area pixel that holds d's top-left
// corner, floor(d / ratio) - offset, the offset being the area's top-left
// corner in the window in logical pixels. That is the pixel a pointer at d
// addresses (see PixelAt), so what is shown under the pointer is what a
// press there draws on. Each area pixel covers whole device pixels: at 1.5
// two and one in turn, at 1.25 two and then one three times, at 2 always
// two; nothing is smoothed and no device pixel is left between two.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRgb>

class DeviceGrid {
 public:
  DeviceGrid(qreal ratio, QPoint offset) : ratio_(ratio), offset_(offset) {}

  // Whether area pixels and device pixels differ at all.
  bool Scaled() const { return ratio_ != 1.0; }

  // The area pixel that device pixel d shows, in x or in y.
  int AreaX(int d) const { return Area(d, offset_.x()); }
  int AreaY(int d) const { return Area(d, offset_.y()); }

  struct DeviceImage {
    QImage Image;      // device pixels, with the screen's pixel ratio set
    QPointF Position;  // where it goes, in the area's logical coordinates
  };
  // The device pixels that show `exposed` (rounded outwards), taken from
  // `part`, which holds the area pixels of `drawn`; device pixels that show
  // an area pixel outside `drawn` take the background colour.
  DeviceImage Spread(const QImage& part, const QRect& drawn, const QRect& exposed, QRgb background) const;

 private:
  int Area(int d, int offset) const;
  qreal ratio_;
  QPoint offset_;
};
