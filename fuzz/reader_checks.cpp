#include "fuzz/reader_checks.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <vector>

#include "formats/ico_codec.h"
#include "formats/metafile/painter_output.h"
#include "formats/metafile/player.h"
#include "formats/metafile/reader.h"
#include "raster/exceptions.h"

namespace {

// PNG images are the only ones whose size the input does not bound; past
// 256 x 256 pixels, the largest size a directory entry can name, a run
// would spend its time inflating (the size cap itself is tested in the
// unit tests).
constexpr std::int64_t kMaxFuzzedPngPixels = std::int64_t{1} << 16;

// Of each text run only the first few characters are drawn: the player
// still places every one, and Qt's shaping and drawing of the rest, one
// character at a time, would take most of a run's time for no other code.
constexpr qsizetype kDrawnCharacters = 2;

// The painter's output with text runs cut to their first characters.
class ShortTextOutput final : public metafile::Output {
 public:
  explicit ShortTextOutput(QPainter& painter) : painted_(painter) {}
  void SetClip(const std::optional<QRegion>& clip) override { painted_.SetClip(clip); }
  void Shape(const char* what, const QPainterPath& path, const metafile::ShapeStyle& style) override {
    painted_.Shape(what, path, style);
  }
  void Text(const metafile::TextRun& run) override {
    if (run.Text.size() <= kDrawnCharacters) return painted_.Text(run);
    metafile::TextRun first = run;
    first.Text.truncate(kDrawnCharacters);
    if (first.Positions.size() > static_cast<std::size_t>(kDrawnCharacters)) {
      first.Positions.resize(static_cast<std::size_t>(kDrawnCharacters));
    }
    painted_.Text(first);
  }
  void Image(const metafile::ImageDraw& draw) override { painted_.Image(draw); }
  void FloodFill(const metafile::FloodFillDraw& fill) override { painted_.FloodFill(fill); }

 private:
  metafile::PainterOutput painted_;
};

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

std::string CheckIconReadsAndDraws(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<TIcon> icon;
  try {
    const std::vector<IconEntry> entries = ReadIconDirectory(bytes);
    const IconEntry& chosen = entries[ChooseIconEntry(entries)];
    if (chosen.Png && std::int64_t{chosen.Width} * chosen.Height > kMaxFuzzedPngPixels) return {};
    icon = ReadIco(bytes);
  } catch (const Exception&) {
    return {};
  }
  // Drawn as the image area does, over an area partly beyond the icon.
  QImage area(40, 40, QImage::Format_RGB32);
  area.fill(0xFF808080u);
  icon->Draw(area, QRect(3, 5, 40, 40), 722, 527, true);
  if (icon->Image().format() != QImage::Format_ARGB32) return "the icon's image is not in ARGB32";
  return {};
}

std::string CheckMetafileReadsAndPlays(std::span<const std::uint8_t> input, bool enhanced, MetafilePlay play) {
  std::vector<std::uint8_t> bytes(input.begin(), input.end());
  if (enhanced && bytes.size() > 100) {
    Put32(bytes, 0, 1);
    Put32(bytes, 40, 0x464D4520);
  } else if (!enhanced && bytes.size() >= 22) {
    Put32(bytes, 0, 0x9AC6CDD7);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    Put16(bytes, 20, sum);
  }
  metafile::Document document;
  try {
    document = metafile::ReadMetafile(bytes);
  } catch (const EInvalidGraphic&) {
    return {};
  }
  QImage image(play.Width, play.Height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  if (play.AllLetters) {
    metafile::PainterOutput output(painter);
    metafile::Play(document, output, image.width(), image.height());
  } else {
    ShortTextOutput output(painter);
    metafile::Play(document, output, image.width(), image.height());
  }
  return {};
}
