// Enhanced and Windows metafiles built byte by byte for the tests, and
// the ways the tests show them: through a painter, or recorded.
#pragma once

#include <QImage>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/dib.h"
#include "formats/metafile/player.h"
#include "formats/metafile/reader.h"
#include "formats/metafile/record_types.h"
#include "formats/read_failure.h"
#include "raster/graphic.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/bytes.h"
#include "tests/support/windows_metafile_bytes.h"

inline std::uint32_t Word(std::int32_t v) { return static_cast<std::uint32_t>(v); }
// Two 16-bit values in one word, as 16-bit points and dimensions are stored.
inline std::uint32_t Pair(std::int32_t low, std::int32_t high) {
  return (static_cast<std::uint32_t>(low) & 0xFFFF) | (static_cast<std::uint32_t>(high) << 16);
}
inline std::uint32_t FloatBits(float f) { return std::bit_cast<std::uint32_t>(f); }

// An enhanced metafile whose frame maps one logical unit onto one pixel of
// a width x height target: a reference device of 100 pixels on 100 mm.
struct Emf {
  int width = 40, height = 30;
  int boundsTop = 0;  // where the drawing's bounds start, in reference pixels
  std::uint16_t handles = 4;
  Bytes records;
  int count = 0;

  Emf& Record(std::uint32_t type, std::initializer_list<std::uint32_t> words) {
    append_u32(records, type);
    append_u32(records, static_cast<std::uint32_t>(8 + 4 * words.size()));
    for (const std::uint32_t w : words) append_u32(records, w);
    ++count;
    return *this;
  }
  Emf& Raw(const Bytes& record) {
    records.insert(records.end(), record.begin(), record.end());
    ++count;
    return *this;
  }

  Bytes Build() const {
    Bytes b;
    append_u32(b, metafile::EMR_HEADER);
    append_u32(b, 88);
    for (const int v : {0, boundsTop, width - 1, boundsTop + height - 1, 0, 0, width * 100, height * 100}) {
      append_u32(b, Word(v));
    }
    append_u32(b, 0x464D4520);
    append_u32(b, 0x10000);
    append_u32(b, static_cast<std::uint32_t>(88 + records.size() + 20));
    append_u32(b, static_cast<std::uint32_t>(count + 2));
    append_u16(b, handles);
    append_u16(b, 0);
    for (int i = 0; i < 3; ++i) append_u32(b, 0);
    for (const int v : {100, 100, 100, 100}) append_u32(b, Word(v));
    b.insert(b.end(), records.begin(), records.end());
    for (const std::uint32_t v : {std::uint32_t{metafile::EMR_EOF}, 20u, 0u, 0u, 20u}) append_u32(b, v);
    return b;
  }
};

// ExtCreateFontIndirectW into slot: a logical font of the height (below
// zero the character height), character set and typeface, and of the
// average character width and escapement (tenths of a degree) given.
inline Bytes CreateFont(std::uint32_t slot, int height, std::uint8_t charSet, const std::u16string& face, int width = 0,
                        int escapement = 0) {
  Bytes b;
  append_u32(b, metafile::EMR_EXTCREATEFONTINDIRECTW);
  append_u32(b, 104);
  append_u32(b, slot);
  for (const int v : {height, width, escapement, escapement, 400}) append_u32(b, Word(v));
  for (const std::uint8_t v : {std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}, charSet}) b.push_back(v);
  append_u32(b, 0);  // precision, quality, pitch and family
  for (std::size_t i = 0; i < 32; ++i) append_u16(b, i < face.size() ? face[i] : 0);
  return b;
}

// A 24-bit device-independent bitmap header for width x 1 pixels.
inline Bytes BitmapInfo(int width) {
  Bytes b;
  append_u32(b, 40);
  append_u32(b, Word(width));
  append_u32(b, 1);
  append_u16(b, 1);
  append_u16(b, 24);
  for (int i = 0; i < 6; ++i) append_u32(b, 0);
  return b;
}

