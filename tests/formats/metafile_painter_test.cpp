// The painter output draws a picture that its transform mirrors as its
// mirror image, whole or in part, also when it is less than a pixel high.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "formats/metafile/painter_output.h"

namespace {

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// 2 x 2 pixels: red, green on the top row, blue, white below.
std::shared_ptr<const QImage> Picture() {
  auto image = std::make_shared<QImage>(2, 2, QImage::Format_RGB32);
  image->setPixel(0, 0, kRed);
  image->setPixel(1, 0, kGreen);
  image->setPixel(0, 1, kBlue);
  image->setPixel(1, 1, kWhite);
  return image;
}

QImage Drawn(const QRectF& source, const QTransform& transform, std::shared_ptr<const QImage> picture = Picture()) {
  QImage target(64, 48, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  QPainter painter(&target);
  metafile::PainterOutput output(painter);
  metafile::ImageDraw draw;
  draw.Image = std::move(picture);
  draw.Source = source;
  draw.Transform = transform;
  draw.RasterOp = metafile::SRCCOPY;
  output.Image(draw);
  return target;
}

TEST(MetafilePainterOutput, AMirroredPictureDrawsAsItsMirrorImage) {
  const struct {
    QRectF source;
    QTransform transform;
    QRgb topLeft, topRight, bottomLeft, bottomRight;  // at (5, 5), (15, 5), (5, 15), (15, 15)
  } cases[] = {
      {QRectF(0, 0, 2, 2), QTransform(10, 0, 0, 10, 0, 0), kRed, kGreen, kBlue, kWhite},
      {QRectF(0, 0, 2, 2), QTransform(-10, 0, 0, -10, 20, 20), kWhite, kBlue, kGreen, kRed},
      {QRectF(0, 0, 2, 2), QTransform(-10, 0, 0, 10, 20, 0), kGreen, kRed, kWhite, kBlue},
      {QRectF(0, 0, 2, 2), QTransform(10, 0, 0, -10, 0, 20), kBlue, kWhite, kRed, kGreen},
      // The right column alone, mirrored across onto the left half.
      {QRectF(1, 0, 1, 2), QTransform(-10, 0, 0, 10, 20, 0), kGreen, 0xFF000000, kWhite, 0xFF000000},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const QImage target = Drawn(c.source, c.transform);
    EXPECT_EQ(target.pixel(5, 5), c.topLeft) << i;
    EXPECT_EQ(target.pixel(15, 5), c.topRight) << i;
    EXPECT_EQ(target.pixel(5, 15), c.bottomLeft) << i;
    EXPECT_EQ(target.pixel(15, 15), c.bottomRight) << i;
  }
  // Less than a pixel high and turned upside down: the painter's own
  // scaling read far outside such a picture (a fuzz finding's numbers).
  auto strip = std::make_shared<QImage>(12, 4, QImage::Format_RGB32);
  strip->fill(kGreen);
  const QImage tiny = Drawn(QRectF(0, 0, 10, 4), QTransform(0.218563, 0, 0, -0.232291, 31.4679, 23.4926), strip);
  EXPECT_EQ(tiny.pixel(10, 10), 0xFF000000u);
}

}  // namespace
