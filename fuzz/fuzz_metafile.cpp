// Feeds arbitrary bytes to a metafile reader and plays what it read into a
// small image: reading may fail only with the metafile message, playing
// never. Built twice: FUZZ_ENHANCED for the enhanced format, else the
// Windows format. The header's magic numbers (and the Windows checksum)
// are set on each input, so the runs explore the records rather than the
// few bytes that decide the kind.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/metafile_player.h"
#include "formats/metafile_reader.h"
#include "raster/exceptions.h"

// The font library keeps what it loads for each new family until the
// process ends; that is not a leak of the reader or the player.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Text needs the font database of an application object.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
#ifdef FUZZ_ENHANCED
  if (bytes.size() > 100) {
    Put32(bytes, 0, 1);
    Put32(bytes, 40, 0x464D4520);
  }
#else
  if (bytes.size() >= 22) {
    Put32(bytes, 0, 0x9AC6CDD7);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    Put16(bytes, 20, sum);
  }
#endif
  metafile::Document document;
  try {
    document = metafile::ReadMetafile(bytes);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  metafile::PainterOutput output(painter);
  metafile::Play(document, output, image.width(), image.height());
  return 0;
}