// StretchDIBits of a 2 x 1 picture, blue then green, into (x, y, 2, 1).
inline Bytes StretchDIBits(int x, int y) {
  const Bytes info = BitmapInfo(2);
  const Bytes bits = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};  // blue, green (blue, green, red order), padded
  Bytes b;
  append_u32(b, metafile::EMR_STRETCHDIBITS);
  append_u32(b, static_cast<std::uint32_t>(80 + info.size() + bits.size()));
  for (int i = 0; i < 4; ++i) append_u32(b, 0);  // bounds
  for (const int v : {x, y, 0, 0, 2, 1}) append_u32(b, Word(v));
  append_u32(b, 80);
  append_u32(b, static_cast<std::uint32_t>(info.size()));
  append_u32(b, static_cast<std::uint32_t>(80 + info.size()));
  append_u32(b, static_cast<std::uint32_t>(bits.size()));
  append_u32(b, 0);  // RGB colours
  append_u32(b, metafile::SRCCOPY);
  append_u32(b, 2);
  append_u32(b, 1);
  b.insert(b.end(), info.begin(), info.end());
  b.insert(b.end(), bits.begin(), bits.end());
  return b;
}

// An information header whose bits are a whole JPEG or PNG stream.
inline Bytes CompressedInfo(int width, int height, BmpCompression compression, std::size_t streamSize) {
  Bytes b;
  append_u32(b, 40);
  append_u32(b, Word(width));
  append_u32(b, Word(height));
  append_u16(b, 1);
  append_u16(b, 0);  // no depth: the stream has its own
  append_u32(b, static_cast<std::uint32_t>(compression));
  append_u32(b, static_cast<std::uint32_t>(streamSize));
  for (int i = 0; i < 4; ++i) append_u32(b, 0);
  return b;
}

// StretchDIBits of the whole source picture into (5, 5, 20, 10).
inline Bytes StretchDIBitsOf(int width, int height, const Bytes& info, const Bytes& bits) {
  Bytes b;
  append_u32(b, metafile::EMR_STRETCHDIBITS);
  append_u32(b, static_cast<std::uint32_t>(80 + info.size() + bits.size()));
  for (int i = 0; i < 4; ++i) append_u32(b, 0);  // bounds
  for (const int v : {5, 5, 0, 0, width, height}) append_u32(b, Word(v));
  for (const std::size_t v : {std::size_t{80}, info.size(), 80 + info.size(), bits.size()}) {
    append_u32(b, static_cast<std::uint32_t>(v));
  }
  append_u32(b, 0);  // RGB colours
  append_u32(b, metafile::SRCCOPY);
  append_u32(b, 20);
  append_u32(b, 10);
  b.insert(b.end(), info.begin(), info.end());
  b.insert(b.end(), bits.begin(), bits.end());
  return b;
}

// ExtTextOutW of text at (x, y) with one advance per character.
inline Bytes ExtTextOutW(int x, int y, const std::u16string& text, const std::vector<int>& advances,
                         std::uint32_t options = 0) {
  Bytes b;
  append_u32(b, metafile::EMR_EXTTEXTOUTW);
  const std::size_t stringBytes = (text.size() * 2 + 3) / 4 * 4;
  append_u32(b, static_cast<std::uint32_t>(76 + stringBytes + 4 * advances.size()));
  for (int i = 0; i < 4; ++i) append_u32(b, 0);  // bounds
  append_u32(b, 1);                              // compatible graphics mode
  append_u32(b, FloatBits(1));
  append_u32(b, FloatBits(1));
  append_u32(b, Word(x));
  append_u32(b, Word(y));
  append_u32(b, static_cast<std::uint32_t>(text.size()));
  append_u32(b, 76);  // the string's offset
  append_u32(b, options);
  for (int i = 0; i < 4; ++i) append_u32(b, 0);
  append_u32(b, advances.empty() ? 0 : static_cast<std::uint32_t>(76 + stringBytes));
  for (const char16_t c : text) append_u16(b, c);
  while (b.size() < 76 + stringBytes) b.push_back(0);
  for (const int a : advances) append_u32(b, Word(a));
  return b;
}

inline QImage Shown(const TGraphic& graphic, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  graphic.Draw(image, image.rect(), width, height, true);
  return image;
}

inline std::vector<RecordedCall> Record(const metafile::Document& document, int width, int height) {
  RecordingOutput output;
  metafile::Play(document, output, width, height);
  return output.Calls;
}

inline metafile::Document Read(const Bytes& bytes) { return metafile::ReadMetafile(bytes); }

// Why a document's records end early, or "none".
inline std::string EndReasonOf(const metafile::Document& document) {
  return document.EndReason ? ReasonName(*document.EndReason) : "none";
}
