// An image area showing a metafile: the frame fills the whole area, the
// records are played again only when the area's size changes, and a
// repaint of an unchanged area copies what was played.
#include <gtest/gtest.h>

#include <QImage>

#include "formats/metafile.h"
#include "tests/support/bytes.h"
#include "widgets/image.h"

namespace {

// An enhanced metafile of 100 x 100 logical units, one per reference
// pixel, holding a rectangle from (0, 0) to (50, 50) with a black brush.
Bytes HalfSquare() {
  Bytes b;
  for (const std::uint32_t v : {1u, 88u, 0u, 0u, 99u, 99u, 0u, 0u, 10000u, 10000u, 0x464D4520u, 0x10000u, 128u, 5u}) {
    append_u32(b, v);
  }
  append_u16(b, 1);  // handles
  append_u16(b, 0);
  for (const std::uint32_t v : {0u, 0u, 0u, 100u, 100u, 100u, 100u}) append_u32(b, v);
  for (const std::uint32_t v : {37u, 12u, 0x80000004u}) append_u32(b, v);  // the stock black brush
  for (const std::uint32_t v : {43u, 24u, 0u, 0u, 50u, 50u}) append_u32(b, v);
  for (const std::uint32_t v : {14u, 20u, 0u, 0u, 20u}) append_u32(b, v);
  return b;
}

QImage Render(TImage& area) {
  QImage screen(area.width(), area.height(), QImage::Format_RGB32);
  screen.fill(Qt::white);
  area.render(&screen);
  return screen;
}

TEST(ImageAreaMetafile, FillsTheAreaAndPlaysOnlyForANewSize) {
  TImage area;
  area.Stretch = true;
  area.SetBounds(0, 0, 200, 100);
  auto owned = TMetafile::Read(HalfSquare());
  const TMetafile* picture = owned.get();
  area.Picture().SetGraphic(std::move(owned));

  QImage shown = Render(area);
  EXPECT_EQ(picture->Plays(), 1);
  // The half square covers the left half and the top half of the area.
  EXPECT_EQ(shown.pixel(10, 10) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shown.pixel(98, 48) & 0xFFFFFF, 0x000000u);
  EXPECT_NE(shown.pixel(102, 10) & 0xFFFFFF, 0x000000u);
  EXPECT_NE(shown.pixel(10, 52) & 0xFFFFFF, 0x000000u);

  EXPECT_EQ(Render(area), shown);
  EXPECT_EQ(picture->Plays(), 1);

  area.SetWidth(100);
  shown = Render(area);
  EXPECT_EQ(picture->Plays(), 2);
  EXPECT_EQ(shown.pixel(48, 48) & 0xFFFFFF, 0x000000u);
  EXPECT_NE(shown.pixel(52, 10) & 0xFFFFFF, 0x000000u);
}

}  // namespace
