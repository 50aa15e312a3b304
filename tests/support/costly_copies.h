// Enhanced metafiles whose cost lies in what the player copies or builds
// before anything is drawn: a large palette selected again and again,
// gradient rectangles past the coordinate limit, a large picture of
// palette indices mirrored, masked or with a colour left out, a polyline
// of tens of millions of points. For the play budget's tests, its
// benchmarks and the long fuzz targets' seeds.
#pragma once

#include <array>
#include <cstring>

#include "tests/support/costly_metafiles.h"

namespace costly_copies {

constexpr std::uint32_t kStretchDIBits = 81, kMaskBlt = 78, kTransparentBlt = 116, kGradientFill = 118,
                        kCreatePalette = 49, kSelectPalette = 48, kPolyline16 = 87;

// A palette of entries colours (slot 1), then selects selects of it.
inline QByteArray PaletteSelects(std::uint16_t entries, int selects) {
  EnhancedMetafileWriter writer;
  Bytes body;
  append_u32(body, 1);
  append_u16(body, 0x300);  // version
  append_u16(body, entries);
  for (std::uint32_t i = 0; i < entries; ++i) append_u32(body, i * 2654435761u & 0xFFFFFF);
  writer.Record(kCreatePalette, body);
  for (int i = 0; i < selects; ++i) writer.Record(kSelectPalette, {1});
  return writer.Finish();
}

// One GradientFill of pieces rectangles: all but the last reach from the
// frame's corner to the largest x a file can give, the last lies inside
// the frame.
inline QByteArray GradientRectanglesPastTheLimit(std::uint32_t pieces) {
  EnhancedMetafileWriter writer;
  Bytes body;
  for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
  append_u32(body, 3);                              // vertices
  append_u32(body, pieces);
  append_u32(body, 0);  // horizontal rectangles
  for (const auto& [x, y, red, blue] :
       {std::array<std::uint32_t, 4>{0, 0, 0xFF00, 0}, std::array<std::uint32_t, 4>{0x7FFFFFFF, 527, 0, 0xFF00},
        std::array<std::uint32_t, 4>{722, 527, 0, 0xFF00}}) {
    append_u32(body, x);
    append_u32(body, y);
    for (const std::uint32_t c : {red, 0u, blue, 0u}) append_u16(body, c);
  }
  body.reserve(body.size() + std::size_t{pieces} * 8);
  for (std::uint32_t i = 0; i < pieces; ++i) {
    append_u32(body, 0);
    append_u32(body, i + 1 < pieces ? 1 : 2);
  }
  writer.Record(kGradientFill, body);
  return writer.Finish();
}

// The header and colour table of a side x side picture of 8-bit run-length
// indices whose bits are only the end of the picture, so that every pixel
// is index 0: four colours, as palette indices or as colours.
inline Bytes EmptyRunLengthInfo(std::int32_t side, bool paletteIndices) {
  Bytes info;
  AppendBitmapInfoHeader(info, side, side, 8, 1, 2, 4);
  for (std::uint32_t i = 0; i < 4; ++i) {
    if (paletteIndices) {
      append_u16(info, static_cast<std::uint16_t>(i));
    } else {
      append_u32(info, 0x402010u * i);
    }
  }
  return info;
}
inline const Bytes kEndOfPicture{0, 1};

enum class Copy { Mirrored, Masked, LeftOut };

// One picture record of a side x side source of palette indices (colours
// for the colour left out) over the whole frame: StretchDIBits mirrored
// left to right, MaskBlt with a small mask, or TransparentBlt.
inline QByteArray LargePicture(std::int32_t side, Copy copy) {
  EnhancedMetafileWriter writer;
  const std::int32_t w = EnhancedMetafileWriter::kFrameWidth, h = EnhancedMetafileWriter::kFrameHeight;
  const Bytes info = EmptyRunLengthInfo(side, copy != Copy::LeftOut);
  const auto infoSize = static_cast<std::uint32_t>(info.size());
  auto words = [](Bytes& body, std::initializer_list<std::int64_t> values) {
    for (const std::int64_t v : values) append_u32(body, static_cast<std::uint32_t>(v));
  };
  auto identity = [](Bytes& body) {
    for (const float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &v, 4);
      append_u32(body, bits);
    }
  };
  Bytes body;
  words(body, {0, 0, 0, 0});  // bounds
  std::uint32_t type = 0;
  switch (copy) {
    case Copy::Mirrored: {
      type = kStretchDIBits;
      constexpr std::uint32_t kFixed = 80;
      words(body, {w, 0, 0, 0, side, side, kFixed, infoSize, kFixed + infoSize, 2, 1, 0x00CC0020, -w, h});
      break;
    }
    case Copy::Masked: {
      type = kMaskBlt;
      constexpr std::uint32_t kFixed = 128;
      const Bytes mask = [] {
        Bytes m;
        AppendBitmapInfoHeader(m, 8, 8, 1, 0, 32, 2);
        append_u32(m, 0x000000);
        append_u32(m, 0xFFFFFF);
        for (int row = 0; row < 8; ++row) append_u32(m, 0xF0);
        return m;
      }();
      const std::uint32_t maskAt = kFixed + infoSize + 4;  // after the source's bits, padded
      words(body, {0, 0, w, h, 0x00CC0020, 0, 0});
      identity(body);
      words(body, {0, 1, kFixed, infoSize, kFixed + infoSize, 2});
      words(body, {0, 0, 0, maskAt, 48, maskAt + 48, 32});
      body.insert(body.end(), info.begin(), info.end());
      body.insert(body.end(), kEndOfPicture.begin(), kEndOfPicture.end());
      body.resize(body.size() + 2, 0);
      body.insert(body.end(), mask.begin(), mask.end());
      writer.Record(type, body);
      return writer.Finish();
    }
    case Copy::LeftOut: {
      type = kTransparentBlt;
      constexpr std::uint32_t kFixed = 108;
      words(body, {0, 0, w, h, 0x00FFFFFF, 0, 0});
      identity(body);
      words(body, {0, 0, kFixed, infoSize, kFixed + infoSize, 2, side, side});
      break;
    }
  }
  body.insert(body.end(), info.begin(), info.end());
  body.insert(body.end(), kEndOfPicture.begin(), kEndOfPicture.end());
  writer.Record(type, body);
  return writer.Finish();
}

// One Polyline16 of points points zigzagging over the frame.
inline QByteArray LongPolyline(std::uint32_t points) {
  EnhancedMetafileWriter writer;
  writer.SelectPen(1, 0x000000);
  Bytes body;
  body.reserve(20 + std::size_t{points} * 4);
  for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
  append_u32(body, points);
  for (std::uint32_t i = 0; i < points; ++i) {
    append_u16(body, i % EnhancedMetafileWriter::kFrameWidth);
    append_u16(body, i % 2 == 0 ? 0 : EnhancedMetafileWriter::kFrameHeight);
  }
  writer.Record(kPolyline16, body);
  return writer.Finish();
}

}  // namespace costly_copies
