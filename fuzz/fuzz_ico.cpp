// Feeds arbitrary bytes to the icon reader: it must fail only with the
// editor's own exceptions, and what it reads must draw.
#include <QImage>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/ico_codec.h"
#include "raster/exceptions.h"

// PNG images are the only ones whose size the input does not bound; past
// this many pixels a run would spend its time inflating (the size cap
// itself is tested in the unit tests).
constexpr std::int64_t kMaxFuzzedPngPixels = std::int64_t{1} << 22;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::unique_ptr<TIcon> icon;
  try {
    const std::vector<IconEntry> entries = ReadIconDirectory(bytes);
    const IconEntry& chosen = entries[ChooseIconEntry(entries)];
    if (chosen.Png && std::int64_t{chosen.Width} * chosen.Height > kMaxFuzzedPngPixels) return 0;
    icon = ReadIco(bytes);
  } catch (const Exception&) {
    return 0;
  }
  // Drawn as the image area does, over an area partly beyond the icon.
  QImage area(40, 40, QImage::Format_RGB32);
  area.fill(0xFF808080u);
  icon->Draw(area, QRect(3, 5, 40, 40), 722, 527, true);
  if (icon->Image().format() != QImage::Format_ARGB32) std::abort();
  return 0;
}
