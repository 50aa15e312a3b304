// Little-endian byte builders for the tests that put files together field
// by field.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline void append_u16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void append_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 40-byte bitmap information header; its colour table, if any, follows.
inline Bytes BitmapInfoHeader(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression = 0,
                              std::uint32_t imageSize = 0, std::uint32_t colours = 0) {
  Bytes b;
  append_u32(b, 40);
  append_u32(b, static_cast<std::uint32_t>(width));
  append_u32(b, static_cast<std::uint32_t>(height));
  append_u16(b, 1);
  append_u16(b, static_cast<std::uint32_t>(bits));
  append_u32(b, compression);
  append_u32(b, imageSize);
  append_u32(b, 0);  // the densities
  append_u32(b, 0);
  append_u32(b, colours);
  append_u32(b, 0);  // every colour important
  return b;
}

// Patches a little-endian 32-bit field of a file's bytes.
inline void SetU32(QByteArray& bytes, qsizetype offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}
