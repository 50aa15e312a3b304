// Comparing a bitmap read from a file with the picture of how it should look.
#pragma once

#include <QImage>
#include <QString>

#include "raster/bitmap.h"

// The first pixel that differs from the reference, or an empty text. Only
// opaque reference pixels count: the editor does not show transparency.
inline QString Difference(const TBitmap& bitmap, const QString& referencePath) {
  const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_ARGB32);
  if (reference.isNull()) return QStringLiteral("no reference ") + referencePath;
  if (reference.width() != bitmap.Width() || reference.height() != bitmap.Height()) {
    return QStringLiteral("size %1 x %2, reference %3 x %4")
        .arg(bitmap.Width())
        .arg(bitmap.Height())
        .arg(reference.width())
        .arg(reference.height());
  }
  for (int y = 0; y < reference.height(); ++y) {
    for (int x = 0; x < reference.width(); ++x) {
      const QRgb want = reference.pixel(x, y);
      if (qAlpha(want) != 255) continue;
      const TColor got = bitmap.GetPixel(x, y);
      if (RedOf(got) != qRed(want) || GreenOf(got) != qGreen(want) || BlueOf(got) != qBlue(want)) {
        return QStringLiteral("pixel (%1, %2) is %3, reference %4")
            .arg(x)
            .arg(y)
            .arg(qRgb(RedOf(got), GreenOf(got), BlueOf(got)) & 0xFFFFFF, 6, 16, QChar(u'0'))
            .arg(want & 0xFFFFFF, 6, 16, QChar(u'0'));
      }
    }
  }
  return {};
}
