/*
 * Paints an icon onto a target whose pixel (0, 0) stands for the top-left of the exposed
 * rectangle. The constructor fixes the 32-bit formats that let Draw read scan lines as QRgb.
 */
#include "formats/icon.h"

#include <QRect>
#include <algorithm>

TIcon::TIcon(QImage image, QImage inverted, Source source)
    : image_(image.convertToFormat(QImage::Format_ARGB32)),
      inverted_(inverted.isNull() ? QImage() : inverted.convertToFormat(QImage::Format_RGB32)),
      source_(source) {}

void TIcon::Draw(QImage& target, const QRect& exposed, std::int64_t, std::int64_t, bool) const {
  if (image_.isNull() || target.isNull()) return;
  const QRect shown = exposed & QRect(0, 0, image_.width(), image_.height());
  if (shown.isEmpty()) return;
  // If exposed starts at x = -5, shown starts at 0, so output begins at target column 5 and five
  // fewer columns fit.
  const int columns = std::min(shown.width(), target.width() - (shown.left() - exposed.left()));
  const int rows = std::min(shown.height(), target.height() - (shown.top() - exposed.top()));
  for (int j = 0; j < rows; ++j) {
    const int y = shown.top() + j;
    const auto* colour = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    const auto* invert = inverted_.isNull() ? nullptr : reinterpret_cast<const QRgb*>(inverted_.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(y - exposed.top())) + (shown.left() - exposed.left());
    for (int i = 0; i < columns; ++i) {
      const int x = shown.left() + i;
      const QRgb s = colour[x];
      const int a = qAlpha(s);
      QRgb d = out[i];
      if (a == 255) {
        d = s;
      } else if (a != 0) {
        // Adding 127 rounds to nearest: over 200, under 100, alpha 128 gives 38427 / 255 = 150.
        auto mix = [a](int over, int under) { return (over * a + under * (255 - a) + 127) / 255; };
        d = qRgb(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d)));
      }
      // XOR follows blending, so at alpha 0 it inverts the target's own pixel.
      if (invert) d ^= invert[x] & 0xFFFFFF;
      out[i] = d | 0xFF000000u;
    }
  }
}
