// Enhanced metafiles built to cost the most to play: many ellipses drawn
// with wide pens, many text records of large letters, bitmaps stretched
// over the whole frame. For the play budget's tests and benchmarks.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>

#include "tests/support/bytes.h"

// Writes an enhanced metafile record by record. Its frame is 722 x 527
// pixels of its reference device, so that logical units are target pixels
// when it fills an image area of 722 x 527.
class EnhancedMetafileWriter {
 public:
  static constexpr std::uint32_t kFrameWidth = 722, kFrameHeight = 527;

  void Record(std::uint32_t type, std::initializer_list<std::uint32_t> words) {
    append_u32(records_, type);
    append_u32(records_, static_cast<std::uint32_t>(8 + 4 * words.size()));
    for (const std::uint32_t w : words) append_u32(records_, w);
    ++count_;
  }
  // A record whose body is given as bytes (padded to whole words).
  void Record(std::uint32_t type, const Bytes& body) {
    const std::size_t padded = (body.size() + 3) / 4 * 4;
    append_u32(records_, type);
    append_u32(records_, static_cast<std::uint32_t>(8 + padded));
    records_.insert(records_.end(), body.begin(), body.end());
    records_.resize(records_.size() + padded - body.size(), 0);
    ++count_;
  }

  // Pen (slot 1) and brush (slot 2) selected for the shapes that follow.
  void SelectPen(std::uint32_t width, std::uint32_t colour) {
    Record(38, {1, 0, width, 0, colour});  // CreatePen: solid
    Record(37, {1});
  }
  void SelectBrush(std::uint32_t colour) {
    Record(39, {2, 0, colour, 0});  // CreateBrushIndirect: solid
    Record(37, {2});
  }
  // A font (slot 3) of height pixels in the typeface named.
  void SelectFont(std::int32_t height, const QString& face) {
    Bytes body;
    append_u32(body, 3);
    append_u32(body, static_cast<std::uint32_t>(height));
    for (int i = 0; i < 3; ++i) append_u32(body, 0);  // width, escapement, orientation
    append_u32(body, 400);                             // weight
    append_u32(body, 0);                               // italic, underline, strike-out, character set
    append_u32(body, 0);                               // precision, quality, pitch and family
    for (int i = 0; i < 32; ++i) append_u16(body, i < face.size() ? face[i].unicode() : 0);
    Record(82, body);
    Record(37, {3});
  }
  void Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    Record(42, {static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(right),
                static_cast<std::uint32_t>(bottom)});
  }
  // ExtTextOutW at (x, y), with a spacing array when advance is not 0.
  void Text(std::int32_t x, std::int32_t y, const QString& text, std::int32_t advance = 0) {
    Bytes body;
    for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
    append_u32(body, 1);                               // graphics mode
    append_u32(body, 0);                               // the scales of the compatible mode
    append_u32(body, 0);
    append_u32(body, static_cast<std::uint32_t>(x));
    append_u32(body, static_cast<std::uint32_t>(y));
    const auto chars = static_cast<std::uint32_t>(text.size());
    constexpr std::uint32_t kStringAt = 76;  // from the record's start
    append_u32(body, chars);
    append_u32(body, kStringAt);
    append_u32(body, 0);                               // options
    for (int i = 0; i < 4; ++i) append_u32(body, 0);  // a box of no size: none
    const std::uint32_t stringBytes = (2 * chars + 3) / 4 * 4;
    append_u32(body, advance != 0 ? kStringAt + stringBytes : 0);
    for (const QChar c : text) append_u16(body, c.unicode());
    body.resize(kStringAt - 8 + stringBytes, 0);
    if (advance != 0) {
      for (std::uint32_t i = 0; i < chars; ++i) append_u32(body, static_cast<std::uint32_t>(advance));
    }
    Record(84, body);
  }
  // StretchDIBits of a 24-bit picture of width x height pixels (a pattern of
  // colours) onto the destination rectangle.
  void StretchedBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t sourceWidth,
                       std::uint32_t sourceHeight) {
    const std::uint32_t stride = (sourceWidth * 3 + 3) / 4 * 4;
    constexpr std::uint32_t kFixed = 80, kInfo = 40;  // the record's fields, from its start; the header
    Bytes body;
    for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
    for (const std::int32_t v : {x, y, 0, 0, static_cast<std::int32_t>(sourceWidth), static_cast<std::int32_t>(sourceHeight)}) {
      append_u32(body, static_cast<std::uint32_t>(v));
    }
    append_u32(body, kFixed);
    append_u32(body, kInfo);
    append_u32(body, kFixed + kInfo);
    append_u32(body, stride * sourceHeight);
    append_u32(body, 0);           // colours of the table, none
    append_u32(body, 0x00CC0020);  // copy
    append_u32(body, static_cast<std::uint32_t>(width));
    append_u32(body, static_cast<std::uint32_t>(height));
    for (const std::uint32_t v : {kInfo, sourceWidth, sourceHeight, 1u | (24u << 16), 0u, stride * sourceHeight, 0u, 0u, 0u, 0u}) {
      append_u32(body, v);
    }
    for (std::uint32_t row = 0; row < sourceHeight; ++row) {
      for (std::uint32_t i = 0; i < stride; ++i) body.push_back(static_cast<std::uint8_t>((row * 7 + i * 13) & 0xFF));
    }
    Record(81, body);
  }

  QByteArray Finish() const {
    Bytes b;
    // The frame in hundredths of a millimetre: a tenth of a millimetre a pixel.
    for (const std::uint32_t v : {1u, 88u, 0u, 0u, kFrameWidth - 1, kFrameHeight - 1, 0u, 0u, kFrameWidth * 10,
                                  kFrameHeight * 10, 0x464D4520u, 0x10000u}) {
      append_u32(b, v);
    }
    append_u32(b, static_cast<std::uint32_t>(88 + records_.size() + 20));
    append_u32(b, static_cast<std::uint32_t>(count_ + 2));
    append_u32(b, 4);  // object slots
    // No description or palette; a reference device of 100 x 100 pixels on
    // 10 x 10 millimetres.
    for (const std::uint32_t v : {0u, 0u, 0u, 100u, 100u, 10u, 10u}) append_u32(b, v);
    b.insert(b.end(), records_.begin(), records_.end());
    for (const std::uint32_t v : {14u, 20u, 0u, 0u, 20u}) append_u32(b, v);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
  }

 private:
  Bytes records_;
  std::size_t count_ = 0;
};

