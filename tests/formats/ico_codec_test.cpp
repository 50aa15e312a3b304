// The icon reader and the icon picture, on icons built byte by byte here.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <array>
#include <functional>
#include <algorithm>
#include <string>
#include <zlib.h>

#include "formats/byte_source.h"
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
// The type of the chunk of compressed pixels.
constexpr std::array<std::uint8_t, 4> kIdat = {'I', 'D', 'A', 'T'};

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

// As Open reads an icon file: the reader pulls from it what it needs.
std::unique_ptr<TIcon> ReadAsOpenDoes(const Bytes& file) { return ReadIcoFile(MemorySource(file)); }

// The message a read fails with and the check that refused it, as
// "message: reason"; the same whether the bytes are held or taken from the
// file as Open takes them.
std::string FailureOf(const Bytes& file) {
  auto failure = [&](auto read) -> std::string {
    try {
      read(file);
    } catch (const Exception& e) {
      return e.Message().toStdString() + ": " + ReasonNameOf(e);
    }
    return "opened";
  };
  const std::string held = failure(Read), asOpen = failure(ReadAsOpenDoes);
  return held == asOpen ? held : held + " (as Open reads it: " + asOpen + ")";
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

// An image larger than a band of rows gives the same picture read from
// bytes held and band by band from the file: its alpha where it has any,
// otherwise its mask, which makes black transparent and other colours
// inverting; and a mask cut short leaves the rest opaque.
TEST(IcoReader, ALargeImageIsTheSameReadInBandsFromTheFile) {
  constexpr int kWidth = 1100;
  const struct {
    const char* name;
    int bits, height;
    bool alpha;
    std::size_t maskCut;  // mask bytes left out at the end
  } cases[] = {
      {"32 bits with alpha", 32, 2000, true, 0},
      {"32 bits, alpha all zero", 32, 2000, false, 0},
      {"32 bits, alpha all zero, the mask cut short", 32, 2000, false, 5000},
      {"8 bits, the mask cut short", 8, 300, false, 5000},
  };
  const std::vector<QRgb> table = {kBlack, kRed, kBlue, qRgb(10, 200, 30)};
  auto colourOf = [&](int bits, int x, int y) -> QRgb {
    return bits == 8 ? table[static_cast<std::size_t>((x + y) % 4)] : qRgb(x % 256, y % 256, (x * y) % 251);
  };
  auto alphaOf = [](int x, int y) { return (x + 3 * y) % 256; };
  auto maskSet = [](int x, int y) { return (x / 3 + y) % 5 == 0; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> colourRows(static_cast<std::size_t>(c.height)), maskRows(static_cast<std::size_t>(c.height));
    for (int y = 0; y < c.height; ++y) {
      Bytes& row = colourRows[static_cast<std::size_t>(y)];
      Bytes& mask = maskRows[static_cast<std::size_t>(y)];
      mask.assign((kWidth + 7) / 8, 0);
      for (int x = 0; x < kWidth; ++x) {
        const QRgb colour = colourOf(c.bits, x, y);
        if (c.bits == 8) {
          row.push_back(static_cast<std::uint8_t>((x + y) % 4));
        } else {
          row.insert(row.end(),
                     {static_cast<std::uint8_t>(qBlue(colour)), static_cast<std::uint8_t>(qGreen(colour)),
                      static_cast<std::uint8_t>(qRed(colour)), static_cast<std::uint8_t>(c.alpha ? alphaOf(x, y) : 0)});
        }
        if (maskSet(x, y)) mask[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    Bytes image = IconDib(kWidth, c.height, c.bits, c.bits == 8 ? table : std::vector<QRgb>{}, colourRows, maskRows);
    image.resize(image.size() - c.maskCut);
    const Bytes file = IconFile({{0, 0, c.bits, image}});
    const std::unique_ptr<TIcon> held = Read(file), asOpen = ReadAsOpenDoes(file);
    ASSERT_EQ(held->Image().size(), QSize(kWidth, c.height));
    EXPECT_EQ(asOpen->Image(), held->Image());
    EXPECT_EQ(asOpen->Inverted(), held->Inverted());
    // The mask's rows are stored bottom-up: those cut off are the top ones.
    const std::size_t maskStride = (kWidth + 31) / 32 * 4;
    const std::size_t maskBytes = maskStride * static_cast<std::size_t>(c.height) - c.maskCut;
    int wrong = 0;
    for (int y = 0; y < c.height && wrong < 5; ++y) {
      for (int x = 0; x < kWidth && wrong < 5; ++x) {
        const bool maskHeld = static_cast<std::size_t>(c.height - 1 - y) * maskStride + x / 8 < maskBytes;
        const QRgb colour = colourOf(c.bits, x, y);
        QRgb shown = colour, inverted = 0;
        if (c.alpha) {
          shown = qRgba(qRed(colour), qGreen(colour), qBlue(colour), alphaOf(x, y));
        } else if (maskHeld && maskSet(x, y)) {
          shown = 0;
          inverted = colour == kBlack ? 0 : colour;
        }
        const QRgb invertedGot = held->Inverted().isNull() ? 0 : held->Inverted().pixel(x, y) & 0xFFFFFF;
        if (held->Image().pixel(x, y) != shown || invertedGot != (inverted & 0xFFFFFF)) {
          ADD_FAILURE() << "pixel " << x << ", " << y;
          ++wrong;
        }
      }
    }
  }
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
  Bytes runLength = FourByTwo();
  runLength[16] = 1;  // compression: 8-bit run-length codes
  // A core header keeps the height as written: one row, none for the mask.
  Bytes oneRow;
  append_u32(oneRow, 12);
  for (const std::uint32_t field : {4u, 1u, 1u, 1u}) append_u16(oneRow, field);  // width, height, planes, bits
  oneRow.insert(oneRow.end(), {0, 0, 0, 0, 0, 0xFF, 0x50, 0, 0, 0});             // two colours, one row
  // Rows that follow the whole of a declared table of 1000 colours, of
  // which a 1-bit image holds the first two.
  Bytes rowsPastEnd = IconDib(4, 2, 1, {kBlack, kRed}, {{0x50}, {0xA0}}, {{0x30}, {0x10}});
  rowsPastEnd[32] = 0xE8;  // colours used: 1000
  rowsPastEnd[33] = 0x03;
  Bytes huge = png;  // the header chunk says 30000 x 30000, with its checksum
  for (const int at : {16, 20}) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<std::uint8_t>(30000u >> (8 * (3 - i)));
  }
  const std::uint32_t headerCrc = static_cast<std::uint32_t>(::crc32(0, huge.data() + 12, 17));
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<std::uint8_t>(headerCrc >> (8 * (3 - i)));
  Bytes badPixels = png;  // a byte of the compressed pixels changed: their checksum fails
  const auto pixels = std::search(badPixels.begin(), badPixels.end(), kIdat.begin(), kIdat.end());
  ASSERT_NE(pixels, badPixels.end());
  pixels[6] ^= 0xFF;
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
      {IconFile({{4, 2, 8, runLength}}), notValid + "DibMaskedRunLength"},
      {IconFile({{4, 1, 1, oneRow}}), notValid + "DibMaskedHeight"},
      {IconFile({{4, 2, 1, rowsPastEnd}}), notValid + "DibRowsPastEnd"},  // inside its entry too
      {IconFile({{32, 32, 32, huge}}),
       "A picture of 30000 x 30000 pixels is larger than the editor's limit of 1 GiB: IconPngBeyondSizeCap"},
      {IconFile({{32, 32, 32, badPixels}}), notValid + "IconPngUndecodable"},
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
