// Enhanced metafiles whose text costs the most to play: fonts made anew
// for every run, one long string shared by the entries of a PolyTextOut,
// a letter under millions of combining marks. For the play budget's tests
// and benchmarks.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "tests/support/bytes.h"
#include "tests/support/costly_metafiles.h"

namespace costly_texts {

// A font (slot 3) of the height, weight and slant in the typeface named.
inline void SelectFont(EnhancedMetafileWriter& writer, std::int32_t height, std::int32_t weight, const QString& face,
                       bool italic = false) {
  Bytes body;
  append_u32(body, 3);
  append_u32(body, static_cast<std::uint32_t>(height));
  for (int i = 0; i < 3; ++i) append_u32(body, 0);  // width, escapement, orientation
  append_u32(body, static_cast<std::uint32_t>(weight));
  append_u32(body, italic ? 1 : 0);  // italic, underline, strike-out, character set
  append_u32(body, 0);               // precision, quality, pitch and family
  for (int i = 0; i < 32; ++i) append_u16(body, i < face.size() ? face[i].unicode() : 0);
  writer.Record(82, body);
  writer.Record(37, {3});
}

// count runs of one letter in fonts typefaces that no one has, a run in
// each in turn; with advance, each run's spacing array carries its end
// past the coordinate limit.
inline QByteArray RunsInNewFaces(int count, int fonts, std::int32_t advance = 0) {
  EnhancedMetafileWriter writer;
  for (int i = 0; i < count; ++i) {
    SelectFont(writer, -12, 400, QStringLiteral("No Such Face %1").arg(i % fonts));
    writer.Text(i % 700, (i / 700) % 500, advance != 0 ? QStringLiteral("AB") : QStringLiteral("A"), advance);
  }
  return writer.Finish();
}

// count runs of one letter in Liberation Sans, each at a size, weight and
// slant of its own (up to 200,000 of them).
inline QByteArray RunsInNewSizes(int count) {
  EnhancedMetafileWriter writer;
  for (int i = 0; i < count; ++i) {
    SelectFont(writer, -(6 + i % 100), 1 + (i / 100) % 1000, QStringLiteral("Liberation Sans"), i >= 100000);
    writer.Text(i % 700, (i / 700) % 500, QStringLiteral("A"));
  }
  return writer.Finish();
}

// One PolyTextOutW of entries texts that all share one string of letters
// letters and one spacing array of advance units a letter.
inline QByteArray SharedPolyText(std::uint32_t entries, std::uint32_t letters, std::uint32_t advance) {
  EnhancedMetafileWriter writer;
  writer.SelectFont(-12, QStringLiteral("Liberation Sans"));
  Bytes body;
  for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
  append_u32(body, 1);                              // graphics mode
  append_u32(body, 0);                              // the scales of the compatible mode
  append_u32(body, 0);
  append_u32(body, entries);
  const std::uint32_t stringAt = 40 + 40 * entries;  // from the record's start
  const std::uint32_t spacingAt = stringAt + (2 * letters + 3) / 4 * 4;
  for (std::uint32_t i = 0; i < entries; ++i) {
    for (const std::uint32_t v : {10u, 20u + 16 * i, letters, stringAt, 0u, 0u, 0u, 0u, 0u, spacingAt}) {
      append_u32(body, v);
    }
  }
  for (std::uint32_t i = 0; i < letters; ++i) append_u16(body, static_cast<std::uint16_t>(u'a' + i % 26));
  body.resize(spacingAt - 8, 0);
  for (std::uint32_t i = 0; i < letters; ++i) append_u32(body, advance);
  writer.Record(97, body);
  return writer.Finish();
}

// One letter under marks combining accents, in one text without spacing.
inline QByteArray CombiningMarks(int marks) {
  EnhancedMetafileWriter writer;
  writer.SelectFont(-12, QStringLiteral("Liberation Sans"));
  QString text(QStringLiteral("a"));
  text.append(QString(marks, QChar(0x0301)));
  writer.Text(10, 20, text);
  return writer.Finish();
}

}  // namespace costly_texts
