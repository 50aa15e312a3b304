// The icon reader and the icon picture, on icons built byte by byte here.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <array>
#include <functional>
#include <string>

#include "formats/ico_codec.h"
#include "raster/exceptions.h"
#include "formats/icon.h"
#include "tests/support/bytes.h"
#include "tests/support/read_reason.h"

namespace {

constexpr QRgb kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

struct Entry {
  int width, height, bits;  // as the directory gives them
  Bytes data;
};

// An icon file: the directory, then each image's bytes in order.
Bytes IconFile(const std::vector<Entry>& entries, std::uint16_t type = 1) {
  Bytes file;
  append_u16(file, 0);
  append_u16(file, type);
  append_u16(file, static_cast<std::uint32_t>(entries.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const Entry& e : entries) {
    file.push_back(static_cast<std::uint8_t>(e.width));
    file.push_back(static_cast<std::uint8_t>(e.height));
    file.push_back(0);
    file.push_back(0);
    append_u16(file, 1);
    append_u16(file, static_cast<std::uint32_t>(e.bits));
    append_u32(file, static_cast<std::uint32_t>(e.data.size()));
    append_u32(file, offset);
    offset += static_cast<std::uint32_t>(e.data.size());
  }
  for (const Entry& e : entries) file.insert(file.end(), e.data.begin(), e.data.end());
  return file;
}

// A packed bitmap as icons store it: the header's height counts the colour
// rows and the mask rows; rows bottom-up, each padded to 4 bytes.
Bytes IconDib(int width, int height, int bits, const std::vector<QRgb>& table, const std::vector<Bytes>& colourRows,
              const std::vector<Bytes>& maskRows) {
  Bytes b;
  append_u32(b, 40);
  append_u32(b, static_cast<std::uint32_t>(width));
  append_u32(b, static_cast<std::uint32_t>(2 * height));
  append_u16(b, 1);
  append_u16(b, static_cast<std::uint32_t>(bits));
  for (int i = 0; i < 4; ++i) append_u32(b, 0);
  append_u32(b, static_cast<std::uint32_t>(table.size()));
  append_u32(b, 0);
  for (QRgb c : table) {
    b.insert(b.end(), {static_cast<std::uint8_t>(qBlue(c)), static_cast<std::uint8_t>(qGreen(c)),
                       static_cast<std::uint8_t>(qRed(c)), 0});
  }
  auto rows = [&](const std::vector<Bytes>& topDown) {
    for (auto it = topDown.rbegin(); it != topDown.rend(); ++it) {
      Bytes row = *it;
      row.resize((row.size() + 3) / 4 * 4, 0);
      b.insert(b.end(), row.begin(), row.end());
    }
  };
  rows(colourRows);
  rows(maskRows);
  return b;
}

Bytes Png(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(data.begin(), data.end());
}

// A 4 x 2 image, 8 bits: the top row red, blue, and two black pixels the
// mask makes transparent; the bottom row blue, red, black, and a red pixel
// the mask turns into an inverting one.
Bytes FourByTwo() { return IconDib(4, 2, 8, {kBlack, kRed, kBlue}, {{1, 2, 0, 0}, {2, 1, 0, 1}}, {{0x30}, {0x10}}); }

// A 32 x 32 picture with partly transparent pixels, for the PNG image.
QImage Gradient() {
  QImage image(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) image.setPixel(x, y, qRgba(8 * x, 8 * y, 100, y < 16 ? 255 : 8 * x));
  }
  return image;
}

std::unique_ptr<TIcon> Read(const Bytes& file) { return ReadIco(file); }

// The message a read fails with and the check that refused it, as
// "message: reason".
std::string FailureOf(const Bytes& file) {
  try {
    Read(file);
  } catch (const EInvalidGraphic& e) {
    return e.Message().toStdString() + ": " + ReasonNameOf(e);
  } catch (const EReadError& e) {
    return e.Message().toStdString() + ": " + ReasonNameOf(e);
  }
  return "opened";
}

TEST(IcoReader, TheImageNearest32By32IsShownPixelForPixel) {
  const QImage gradient = Gradient();
  // The PNG image is the 32 x 32 one.
  auto icon = Read(IconFile({{4, 2, 8, FourByTwo()}, {32, 32, 32, Png(gradient)}}));
  ASSERT_EQ(icon->Width(), 32);
  ASSERT_EQ(icon->Height(), 32);
  EXPECT_EQ(icon->Info().Entries, 2);
  EXPECT_TRUE(icon->Info().Png);
  EXPECT_EQ(icon->Kind(), GraphicKind::Icon);
  EXPECT_EQ(icon->Image(), gradient);

  // With a 64 x 64 PNG the bitmap image is the nearer one.
  icon = Read(IconFile({{64, 64, 32, Png(gradient.scaled(64, 64))}, {4, 2, 8, FourByTwo()}}));
  ASSERT_EQ(icon->Width(), 4);
  ASSERT_EQ(icon->Height(), 2);
  EXPECT_FALSE(icon->Info().Png);
  EXPECT_EQ(icon->Info().BitsPerPixel, 8);
  const QImage& image = icon->Image();
  const QRgb expected[2][4] = {{kRed, kBlue, 0, 0}, {kBlue, kRed, kBlack, 0}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x, y), expected[y][x]) << x << ", " << y;
  }
  ASSERT_FALSE(icon->Inverted().isNull());
  EXPECT_EQ(icon->Inverted().pixel(3, 1), kRed);
  EXPECT_EQ(icon->Inverted().pixel(2, 0) & 0xFFFFFF, 0u);
}

