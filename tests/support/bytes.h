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

// Patches a little-endian 32-bit field of a file's bytes.
inline void SetU32(QByteArray& bytes, qsizetype offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}
