// A bounds-checked cursor over a span of little-endian bytes, for every file
// reader: fields, skips and sub-spans, each checked against what is left
// with arithmetic that cannot overflow, failing with ReadReason::BytesEnd
// (or the reason the caller names for a sub-span).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/read_failure.h"

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Size() const { return bytes_.size(); }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return bytes_.size() - position_; }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  // What is left from the cursor on.
  std::span<const std::uint8_t> Rest() const { return bytes_.subspan(position_); }

  std::uint8_t U8() { return Take(1)[0]; }
  std::uint16_t U16() {
    const auto b = Take(2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::uint32_t U32() {
    const auto b = Take(4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() { return std::bit_cast<float>(U32()); }

  // The next count bytes, and the cursor past them.
  std::span<const std::uint8_t> Take(std::size_t count) {
    if (count > Remaining()) throw ReadFailure{ReadReason::BytesEnd};
    const auto taken = bytes_.subspan(position_, count);
    position_ += count;
    return taken;
  }
  void Skip(std::size_t count) { Take(count); }
  // Moves the cursor to an offset from the start of the span.
  void Seek(std::size_t offset) {
    if (offset > bytes_.size()) throw ReadFailure{ReadReason::BytesEnd};
    position_ = offset;
  }
  // A reader over length bytes at offset from the start of this span; the
  // offset and length come from a file, so their sum is checked without
  // overflowing.
  ByteReader Sub(std::uint64_t offset, std::uint64_t length, ReadReason whenShort = ReadReason::BytesEnd) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) throw ReadFailure{whenShort};
    return ByteReader(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
  }
  // A reader over everything from offset to the end of this span.
  ByteReader From(std::uint64_t offset) const {
    return Sub(offset, offset <= bytes_.size() ? bytes_.size() - offset : 0);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};
