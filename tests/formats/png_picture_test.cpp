// PNG pictures decoded with libpng: the format and pixels of each kind of
// stream, the stage each fault stops at, and that no fault is printed or
// touches the process's descriptors.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "formats/ico_codec.h"
#include "formats/png_picture.h"
#include "raster/exceptions.h"
#include "tests/formats/metafile_builders.h"
#include "tests/support/read_reason.h"
#include "tests/support/spoilt_png.h"

namespace {

Bytes Saved(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return Bytes(png.begin(), png.end());
}

PngPicture Decoded(const Bytes& png) {
  return DecodePng(png, [](std::int32_t, std::int32_t) { return true; });
}

// A chunk with its length and check sum.
Bytes Chunk(const char* type, const Bytes& data) {
  Bytes chunk;
  auto put = [&chunk](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  put(static_cast<std::uint32_t>(data.size()));
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(type[i]));
  chunk.insert(chunk.end(), data.begin(), data.end());
  put(static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(data.size() + 4))));
  return chunk;
}

Bytes Header(std::uint32_t width, std::uint32_t height, int depth, int colourType) {
  Bytes data(13, 0);
  qToBigEndian(width, data.data());
  qToBigEndian(height, data.data() + 4);
  data[8] = static_cast<std::uint8_t>(depth);
  data[9] = static_cast<std::uint8_t>(colourType);
  return Chunk("IHDR", data);
}

// The rows, each led by its filter byte (none), compressed.
Bytes Pixels(const Bytes& rows) {
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  Bytes packed(size);
  EXPECT_EQ(compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size())), Z_OK);
  packed.resize(size);
  return Chunk("IDAT", packed);
}

// A stream of the given chunks between the signature and the closing chunk.
Bytes Stream(std::initializer_list<Bytes> chunks) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Bytes& chunk : chunks) png.insert(png.end(), chunk.begin(), chunk.end());
  const Bytes end = Chunk("IEND", {});
  png.insert(png.end(), end.begin(), end.end());
  return png;
}

// Each kind of picture Qt writes comes back in its own format, pixel for
// pixel.
TEST(PngPicture, EachKindKeepsItsFormatAndPixels) {
  QImage colours(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) colours.setPixel(x, y, qRgba(40 * x, 80 * y, 200 - 30 * x, 255 - 60 * x));
  }
  QImage indexed(5, 3, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(255, 0, 0), qRgba(0, 0, 255, 128), qRgb(0, 255, 0)});
  QImage mono(9, 2, QImage::Format_Mono);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  for (int y = 0; y < indexed.height(); ++y) {
    for (int x = 0; x < indexed.width(); ++x) indexed.setPixel(x, y, static_cast<uint>((x + y) % 3));
  }
  for (int x = 0; x < mono.width(); ++x) {
    mono.setPixel(x, 0, static_cast<uint>(x % 2));
    mono.setPixel(x, 1, static_cast<uint>(x % 3 == 0));
  }
  const struct {
    QImage image;
    QImage::Format format;
  } cases[] = {
      {colours, QImage::Format_ARGB32},
      {colours.convertToFormat(QImage::Format_RGB32), QImage::Format_RGB32},
      {colours.convertToFormat(QImage::Format_Grayscale8), QImage::Format_Grayscale8},
      {colours.convertToFormat(QImage::Format_Grayscale16), QImage::Format_Grayscale16},
      {colours.convertToFormat(QImage::Format_RGBA64), QImage::Format_RGBA64},
      {colours.convertToFormat(QImage::Format_RGBX64), QImage::Format_RGBX64},
      {indexed, QImage::Format_Indexed8},
      {mono, QImage::Format_Mono},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const PngPicture png = Decoded(Saved(c.image));
    ASSERT_EQ(png.Stop, PngStop::None) << png.Message;
    EXPECT_EQ(png.Image.format(), c.format);
    EXPECT_EQ(png.Image.convertToFormat(QImage::Format_ARGB32), c.image.convertToFormat(QImage::Format_ARGB32));
  }
}

