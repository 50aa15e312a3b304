// Windows metafiles built byte by byte, for the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "formats/metafile/record_types.h"
#include "tests/support/bytes.h"

// A Windows metafile with the placeable header: its bounding box is the
// window, fitted to the target.
struct Wmf {
  std::int16_t left = 0, top = 0, right = 100, bottom = 100;
  std::uint16_t unitsPerInch = 96;
  std::uint16_t objects = 2;
  bool spoilChecksum = false;
  Bytes records;

  // A record of 16-bit parameters, then bytes of an even length.
  Wmf& Record(std::uint16_t function, std::initializer_list<std::int32_t> words, const Bytes& tail = {}) {
    append_u32(records, static_cast<std::uint32_t>(3 + words.size() + tail.size() / 2));
    append_u16(records, function);
    for (const std::int32_t w : words) append_u16(records, static_cast<std::uint32_t>(w));
    records.insert(records.end(), tail.begin(), tail.end());
    return *this;
  }
  Bytes Build() const {
    Bytes b;
    append_u32(b, 0x9AC6CDD7);
    append_u16(b, 0);
    for (const std::int16_t v : {left, top, right, bottom}) append_u16(b, static_cast<std::uint16_t>(v));
    append_u16(b, unitsPerInch);
    append_u32(b, 0);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8));
    append_u16(b, spoilChecksum ? sum ^ 1 : sum);
    append_u16(b, 1);
    append_u16(b, 9);
    append_u16(b, 0x300);
    append_u32(b, static_cast<std::uint32_t>(9 + records.size() / 2 + 3));
    append_u16(b, objects);
    append_u32(b, 0);
    append_u16(b, 0);
    b.insert(b.end(), records.begin(), records.end());
    append_u32(b, 3);
    append_u16(b, metafile::META_EOF);
    return b;
  }
};
