#include "formats/bmp_rows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "formats/bmp_codec.h"
#include "formats/byte_source.h"
#include "raster/exceptions.h"
#include "raster/messages.h"
#include "raster/parallel.h"

namespace {

static_assert(kPictureStartBytes >= kBmpStartBytes, "the bitmap reader judges its first bytes");

// The bands of stored rows (in the file's order) read at once.
std::vector<Band> RowBands(std::int64_t height, std::size_t stride, std::int64_t bandRows) {
  if (bandRows <= 0) return SplitIntoBands(height, RowGrain(stride));
  std::vector<Band> bands;
  for (std::int64_t begin = 0; begin < height; begin += bandRows) {
    bands.push_back(Band{begin, std::min(height, begin + bandRows)});
  }
  return bands;
}

// The run-length stream and the rare file whose rows lie beyond its first
// bytes: the rest is read into one buffer after them, as Open used to
// read every file.
void ReadWhole(std::span<const std::uint8_t> start, std::uint64_t needed, const ByteSource& rest, TBitmap& bitmap) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(needed));
  } catch (const std::bad_alloc&) {
    throw ReasonedFailure<EOutOfMemory>(message::FileTooLargeToRead(), ReadReason::FileNoMemory);
  }
  std::memcpy(bytes.data(), start.data(), start.size());
  const std::span<std::uint8_t> more = std::span(bytes).subspan(start.size());
  const std::size_t got = rest.ReadAt(start.size(), more);
  ReadBmp(std::span<const std::uint8_t>(bytes).first(start.size() + got), bitmap);
}

// How many of the bytes from offset to needed the file still holds: those
// after the rows that the headers' size fields reach, read and dropped in
// pieces, since a whole read would find the file ending in them.
std::uint64_t TailLength(std::uint64_t offset, std::uint64_t needed, const ByteSource& rest) {
  constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::min<std::uint64_t>(needed - offset, kPieceBytes)));
  std::uint64_t length = 0;
  while (offset + length < needed) {
    const std::span<std::uint8_t> piece = std::span(scratch).first(
        static_cast<std::size_t>(std::min<std::uint64_t>(scratch.size(), needed - offset - length)));
    const std::size_t got = rest.ReadAt(offset + length, piece);
    length += got;
    if (got < piece.size()) break;
  }
  return length;
}

// Reads the first needed bytes of the file whose first bytes start holds,
// the others through rest.
void ReadBmpFrom(std::span<const std::uint8_t> start, std::uint64_t needed, const ByteSource& rest, TBitmap& bitmap,
                 std::int64_t bandRows) {
  if (needed <= start.size()) return ReadBmp(start.first(static_cast<std::size_t>(needed)), bitmap);
  const BmpHeader header = ReadBmpHeader(start);
  // Everything before the rows must be in the first bytes: the spare colour
  // table a deeper picture carries is read as far as they hold it.
  if (header.IsRunLength() || header.PixelOffset > start.size()) return ReadWhole(start, needed, rest, bitmap);
  try {
    CheckedDib dib = CheckBmpSizes(header, needed);
    const std::span<const std::uint8_t> info = start.subspan(kBmpFileHeaderSize);
    FileTraits traits;
    traits.CoreHeader = header.IsCoreHeader();
    traits.SpareColourTable = ReadSpareColourTable(info, header);
    traits.XPixelsPerMetre = header.XPixelsPerMetre;
    traits.YPixelsPerMetre = header.YPixelsPerMetre;

    const std::int64_t height = header.Height;
    const std::size_t stride = header.Stride();
    const std::uint64_t first = header.PixelOffset;
    // The rows' bytes end where the file's needed bytes do; a last row may
    // lack its padding.
    const std::uint64_t rowsEnd = std::min<std::uint64_t>(needed, first + stride * static_cast<std::uint64_t>(height));
    PixelStore rows;
    try {
      rows = PixelStore(stride * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
      throw ReadFailure{ReadReason::DibNoMemoryForRows};
    }
    auto rowOf = [&](std::int64_t stored) {
      const std::int64_t y = header.TopDown ? stored : height - 1 - stored;
      return rows.data() + static_cast<std::size_t>(y) * stride;
    };
    // Each band reads its stored rows into their places in the picture, the
    // rows that follow each other in memory as one piece. Where a band finds
    // the file ending, the file is taken to end there.
    const std::vector<Band> bands = RowBands(height, stride, bandRows);
    std::vector<std::uint64_t> ends(bands.size(), rowsEnd);
    ForEachBand(bands.size(), [&](std::size_t b) {
      const std::uint64_t from = first + static_cast<std::uint64_t>(bands[b].Begin) * stride;
      if (from >= rowsEnd) return;
      std::vector<std::span<std::uint8_t>> pieces;
      std::uint64_t asked = 0;
      for (std::int64_t s = bands[b].Begin; s < bands[b].End && from + asked < rowsEnd; ++s) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(stride, rowsEnd - from - asked));
        std::uint8_t* row = rowOf(s);
        if (!pieces.empty() && pieces.back().data() + pieces.back().size() == row) {
          pieces.back() = std::span(pieces.back().data(), pieces.back().size() + length);
        } else {
          pieces.emplace_back(row, length);
        }
        asked += length;
      }
      const std::size_t got = rest.ReadAt(from, pieces);
      if (got < asked) ends[b] = from + got;
    });
    std::uint64_t end = *std::min_element(ends.begin(), ends.end());
    if (end == rowsEnd && end < needed) end += TailLength(end, needed, rest);
    // A file that ended early is judged by what it held, as a whole read of
    // it would be.
    if (end < needed) dib = CheckBmpSizes(header, end);
    // Bytes the file did not give are zero, as in a row short of its padding.
    const std::uint64_t rowsGiven = std::min(end, rowsEnd);
    for (auto s = static_cast<std::int64_t>((rowsGiven - first) / stride); s < height; ++s) {
      const std::uint64_t rowStart = first + static_cast<std::uint64_t>(s) * stride;
      const auto kept = static_cast<std::size_t>(std::max(rowsGiven, rowStart) - rowStart);
      std::memset(rowOf(s) + kept, 0, stride - kept);
    }
    SetDibPixels(dib, info, std::move(rows), bitmap);
    bitmap.Traits() = std::move(traits);
  } catch (const ReadFailure& failure) {
    ThrowEditorFailure(failure, PictureKind::Bitmap, header.Width, header.Height);
  }
}

}  // namespace

void ReadBmpFile(const ByteSource& source, TBitmap& bitmap, std::int64_t bandRows, std::size_t startBytes) {
  const HeldBytes start(source, startBytes);
  // The headers say how far the reading goes: no further than the file.
  const std::uint64_t used = std::min(start.Size(), BmpFileBytesUsed(start.Span(), start.Size()));
  CheckWithinReadCap(used);
  ReadBmpFrom(start.Span(), used, source, bitmap, bandRows);
}
