// Metafiles built to cost the most to read: a Windows object table whose
// slots are freed and taken again, and files whose records hold the most
// memory once read (many records, large pictures, long point lists, a path
// of many figures). For the readers' tests and the benchmarks.
#pragma once

#include <QBuffer>
#include <QImage>

#include "formats/metafile/record_types.h"
#include "tests/support/costly_metafiles.h"

namespace costly_documents {

// A Windows metafile whose table of objects brushes is filled, then pairs
// times one slot deleted and a brush made again into it, the slots taken
// from the table's end backwards: a search from the table's start for the
// lowest free slot walks nearly all of it each time.
inline QByteArray DeleteAndCreatePairs(std::uint16_t objects, int pairs) {
  Wmf writer = FrameWmf();
  writer.objects = objects;
  for (int i = 0; i < objects; ++i) writer.Record(metafile::META_CREATEBRUSHINDIRECT, {0, i & 0xFF, 0, 0});
  for (int i = 0; i < pairs; ++i) {
    writer.Record(metafile::META_DELETEOBJECT, {objects - 1 - i % objects});
    writer.Record(metafile::META_CREATEBRUSHINDIRECT, {0, i & 0xFF, 0, 0});
  }
  writer.Record(metafile::META_SELECTOBJECT, {0});
  writer.Record(metafile::META_RECTANGLE, {3000, 3000, 0, 0});
  return Finished(writer);
}

// The bytes of a PNG picture of one colour, which compresses to a few
// bytes a row however large it is.
inline QByteArray PngOfOneColour(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// StretchDIBits of a PNG picture over the frame: the header says its bits
// are a whole PNG stream.
inline void StretchedPng(EnhancedMetafileWriter& writer, const QByteArray& png, std::int32_t width,
                         std::int32_t height) {
  constexpr std::uint32_t kFixed = 80, kInfo = 40;  // the record's fields, from its start; the header
  const auto pngBytes = static_cast<std::uint32_t>(png.size());
  Bytes body;
  for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
  for (const std::int32_t v : {0, 0, 0, 0, width, height}) append_u32(body, static_cast<std::uint32_t>(v));
  for (const std::uint32_t v : {kFixed, kInfo, kFixed + kInfo, pngBytes, 0u, 0x00CC0020u}) append_u32(body, v);
  append_u32(body, EnhancedMetafileWriter::kFrameWidth);
  append_u32(body, EnhancedMetafileWriter::kFrameHeight);
  AppendBitmapInfoHeader(body, width, height, 0, 5, pngBytes, 0);  // compression 5: PNG
  body.insert(body.end(), png.begin(), png.end());
  writer.Record(metafile::EMR_STRETCHDIBITS, body);
}

// pictures PNG pictures of width x height pixels, then states saved states:
// the records' own places, more than their few bytes in the file, and the
// pictures' pixels, more than their bytes.
inline QByteArray PngPicturesAndSavedStates(int pictures, int width, int height, int states) {
  EnhancedMetafileWriter writer;
  const QByteArray png = PngOfOneColour(width, height);
  for (int i = 0; i < pictures; ++i) StretchedPng(writer, png, width, height);
  for (int i = 0; i < states; ++i) writer.Record(metafile::EMR_SAVEDC, std::initializer_list<std::uint32_t>{});
  return writer.Finish();
}

// One PolyDraw16 of points points zigzagging across the frame, each a line
// to the next.
inline QByteArray LongPolyDraw(std::uint32_t points) {
  EnhancedMetafileWriter writer;
  Bytes body;
  body.reserve(20 + std::size_t{points} * 5);
  for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
  append_u32(body, points);
  for (std::uint32_t i = 0; i < points; ++i) {
    append_u16(body, i % EnhancedMetafileWriter::kFrameWidth);
    append_u16(body, i % 2 == 0 ? 0 : EnhancedMetafileWriter::kFrameHeight);
  }
  for (std::uint32_t i = 0; i < points; ++i) body.push_back(i == 0 ? metafile::PT_MOVETO : metafile::PT_LINETO);
  writer.Record(metafile::EMR_POLYDRAW16, body);
  return writer.Finish();
}

// count polylines of points points, each zigzagging from the top of the
// frame to its bottom and back across its whole width with a thin pen:
// lines over one another, each drawn on its own.
inline QByteArray ZigzagPolylines(int count, int points) {
  EnhancedMetafileWriter writer;
  writer.SelectPen(1, 0x000000);
  Bytes body;
  for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
  append_u32(body, static_cast<std::uint32_t>(points));
  for (int i = 0; i < points; ++i) {
    append_u16(body, static_cast<std::uint32_t>(i % EnhancedMetafileWriter::kFrameWidth));
    append_u16(body, i % 2 == 0 ? 0 : EnhancedMetafileWriter::kFrameHeight);
  }
  for (int i = 0; i < count; ++i) writer.Record(metafile::EMR_POLYLINE16, body);
  return writer.Finish();
}

// count ellipses over the frame inside a path that is never ended: each
// adds its curves to the open path.
inline QByteArray EllipsesInAnOpenPath(int count) {
  EnhancedMetafileWriter writer;
  writer.Record(metafile::EMR_BEGINPATH, std::initializer_list<std::uint32_t>{});
  for (int i = 0; i < count; ++i) {
    const std::int32_t inset = i % 200;
    writer.Ellipse(inset, inset, static_cast<std::int32_t>(EnhancedMetafileWriter::kFrameWidth) - inset,
                   static_cast<std::int32_t>(EnhancedMetafileWriter::kFrameHeight) - inset);
  }
  return writer.Finish();
}

}  // namespace costly_documents