TEST(IcoReader, ThirtyTwoBitImagesUseTheirAlphaUnlessItIsAllZero) {
  // Two pixels, blue and red, the red one masked.
  const auto pixels = [](int alphaBlue, int alphaRed) {
    return Bytes{0xFF, 0, 0, static_cast<std::uint8_t>(alphaBlue), 0, 0, 0xFF, static_cast<std::uint8_t>(alphaRed)};
  };
  auto icon = Read(IconFile({{2, 1, 32, IconDib(2, 1, 32, {}, {pixels(0x80, 0xFF)}, {{0x40}})}}));
  EXPECT_EQ(icon->Image().pixel(0, 0), qRgba(0, 0, 255, 0x80));
  EXPECT_EQ(icon->Image().pixel(1, 0), kRed);  // the alpha says opaque, whatever the mask says
  icon = Read(IconFile({{2, 1, 32, IconDib(2, 1, 32, {}, {pixels(0, 0)}, {{0x80}})}}));
  EXPECT_EQ(icon->Image().pixel(0, 0), 0u);
  EXPECT_EQ(icon->Image().pixel(1, 0), kRed);
}

TEST(IcoReader, ChoosesNearest32By32ThenMostColoursThenFirst) {
  const struct {
    std::vector<std::array<int, 3>> entries;  // width, height, bits per pixel
    std::size_t chosen;
  } cases[] = {
      {{{16, 16, 32}, {32, 32, 4}, {48, 48, 32}}, 1},
      {{{32, 32, 4}, {32, 32, 8}, {32, 32, 32}, {32, 32, 8}}, 2},
      {{{32, 32, 8}, {32, 32, 8}}, 0},
      {{{256, 256, 32}, {24, 24, 32}, {48, 48, 32}}, 1},  // 8 + 8 from 24, 16 + 16 from 48
      {{{40, 24, 8}, {32, 32, 1}}, 1},
      {{{256, 256, 32}}, 0},
  };
  for (const auto& c : cases) {
    std::vector<IconEntry> entries;
    for (const auto& e : c.entries) entries.push_back(IconEntry{e[0], e[1], e[2]});
    EXPECT_EQ(ChooseIconEntry(entries), c.chosen);
  }
}

TEST(IcoReader, FailuresGiveTheIconMessages) {
  const std::string notValid = "Icon image is not valid: ", readError = "Stream read error: ";
  Bytes twoEntriesOneDirectoryEntry = IconFile({{4, 2, 8, FourByTwo()}});
  twoEntriesOneDirectoryEntry[4] = 2;
  twoEntriesOneDirectoryEntry.resize(6 + 16 + 8);
  Bytes outside = IconFile({{4, 2, 8, FourByTwo()}});
  outside.resize(outside.size() - 1);
  Bytes brokenDib = FourByTwo();
  brokenDib[14] = 48;  // bits per pixel
  Bytes os2{'B', 'A', 40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes png = Png(Gradient());
  const Bytes shortPng(png.begin(), png.begin() + 40);
  Bytes noSizePng = png;
  std::fill(noSizePng.begin() + 16, noSizePng.begin() + 24, 0);  // the header chunk's width and height
  Bytes cutRows = FourByTwo();
  cutRows.resize(cutRows.size() - 12);  // the mask and half the colour rows
  const struct {
    Bytes file;
    std::string message;
  } cases[] = {
      {{}, readError + "IconDirectoryCut"},
      {{0, 0, 1, 0, 1}, readError + "IconDirectoryCut"},
      {twoEntriesOneDirectoryEntry, readError + "IconDirectoryCut"},
      {IconFile({}), notValid + "IconNoImages"},
      {IconFile({{4, 2, 8, FourByTwo()}}, 2), notValid + "IconType"},  // a cursor
      {os2, notValid + "IconReserved"},
      {outside, notValid + "IconImageOutsideFile"},
      {IconFile({{4, 2, 8, brokenDib}}), notValid + "DibDepth"},
      {IconFile({{4, 2, 8, Bytes(8, 0x89)}}), notValid + "DibHeaderSize"},
      {IconFile({{4, 2, 8, cutRows}}), notValid + "DibRowsCut"},  // inside its entry: not valid, not short
      {IconFile({{32, 32, 32, shortPng}}), notValid + "IconPngChunkCut"},
      {IconFile({{32, 32, 32, noSizePng}}), notValid + "IconPngSize"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(FailureOf(cases[i].file), cases[i].message) << i;
}

TEST(IconPicture, DrawsAtItsOwnSizeAtTheTopLeftOverWhatIsThere) {
  const auto icon = Read(IconFile({{4, 2, 8, FourByTwo()}}));
  constexpr QRgb kGreen = 0xFF00FF00;
  // The exposed part starts at area point (1, 1); stretch does not scale an icon.
  QImage part(5, 4, QImage::Format_RGB32);
  part.fill(kGreen);
  icon->Draw(part, QRect(1, 1, 5, 4), 100, 100, true);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      QRgb want = kGreen;
      if (y == 0 && x == 0) want = kRed;        // icon pixel (1, 1)
      if (y == 0 && x == 1) want = kBlack;      // (2, 1)
      if (y == 0 && x == 2) want = 0xFFFFFF00;  // (3, 1): green inverted by red
      EXPECT_EQ(part.pixel(x, y), want) << x << ", " << y;
    }
  }
}

}  // namespace