// count ellipses over the whole frame drawn with a pen penWidth pixels wide.
inline QByteArray WidePenEllipses(int count, std::uint32_t penWidth) {
  EnhancedMetafileWriter writer;
  writer.SelectPen(penWidth, 0x0000FF);
  writer.SelectBrush(0x00FF00);
  for (int i = 0; i < count; ++i) {
    const std::int32_t inset = i % 50;
    writer.Ellipse(inset, inset, static_cast<std::int32_t>(EnhancedMetafileWriter::kFrameWidth) - inset,
                   static_cast<std::int32_t>(EnhancedMetafileWriter::kFrameHeight) - inset);
  }
  return writer.Finish();
}

// count text records of chars letters each, height pixels high, each
// letter placed by a spacing array.
inline QByteArray LargeTexts(int count, int chars, std::int32_t height) {
  EnhancedMetafileWriter writer;
  writer.SelectFont(height, QStringLiteral("Liberation Sans"));
  QString text;
  for (int i = 0; i < chars; ++i) text.append(QChar(u'A' + i % 26));
  for (int i = 0; i < count; ++i) writer.Text(-(i % 100), i % 400, text, height / 2);
  return writer.Finish();
}

// count bitmaps of sourceWidth x sourceHeight pixels, each stretched over the whole frame.
inline QByteArray StretchedBitmaps(int count, std::uint32_t sourceWidth, std::uint32_t sourceHeight) {
  EnhancedMetafileWriter writer;
  for (int i = 0; i < count; ++i) {
    writer.StretchedBitmap(0, 0, EnhancedMetafileWriter::kFrameWidth, EnhancedMetafileWriter::kFrameHeight, sourceWidth,
                           sourceHeight);
  }
  return writer.Finish();
}

// count polygons of points corners, each zigzagging from the top of the
// frame to its bottom and back across its whole width.
inline QByteArray ZigzagPolygons(int count, int points) {
  EnhancedMetafileWriter writer;
  writer.SelectPen(1, 0x000000);
  writer.SelectBrush(0xFF8000);
  Bytes body;
  for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
  append_u32(body, static_cast<std::uint32_t>(points));
  for (int i = 0; i < points; ++i) {
    append_u16(body, static_cast<std::uint32_t>(i * EnhancedMetafileWriter::kFrameWidth / points));
    append_u16(body, i % 2 == 0 ? 0 : EnhancedMetafileWriter::kFrameHeight);
  }
  for (int i = 0; i < count; ++i) writer.Record(86, body);  // Polygon16
  return writer.Finish();
}
