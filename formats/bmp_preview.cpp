/*
 * Judges a bitmap file by its first bytes, then decodes it whole, samples some of its rows or
 * gives up. Sampling checks the full picture's sizes, reads evenly spaced rows one by one into a
 * top-down buffer, and shrinks the checked header to match, so that SetDibPixels takes the buffer
 * for a complete picture.
 */
#include "formats/bmp_preview.h"

#include <algorithm>
#include <cstring>

#include "formats/bmp_codec.h"
#include "formats/read_failure.h"

BmpPreview ReadBmpPreview(const ByteSource& source,
                          const std::function<std::int64_t(std::int32_t width, std::int32_t height)>& rowsShown,
                          TBitmap& bitmap) {
  const HeldBytes held(source);
  const std::span<const std::uint8_t> start = held.Span();
  const std::uint64_t needed = std::min(held.Size(), BmpFileBytesUsed(start, held.Size()));
  CheckWithinReadCap(needed);
  if (needed <= start.size()) {
    ReadBmp(start.first(static_cast<std::size_t>(needed)), bitmap);
    return BmpPreview::Whole;
  }
  const BmpHeader header = ReadBmpHeader(start);
  std::int64_t rows = rowsShown(header.Width, header.Height);
  if (header.IsRunLength() || header.PixelOffset > start.size() || rows <= 0) return BmpPreview::TooLarge;
  try {
    CheckedDib dib = CheckBmpSizes(header, needed);
    const std::int64_t height = header.Height;
    // With no more rows than the picture has, the sampled row numbers below never repeat.
    rows = std::min(rows, height);
    const std::size_t stride = header.Stride();
    if (stride * static_cast<std::uint64_t>(rows) > kMaxPreviewRowBytes) return BmpPreview::TooLarge;
    const std::uint64_t first = header.PixelOffset;
    // A last row may lack its padding, and a file that ends early, its rows.
    const std::uint64_t rowsEnd = std::min<std::uint64_t>(needed, first + stride * static_cast<std::uint64_t>(height));
    PixelStore sample(stride * static_cast<std::size_t>(rows));
    for (std::int64_t j = 0; j < rows; ++j) {
      // A height of 1000 shown in 300 rows takes picture rows 0, 3, 6 and so on to 996; stored
      // bottom-up, row 996 is the file's row 3.
      const std::int64_t y = j * height / rows;
      const std::int64_t stored = header.TopDown ? y : height - 1 - y;
      const std::uint64_t from = first + static_cast<std::uint64_t>(stored) * stride;
      const std::span<std::uint8_t> row(sample.data() + static_cast<std::size_t>(j) * stride, stride);
      std::size_t got = 0;
      // Past rowsEnd the unsigned subtraction below would wrap, so such a row is left wholly to
      // the zero fill.
      if (from < rowsEnd) {
        const std::span<std::uint8_t> piece =
            row.first(static_cast<std::size_t>(std::min<std::uint64_t>(stride, rowsEnd - from)));
        got = source.ReadAt(from, piece);
      }
      std::memset(row.data() + got, 0, stride - got);
    }
    // The index check in SetDibPixels walks Height rows, so the file's own height would take it
    // past the end of sample.
    dib.Header.Height = static_cast<std::int32_t>(rows);
    dib.PixelBytes = stride * static_cast<std::uint64_t>(rows);
    SetDibPixels(dib, start.subspan(kBmpFileHeaderSize), std::move(sample), bitmap);
    return BmpPreview::Rows;
  } catch (const ReadFailure& failure) {
    ThrowEditorFailure(failure, PictureKind::Bitmap, header.Width, header.Height);
  }
}
