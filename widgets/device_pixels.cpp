#include "widgets/device_pixels.h"

#include <cmath>
#include <cstring>
#include <vector>

// The same division the window system makes when it turns a device position
// into a logical one, so the two can never disagree at a pixel's edge.
int DeviceGrid::Area(int d, int offset) const { return static_cast<int>(std::floor(d / ratio_)) - offset; }

DeviceGrid::DeviceImage DeviceGrid::Spread(const QImage& part, const QRect& drawn, const QRect& exposed,
                                           QRgb background) const {
  // Every device pixel that `exposed` touches, even in part: the window
  // system may clear such a pixel before the area paints.
  const int left = static_cast<int>(std::floor((exposed.left() + offset_.x()) * ratio_));
  const int top = static_cast<int>(std::floor((exposed.top() + offset_.y()) * ratio_));
  const int right = static_cast<int>(std::ceil((exposed.right() + 1 + offset_.x()) * ratio_));
  const int bottom = static_cast<int>(std::ceil((exposed.bottom() + 1 + offset_.y()) * ratio_));
  DeviceImage result;
  result.Image = QImage(right - left, bottom - top, QImage::Format_RGB32);
  result.Image.fill(background);
  // Index into `part` of each device column, or -1 outside it.
  std::vector<int> column(static_cast<std::size_t>(right - left));
  for (int i = 0; i < right - left; ++i) {
    const int x = AreaX(left + i) - drawn.left();
    column[static_cast<std::size_t>(i)] = x >= 0 && x < part.width() ? x : -1;
  }
  int previousY = -1;
  for (int j = 0; j < bottom - top; ++j) {
    const int y = AreaY(top + j) - drawn.top();
    if (y < 0 || y >= part.height()) continue;
    auto* out = reinterpret_cast<QRgb*>(result.Image.scanLine(j));
    if (y == previousY) {  // the next device row of the same area row
      std::memcpy(out, result.Image.constScanLine(j - 1), sizeof(QRgb) * static_cast<std::size_t>(right - left));
      continue;
    }
    previousY = y;
    const auto* in = reinterpret_cast<const QRgb*>(part.constScanLine(y));
    for (int i = 0; i < right - left; ++i) {
      if (column[static_cast<std::size_t>(i)] >= 0) out[i] = in[column[static_cast<std::size_t>(i)]];
    }
  }
  result.Image.setDevicePixelRatio(ratio_);
  result.Position = QPointF(left / ratio_ - offset_.x(), top / ratio_ - offset_.y());
  return result;
}
