// Reading enhanced and Windows metafiles into checked records. Everything
// that can be wrong with a file is found here, so playing never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/byte_reader.h"
#include "formats/metafile_records.h"

namespace metafile {

// The file's kind by its first bytes: an enhanced metafile when the file is
// longer than 100 bytes and starts with the enhanced header record; else a
// Windows metafile when it starts with the placeable header, its magic
// number and a matching checksum. Throws EInvalidGraphic "Metafile is not
// valid" for anything else. Records that go wrong part-way (ending early,
// a count past their size, an object index past the table) end the list
// there: the records before them are kept and Document::EndsEarly is set.
Document ReadMetafile(std::span<const std::uint8_t> bytes);

// Whether the bytes begin a metafile of either kind, as ReadMetafile
// decides it: the first kMetafileStartBytes of a file, or all of a shorter
// one, are enough to tell.
constexpr std::size_t kMetafileStartBytes = 101;
bool HasMetafileHeader(std::span<const std::uint8_t> start);

Document ReadEnhancedMetafile(std::span<const std::uint8_t> bytes);
Document ReadWindowsMetafile(std::span<const std::uint8_t> bytes);
bool IsEnhancedMetafile(std::span<const std::uint8_t> bytes);

// Limits that keep the work of a hostile file bounded: the records kept and
// the bytes their points, texts and pictures take once read.
constexpr std::size_t kMaxRecords = std::size_t{1} << 21;
constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 29;

// Shared by the two readers: the pictures of the bitmap records, and the
// budget of a document being read.
namespace detail {

// The logical font's style bytes, laid out alike in both formats after the
// weight: italic, underline, strike-out, character set, then precision,
// quality, pitch and family, which the player does not use.
inline void ReadFontStyle(ByteReader& r, Font& font) {
  font.Italic = r.U8() != 0;
  font.Underline = r.U8() != 0;
  font.StrikeOut = r.U8() != 0;
  font.CharSet = r.U8();
  r.Skip(4);
}

// Counts what a document being read holds and stops it past the limits.
class Budget {
 public:
  // Throws ReadFailure TooLarge once the document would pass its limits.
  void Add(std::size_t records, std::size_t bytes);

 private:
  std::size_t records_ = 0;
  std::size_t bytes_ = 0;
};

// A device-independent bitmap with its header and colour table in info and
// its pixels in bits, as a picture to draw; null when it cannot be read
// (the record is then skipped, not the file). With alpha the 32-bit
// pixels keep their fourth byte as opacity.
std::shared_ptr<const QImage> ReadRecordBitmap(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                                               bool alpha, Budget& budget);

// The image with every pixel of the colour (0x00BBGGRR) made transparent.
std::shared_ptr<const QImage> LeaveOut(const QImage& image, std::uint32_t colour);

// The image with its pixels left out where the mask, shifted by offset
// (mask pixel = image pixel + offset), is dark or absent.
std::shared_ptr<const QImage> Masked(const QImage& image, const QImage& mask, QPoint offset);

// Rough memory a list of points takes, for the budget.
inline std::size_t PointBytes(std::size_t count) { return count * sizeof(QPointF); }

// The source rectangle of a record that counts the bitmap's rows from its
// bottom, as rows from the top.
inline QRectF SourceFromBottom(const QImage& image, double x, double y, double width, double height) {
  return QRectF(x, image.height() - y - height, width, height);
}

// What both readers share: the document being filled, its budget, and the
// walk over the records that stops at the first one that goes wrong.
class RecordList {
 protected:
  explicit RecordList(Document& document) : document_(document) {}

  template <typename R>
  void Keep(R&& record, std::size_t bytes = 0) {
    budget_.Add(1, bytes);
    document_.Records.emplace_back(std::forward<R>(record));
  }

  // Calls readOne with the position of each record until it returns the
  // next position or nothing (the end record); a ReadFailure ends the list
  // with the records read so far.
  template <typename F>
  void Walk(std::size_t position, std::size_t end, F readOne) {
    while (position < end) {
      try {
        const std::optional<std::size_t> next = readOne(position);
        if (!next) return;
        position = *next;
      } catch (const ReadFailure&) {
        document_.EndsEarly = true;
        return;
      }
    }
  }

  Document& document_;
  Budget budget_;
};

}  // namespace detail
}  // namespace metafile
