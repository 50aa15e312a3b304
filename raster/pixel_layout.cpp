#include "raster/pixel_layout.h"

#include <algorithm>
#include <bit>

PixelLayout PixelLayout::Device() { return BitFields(32, {0xFF0000, 0x00FF00, 0x0000FF, 0}); }
PixelLayout PixelLayout::Rgb24() { return BitFields(24, {0xFF0000, 0x00FF00, 0x0000FF, 0}); }
PixelLayout PixelLayout::Rgb555() { return BitFields(16, {0x7C00, 0x03E0, 0x001F, 0}); }
PixelLayout PixelLayout::Rgb565() { return BitFields(16, {0xF800, 0x07E0, 0x001F, 0}); }
PixelLayout PixelLayout::Screen() { return BitFields(32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}); }

PixelLayout PixelLayout::Indexed(int bits, std::vector<TColor> palette) {
  PixelLayout layout;
  layout.BitsPerPixel = bits;
  layout.Palette = std::move(palette);
  return layout;
}

PixelLayout PixelLayout::BitFields(int bits, ChannelMasks masks) {
  PixelLayout layout;
  layout.BitsPerPixel = bits;
  layout.Masks = masks;
  return layout;
}

namespace {

// One channel of a masked pixel value: where it sits and how wide it is.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(std::uint32_t mask) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    bits = std::popcount(mask);
  }
  // Expands a stored value to 8 bits, to the nearest 8-bit value.
  int Expand(std::uint32_t raw) const {
    if (bits == 0) return 0;
    const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
    const std::uint64_t v = (raw >> shift) & max;
    return static_cast<int>((v * 255 + max / 2) / max);
  }
  // The stored value nearest to an 8-bit value.
  std::uint32_t Reduce(int value) const {
    if (bits == 0) return 0;
    const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(value) * max + 127) / 255) << shift;
  }
};

}  // namespace

TColor PixelLayout::Decode(std::uint32_t raw) const {
  if (IsIndexed()) return raw < Palette.size() ? Palette[raw] : clBlack;
  if (HasPlainChannels()) return RGB(static_cast<int>(raw >> 16), static_cast<int>(raw >> 8), static_cast<int>(raw));
  return RGB(Channel(Masks.Red).Expand(raw), Channel(Masks.Green).Expand(raw), Channel(Masks.Blue).Expand(raw));
}

std::uint32_t PixelLayout::Encode(TColor colour) const {
  colour &= 0xFFFFFF;
  if (IsIndexed()) {
    // The nearest entry of the table; the first one when several are as near.
    std::uint32_t best = 0;
    int bestDistance = 1 << 30;
    const std::size_t usable = std::min<std::size_t>(Palette.size(), std::size_t{1} << BitsPerPixel);
    for (std::size_t i = 0; i < usable; ++i) {
      const int d = ColourDistance(colour, Palette[i]);
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<std::uint32_t>(i);
        if (d == 0) break;
      }
    }
    return best;
  }
  // A drawn pixel is opaque: its alpha bits, if the layout has them, are set.
  return Channel(Masks.Red).Reduce(RedOf(colour)) | Channel(Masks.Green).Reduce(GreenOf(colour)) |
         Channel(Masks.Blue).Reduce(BlueOf(colour)) | Masks.Alpha;
}
