// What the two metafile readers share: the budget of a document being read,
// the walk over its records, the pictures of the bitmap records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>

#include "formats/byte_reader.h"
#include "formats/metafile/reader.h"
#include "formats/metafile/records.h"

namespace metafile {

// Shared by the two readers: the pictures of the bitmap records, and the
// budget of a document being read.
namespace detail {

// The placeable header that starts a Windows metafile.
constexpr std::size_t kPlaceableHeaderSize = 22;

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

// Counts what a document being read holds and stops it past the limits:
// the records, and the memory they take with the file's bytes, which are
// held while it is read.
class Budget {
 public:
  explicit Budget(std::size_t fileBytes) : bytes_(fileBytes) {}
  // Throws ReadFailure TooLarge once the document would pass its limits.
  void Add(std::size_t records, std::size_t bytes);

 private:
  std::size_t records_ = 0;
  std::size_t bytes_ = 0;
};

// A device-independent bitmap with its header and colour table in info and
// its pixels in bits, as a picture to draw. Throws ReadFailure when it
// cannot be read, which spoils its record alone (the bitmap reader's
// reason, MetaPictureUndecodable for a JPEG or PNG picture its decoder
// refuses), and MetaBeyondBudget past the document's budget, which ends the
// walk. With alpha the 32-bit pixels keep their fourth byte as opacity.
// With paletteIndices the colour table holds 16-bit indices into the
// logical palette, kept as PaletteIndexColour colours; an index past the
// table, or past a table cut short, shows black.
// A pattern brush's picture of 8 bits or fewer a pixel, and any such
// picture of palette indices, is kept as its indices and colour table
// (QImage::Format_Indexed8), a quarter of its colours' memory: the player
// makes colours only of the part it shows.
enum class Kept { Colours, PatternIndices };
std::shared_ptr<const QImage> ReadRecordBitmap(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                                               bool alpha, Budget& budget, bool paletteIndices = false,
                                               Kept kept = Kept::Colours);

// A colour table the bitmap reader can take: indices made colours, a table
// shorter than the pixels' values filled with black to its full length,
// the short table of a packed bitmap found by the bytes its rows take.
// Nothing when the bitmap needs none of it. Throws ReadFailure.
struct MendedDib {
  std::vector<std::uint8_t> Info;
  std::span<const std::uint8_t> Bits;
};
std::optional<MendedDib> MendColourTable(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                                         bool paletteIndices);

// A device-dependent picture of the old Windows format; a two-colour one
// takes the text and background colours when it is drawn.
struct DevicePicture {
  std::shared_ptr<const QImage> Image;
  bool Monochrome = false;
};
// header: type, width, height, row bytes, planes and bits per pixel (10
// bytes); bits: the rows, the top one first. Throws ReadFailure as
// ReadRecordBitmap does, MetaDeviceBitmap for a header no such picture has.
DevicePicture ReadDeviceBitmap(std::span<const std::uint8_t> header, std::span<const std::uint8_t> bits, Budget& budget,
                               Kept kept = Kept::Colours);
// The picture of a pattern brush of the pattern style: a device-independent
// bitmap as the record should hold, or the device-dependent one that some
// writers store there.
DevicePicture ReadPatternBitmap(std::span<const std::uint8_t> bytes, Budget& budget);

// A pattern brush of the picture.
inline Brush PatternBrush(std::shared_ptr<const QImage> pattern, bool monochrome) {
  Brush brush;
  brush.Style = BS_PATTERN;
  brush.Pattern = std::move(pattern);
  brush.Monochrome = monochrome;
  return brush;
}

// The image with every pixel of the colour (0x00BBGGRR) made transparent.
// An image no one else holds is changed in place, not copied.
std::shared_ptr<const QImage> LeaveOut(std::shared_ptr<const QImage> image, std::uint32_t colour);

// The image with its pixels left out where the mask, shifted by offset
// (mask pixel = image pixel + offset), is dark or absent; in place as
// LeaveOut.
std::shared_ptr<const QImage> Masked(std::shared_ptr<const QImage> image, const QImage& mask, QPoint offset);

// Rough memory a list of points takes, for the budget.
inline std::size_t PointBytes(std::size_t count) { return count * sizeof(QPointF); }
// What a list holds on the heap: its elements and the allocation's own
// bookkeeping, which a list of a few points takes as much as their bytes.
constexpr std::size_t kAllocationBytes = 16;
template <typename T>
std::size_t ListBytes(const std::vector<T>& list) {
  return list.capacity() == 0 ? 0 : list.capacity() * sizeof(T) + kAllocationBytes;
}

// The source rectangle of a record that counts the bitmap's rows from its
// bottom, as rows from the top.
inline QRectF SourceFromBottom(const QImage& image, double x, double y, double width, double height) {
  return QRectF(x, image.height() - y - height, width, height);
}

// What both readers share: the document being filled, its budget, and the
// walk over the records.
class RecordList {
 protected:
  RecordList(Document& document, std::size_t fileBytes) : document_(document), budget_(fileBytes) {}