// Where each fault stops decoding, with libpng's own words for it; what
// some writers get wrong (a closing chunk without its check sum, palette
// indices past the palette) still decodes.
TEST(PngPicture, FaultsStopWhereTheyAreFound) {
  const Bytes header = Header(2, 1, 8, 6);
  const Bytes pixels = Pixels({0, 1, 2, 3, 4, 5, 6, 7, 8});
  const Bytes good = Stream({header, pixels});
  Bytes pixelsDamaged = good;
  pixelsDamaged[33 + pixels.size() - 1] ^= 1;  // the pixels' check sum
  Bytes noEndSum(good.begin(), good.end() - 4);
  Bytes cutInEnd(good.begin(), good.end() - 6);
  // A palette of one colour, and indices 0 to 3 of two bits each.
  const Bytes pastPalette = Stream({Header(4, 1, 2, 3), Chunk("PLTE", {10, 20, 30}), Pixels({0, 0x1B})});
  const struct {
    const char* name;
    Bytes png;
    PngStop stop;
    const char* message;
  } cases[] = {
      {"good", good, PngStop::None, ""},
      {"no signature", Bytes(good.begin() + 1, good.end()), PngStop::Header, "no PNG signature"},
      {"a chunk type breaking the rules", Stream({header, Chunk(std::string("\0IEN", 4).c_str(), {}), pixels}),
       PngStop::Header, "invalid chunk type"},
      {"a side past the limit", Stream({Header(kPngMaxSide + 1, 1, 8, 6), pixels}), PngStop::Header,
       "Invalid IHDR data"},
      {"decoded past the limit", Stream({Header(4097, 8192, 8, 6), pixels}), PngStop::Pixels,
       "beyond the decoded size limit"},
      {"pixels damaged", pixelsDamaged, PngStop::Pixels, "CRC error"},
      {"too few pixels", Stream({Header(2, 2, 8, 6), pixels}), PngStop::Pixels, "Not enough image data"},
      {"the closing chunk cut", cutInEnd, PngStop::Pixels, "ends early"},
      {"the closing chunk without its check sum", noEndSum, PngStop::None, ""},
      {"indices past the palette", pastPalette, PngStop::None, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PngPicture png = Decoded(c.png);
    EXPECT_EQ(png.Stop, c.stop);
    EXPECT_NE(png.Message.find(c.message), std::string::npos) << png.Message;
    EXPECT_EQ(png.Image.isNull(), c.stop != PngStop::None);
  }
  // An index past the palette shows the palette's first colour.
  const QImage shown = Decoded(pastPalette).Image.convertToFormat(QImage::Format_ARGB32);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(shown.pixel(x, 0), qRgb(10, 20, 30)) << x;
}

// The caller's check sees the header's size before any pixel memory is
// taken, and may refuse it or throw.
TEST(PngPicture, TheCallerJudgesTheSizeFirst) {
  const Bytes png = Stream({Header(3, 2, 8, 6), Pixels(Bytes(2 * 13, 0))});
  std::int32_t seenWidth = 0, seenHeight = 0;
  const PngPicture refused = DecodePng(png, [&](std::int32_t width, std::int32_t height) {
    seenWidth = width;
    seenHeight = height;
    return false;
  });
  EXPECT_EQ(refused.Stop, PngStop::Refused);
  EXPECT_EQ(QSize(seenWidth, seenHeight), QSize(3, 2));
  EXPECT_THROW(DecodePng(png, [](std::int32_t, std::int32_t) -> bool { throw EOutOfMemory("too large"); }),
               EOutOfMemory);
}

// 16-bit colours with a transparent colour keep it transparent.
TEST(PngPicture, SixteenBitTransparentColourIsTransparent) {
  const Bytes rows = {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0, 0, 0, 0};
  const Bytes png = Stream({Header(2, 1, 16, 2), Chunk("tRNS", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}), Pixels(rows)});
  const PngPicture decoded = Decoded(png);
  ASSERT_EQ(decoded.Stop, PngStop::None) << decoded.Message;
  EXPECT_EQ(decoded.Image.format(), QImage::Format_RGBA64);
  const QImage shown = decoded.Image.convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
  EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 0, 0));
}

// Every open descriptor of this process and what it names.
std::map<int, std::string> Descriptors() {
  std::map<int, std::string> open;
  for (int fd = 0; fd < 1024; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) continue;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    open[fd] = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
  }
  return open;
}

// In a child whose standard error is closed or a pipe: what a spoilt PNG
// icon and a metafile with a spoilt and a merely damaged PNG picture give,
// and whether any descriptor changed meanwhile.
std::string SpoiltPicturesReport() {
  const std::map<int, std::string> before = Descriptors();
  std::string report;
  const QByteArray icon = SpoiltPngIcon();
  try {
    ReadIco(std::span(reinterpret_cast<const std::uint8_t*>(icon.data()), static_cast<std::size_t>(icon.size())));
    report += "icon opened";
  } catch (const EInvalidGraphic& failure) {
    report += "icon " + ReasonNameOf(failure);
  }
  const Bytes spoilt(icon.begin() + 22, icon.end());
  // A good picture whose text chunk has a wrong check sum: libpng warns.
  Bytes warned = Saved(QImage(4, 4, QImage::Format_RGB32));
  Bytes text = Chunk("tEXt", {'a', 0, 'b'});
  text.back() ^= 1;
  warned.insert(warned.begin() + 33, text.begin(), text.end());
  Emf emf;
  for (const Bytes& stream : {spoilt, warned}) {
    emf.Raw(StretchDIBitsOf(4, 4, CompressedInfo(4, 4, BmpCompression::Png, stream.size()), stream));
  }
  RecordingOutput output;
  metafile::Play(Read(emf.Build()), output, emf.width, emf.height);
  report += ", pictures drawn " + std::to_string(output.Of("Image").size());
  report += Descriptors() == before ? ", descriptors kept" : ", descriptors changed";
  return report;
}

TEST(PngPictureQuiet, FailuresPrintNothingAndKeepEveryDescriptor) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "standard error closed" : "standard error a pipe");
    int error[2], result[2];
    ASSERT_EQ(::pipe2(error, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(result, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (closed) {
        ::close(STDERR_FILENO);
      } else {
        ::dup2(error[1], STDERR_FILENO);
      }
      ::close(error[0]);
      ::close(error[1]);
      ::close(result[0]);
      const std::string report = SpoiltPicturesReport();
      const bool written = ::write(result[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
      ::_exit(written ? 0 : 1);
    }
    ::close(error[1]);
    ::close(result[1]);
    auto drain = [](int fd) {
      std::string text;
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
      ::close(fd);
      return text;
    };
    const std::string report = drain(result[0]);
    const std::string printed = drain(error[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report, "icon IconPngSize, pictures drawn 1, descriptors kept");
    EXPECT_EQ(printed, "");
  }
}

}  // namespace
