// How the pixels of a bitmap are stored: the layouts a Windows bitmap file
// can hold, the colour a stored value stands for, and the one place that
// reads and writes a stored value in a row of bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "raster/types.h"

// Bit masks of the colour channels inside a 16-, 24- or 32-bit pixel value.
// Each mask is one run of set bits, or zero.
struct ChannelMasks {
  std::uint32_t Red = 0;
  std::uint32_t Green = 0;
  std::uint32_t Blue = 0;
  std::uint32_t Alpha = 0;
  friend bool operator==(const ChannelMasks&, const ChannelMasks&) = default;
};

// How the pixels of a bitmap are stored.
struct PixelLayout {
  int BitsPerPixel = 32;
  std::vector<TColor> Palette;  // 1, 2, 4 and 8 bits; may be shorter than 2^bits
  ChannelMasks Masks;           // 16, 24 and 32 bits

  static PixelLayout Device();  // 32 bits, 0x00RRGGBB: the start picture's format
  static PixelLayout Rgb24();   // 3 bytes blue, green, red
  static PixelLayout Rgb555();  // the plain 16-bit format
  static PixelLayout Rgb565();
  // 32 bits, 0xFFRRGGBB: the screen images of Qt (QRgb) that pictures are shown in.
  static PixelLayout Screen();
  static PixelLayout Indexed(int bits, std::vector<TColor> palette);
  static PixelLayout BitFields(int bits, ChannelMasks masks);

  bool IsIndexed() const { return BitsPerPixel <= 8; }
  // Red, green and blue as the bytes 2, 1 and 0 of the value, as in Device.
  bool HasPlainChannels() const {
    return !IsIndexed() && Masks.Red == 0xFF0000 && Masks.Green == 0x00FF00 && Masks.Blue == 0x0000FF;
  }
  // Raw stored values: the index for 1 to 8 bits, the pixel value otherwise
  // (24 bits as 0x00RRGGBB). Encode gives the nearest storable colour; an
  // index past the colour table decodes as black.
  std::uint32_t Encode(TColor colour) const;
  TColor Decode(std::uint32_t raw) const;
  friend bool operator==(const PixelLayout&, const PixelLayout&) = default;
};

// The stored value of pixel x of a row of Bits-bit pixels: whole bytes are
// little-endian; smaller pixels fill each byte from its high bits down.
template <int Bits>
std::uint32_t ReadStored(const std::uint8_t* row, std::int64_t x) {
  const auto i = static_cast<std::size_t>(x);
  if constexpr (Bits == 32) {
    std::uint32_t v;
    std::memcpy(&v, row + 4 * i, 4);
    return v;
  } else if constexpr (Bits == 24) {
    const std::uint8_t* p = row + 3 * i;
    return p[0] | (p[1] << 8) | (p[2] << 16);
  } else if constexpr (Bits == 16) {
    return row[2 * i] | (row[2 * i + 1] << 8);
  } else if constexpr (Bits == 8) {
    return row[i];
  } else {
    constexpr std::size_t perByte = 8 / Bits;
    const int shift = 8 - Bits * (1 + static_cast<int>(i % perByte));
    return (row[i / perByte] >> shift) & ((1u << Bits) - 1);
  }
}

// Stores raw (cut to Bits bits) as pixel x of a row of Bits-bit pixels.
template <int Bits>
void WriteStored(std::uint8_t* row, std::int64_t x, std::uint32_t raw) {
  const auto i = static_cast<std::size_t>(x);
  if constexpr (Bits == 32) {
    std::memcpy(row + 4 * i, &raw, 4);
  } else if constexpr (Bits == 24) {
    std::uint8_t* p = row + 3 * i;
    p[0] = static_cast<std::uint8_t>(raw);
    p[1] = static_cast<std::uint8_t>(raw >> 8);
    p[2] = static_cast<std::uint8_t>(raw >> 16);
  } else if constexpr (Bits == 16) {
    row[2 * i] = static_cast<std::uint8_t>(raw);
    row[2 * i + 1] = static_cast<std::uint8_t>(raw >> 8);
  } else if constexpr (Bits == 8) {
    row[i] = static_cast<std::uint8_t>(raw);
  } else {
    constexpr std::size_t perByte = 8 / Bits;
    constexpr std::uint32_t mask = (1u << Bits) - 1;
    const int shift = 8 - Bits * (1 + static_cast<int>(i % perByte));
    std::uint8_t& b = row[i / perByte];
    b = static_cast<std::uint8_t>((b & ~(mask << shift)) | ((raw & mask) << shift));
  }
}

// Calls f(std::integral_constant<int, bits>{}) for one of the depths a layout
// can have, so that pixel loops are compiled once for each depth; any other
// value is taken as 1 bit.
template <class F>
decltype(auto) WithBitsPerPixel(int bits, F&& f) {
  switch (bits) {
    case 32: return f(std::integral_constant<int, 32>{});
    case 24: return f(std::integral_constant<int, 24>{});
    case 16: return f(std::integral_constant<int, 16>{});
    case 8: return f(std::integral_constant<int, 8>{});
    case 4: return f(std::integral_constant<int, 4>{});
    case 2: return f(std::integral_constant<int, 2>{});
    default: return f(std::integral_constant<int, 1>{});
  }
}

// The same for a depth known only at run time (written out, so that it
// stays small enough to be inlined into per-pixel code).
inline std::uint32_t ReadStored(const std::uint8_t* row, std::int64_t x, int bits) {
  switch (bits) {
    case 32: return ReadStored<32>(row, x);
    case 24: return ReadStored<24>(row, x);
    case 16: return ReadStored<16>(row, x);
    case 8: return ReadStored<8>(row, x);
    case 4: return ReadStored<4>(row, x);
    case 2: return ReadStored<2>(row, x);
    default: return ReadStored<1>(row, x);
  }
}

inline void WriteStored(std::uint8_t* row, std::int64_t x, int bits, std::uint32_t raw) {
  switch (bits) {
    case 32: WriteStored<32>(row, x, raw); return;
    case 24: WriteStored<24>(row, x, raw); return;
    case 16: WriteStored<16>(row, x, raw); return;
    case 8: WriteStored<8>(row, x, raw); return;
    case 4: WriteStored<4>(row, x, raw); return;
    case 2: WriteStored<2>(row, x, raw); return;
    default: WriteStored<1>(row, x, raw); return;
  }
}