  // Keeps a record, counting its place in the list, and bytes for what it
  // holds that was not counted before it was made.
  template <typename R>
  void Keep(R&& record, std::size_t bytes = 0) {
    budget_.Add(1, bytes + BoxBytes<std::remove_cvref_t<R>>() + document_.Records.GrowthBytes());
    document_.Records.emplace_back(std::forward<R>(record));
  }

  // A shape of a few points, which were not counted before they were read.
  void KeepShape(ShapeRecord&& s) {
    const std::size_t held = ListBytes(s.Points);
    Keep(std::move(s), held);
  }

  // A record as the walk finds it: its type, its parameters (the bytes
  // after its type and size) and where the next one starts.
  struct FoundRecord {
    std::uint32_t Type = 0;
    ByteReader Parameters;
    std::size_t Next = 0;
  };

  // Walks the records from position: find(position) gives the record there,
  // or nothing for the end record, and throws a ReadFailure when the
  // record's own type and size cannot be walked past, which ends the list.
  // read(type, parameters) keeps what the record holds; a ReadFailure from
  // it spoils that record alone: what it kept is taken back, the document
  // notes why, keepPlace(type, parameters) may keep what must stand in its
  // place (an object that takes its slot), and the walk goes on. Past the
  // document's budget nothing more is kept.
  template <typename Find, typename Read, typename KeepPlace>
  void Walk(std::size_t position, std::size_t end, Find find, Read read, KeepPlace keepPlace) {
    while (position < end) {
      std::optional<FoundRecord> record;
      try {
        record = find(position);
      } catch (const ReadFailure& failure) {
        return EndEarly(failure.Reason);
      }
      if (!record) return;
      const std::size_t kept = document_.Records.size();
      try {
        ByteReader parameters = record->Parameters;
        read(record->Type, parameters);
      } catch (const ReadFailure& failure) {
        document_.Records.Truncate(kept);
        if (failure.Reason == ReadReason::MetaBeyondBudget) return EndEarly(failure.Reason);
        Skipped(failure.Reason);
        try {
          keepPlace(record->Type, record->Parameters);
        } catch (const ReadFailure& placeFailure) {
          if (placeFailure.Reason == ReadReason::MetaBeyondBudget) return EndEarly(placeFailure.Reason);
        }
      }
      position = record->Next;
    }
  }

  Document& document_;
  Budget budget_;

 private:
  // What a boxed record takes besides its place: the record and the
  // pointer's count, one allocation.
  template <typename R>
  static constexpr std::size_t BoxBytes() {
    if constexpr (std::is_same_v<R, TextRecord> || std::is_same_v<R, BitmapRecord>) return sizeof(R) + 32;
    return 0;
  }
  void EndEarly(ReadReason reason) {
    document_.EndsEarly = true;
    document_.EndReason = reason;
  }
  void Skipped(ReadReason reason) {
    if (document_.SkippedRecords++ == 0) document_.SkipReason = reason;
  }
};

}  // namespace detail
}  // namespace metafile
