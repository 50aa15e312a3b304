#include "raster/canvas.h"

#include <algorithm>
#include <vector>

#include "raster/bitmap.h"
#include "raster/layout_converter.h"
#include "raster/raster_ops.h"
#include "raster/raster_shapes.h"

TCanvas::TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}

namespace {

TRect Normalised(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// How lines, rectangles and ellipses draw a colour in the pen mode.
RasterOp PenOp(const TBitmap& bitmap, TPenMode mode, TColor colour) {
  return mode == TPenMode::pmNotXor ? NotXorOp(bitmap, colour) : StoreOp(bitmap, colour);
}

// Applies op to columns first .. last (inclusive, any 64-bit values) of row
// y, clipped to the bitmap.
void ClippedSpan(TBitmap& bitmap, std::int64_t y, std::int64_t first, std::int64_t last, const RasterOp& op,
                 ChangedArea& area) {
  if (y < 0 || y >= bitmap.Height()) return;
  const std::int64_t x0 = std::max<std::int64_t>(first, 0), x1 = std::min<std::int64_t>(last + 1, bitmap.Width());
  if (x0 >= x1) return;
  const auto row = static_cast<std::int32_t>(y);
  ApplySpan(bitmap, row, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1), op);
  area.Add(static_cast<std::int32_t>(x0), row, static_cast<std::int32_t>(x1), row + 1);
}

// Calls span(y, first, last) for the ring of a non-empty rectangle (its
// outermost rows and columns), each pixel once, rows limited to the bitmap.
template <class Span>
void ForEachRingSpan(const TRect& r, std::int32_t height, Span span) {
  const std::int64_t left = r.Left, right = std::int64_t{r.Right} - 1, top = r.Top, bottom = std::int64_t{r.Bottom} - 1;
  span(top, left, right);
  if (bottom > top) span(bottom, left, right);
  const std::int64_t y0 = std::max<std::int64_t>(top + 1, 0), y1 = std::min<std::int64_t>(bottom, height);
  for (std::int64_t y = y0; y < y1; ++y) {
    span(y, left, left);
    if (right > left) span(y, right, right);
  }
}

}  // namespace

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) { PenPos = {x, y}; }

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const LinePixels line(PenPos.X, PenPos.Y, x, y, bitmap_.Width(), bitmap_.Height());
  PenPos = {x, y};
  if (line.Count() == 0) return;
  const RasterOp op = PenOp(bitmap_, Pen.Mode, Pen.Color);
  // Rows the line crosses are made the bitmap's own in one go, by the workers
  // when many blocks are shared, rather than block by block as it reaches them.
  std::uint8_t* const* const rows = bitmap_.DetachRows(line.Box().Top, line.Box().Bottom);
  if (bitmap_.BitsPerPixel() == 32) {
    // The common layout, straight on the stored words.
    const bool store = op.kind == RasterOp::Kind::Store;
    line.ForEach([&](std::int32_t px, std::int32_t py) {
      std::uint8_t* row = rows[py];
      WriteStored<32>(row, px, store ? op.Value : ReadStored<32>(row, px) ^ op.Value);
    });
  } else {
    line.ForEach([&](std::int32_t px, std::int32_t py) { ApplyPixel(bitmap_, px, py, op); });
  }
  bitmap_.Changed(line.Box());
}

void TCanvas::FillRect(const TRect& rect) {
  const TRect clip = ClipRect(rect, bitmap_.Width(), bitmap_.Height());
  if (clip.IsEmpty()) return;
  const RasterOp op = StoreOp(bitmap_, Brush.Color);
  bitmap_.DetachRows(clip.Top, clip.Bottom);
  for (std::int32_t y = clip.Top; y < clip.Bottom; ++y) ApplySpan(bitmap_, y, clip.Left, clip.Right, op);
  bitmap_.Changed(clip);
}

void TCanvas::FrameRect(const TRect& rect) {
  if (rect.IsEmpty() || bitmap_.Empty()) return;
  const RasterOp op = StoreOp(bitmap_, Brush.Color);
  bitmap_.DetachRows(rect.Top, rect.Bottom);
  ChangedArea area;
  ForEachRingSpan(rect, bitmap_.Height(), [&](std::int64_t y, std::int64_t first, std::int64_t last) {
    ClippedSpan(bitmap_, y, first, last, op, area);
  });
  area.Report(bitmap_);
}

void TCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const TRect rect = Normalised(x1, y1, x2, y2);
  if (rect.IsEmpty() || bitmap_.Empty()) return;
  const RasterOp pen = PenOp(bitmap_, Pen.Mode, Pen.Color), brush = PenOp(bitmap_, Pen.Mode, Brush.Color);
  bitmap_.DetachRows(rect.Top, rect.Bottom);
  ChangedArea area;
  ForEachRingSpan(rect, bitmap_.Height(), [&](std::int64_t y, std::int64_t first, std::int64_t last) {
    ClippedSpan(bitmap_, y, first, last, pen, area);
  });
  const std::int64_t top = std::max<std::int64_t>(std::int64_t{rect.Top} + 1, 0);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect.Bottom} - 1, bitmap_.Height());
  for (std::int64_t y = top; y < bottom; ++y) {
    ClippedSpan(bitmap_, y, std::int64_t{rect.Left} + 1, std::int64_t{rect.Right} - 2, brush, area);
  }
  area.Report(bitmap_);
}

void TCanvas::Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }

void TCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const TRect rect = Normalised(x1, y1, x2, y2);
  if (rect.IsEmpty() || bitmap_.Empty()) return;
  const RasterOp pen = PenOp(bitmap_, Pen.Mode, Pen.Color), brush = PenOp(bitmap_, Pen.Mode, Brush.Color);
  const EllipseRows rows(rect);
  bitmap_.DetachRows(rect.Top, rect.Bottom);
  ChangedArea area;
  const std::int64_t top = std::max<std::int64_t>(rect.Top, 0);
  const std::int64_t bottom = std::min<std::int64_t>(rect.Bottom, bitmap_.Height());
  if (top >= bottom) return;
  EllipseRows::Span above = rows.Row(top - 1), here = rows.Row(top);
  for (std::int64_t y = top; y < bottom; ++y) {
    const EllipseRows::Span below = rows.Row(y + 1);
    // The outline is every pixel of the shape with an edge neighbour outside it.
    const std::int64_t innerFirst = std::max({here.First + 1, above.First, below.First});
    const std::int64_t innerLast = std::min({here.Last - 1, above.Last, below.Last});
    if (innerFirst > innerLast) {
      ClippedSpan(bitmap_, y, here.First, here.Last, pen, area);
    } else {
      ClippedSpan(bitmap_, y, here.First, innerFirst - 1, pen, area);
      ClippedSpan(bitmap_, y, innerFirst, innerLast, brush, area);
      ClippedSpan(bitmap_, y, innerLast + 1, here.Last, pen, area);
    }
    above = here;
    here = below;
  }
  area.Report(bitmap_);
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  if (rect.IsEmpty() || bitmap_.Empty()) return;
  const RasterOp invert = InvertOp(bitmap_);
  bitmap_.DetachRows(rect.Top, rect.Bottom);
  ChangedArea area;
  // The dots are the ring pixels at an even step from the top-left corner;
  // each ring pixel is visited once, so a second call inverts them back.
  ForEachRingSpan(rect, bitmap_.Height(), [&](std::int64_t y, std::int64_t first, std::int64_t last) {
    if (y < 0 || y >= bitmap_.Height()) return;
    std::int64_t x = std::max<std::int64_t>(first, 0);
    if (((x - rect.Left) + (y - rect.Top)) % 2 != 0) ++x;
    const std::int64_t end = std::min<std::int64_t>(last + 1, bitmap_.Width());
    for (; x < end; x += 2) {
      ApplyPixel(bitmap_, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), invert);
      area.AddPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
  });
  area.Report(bitmap_);
}

void TCanvas::FloodFill(std::int32_t x, std::int32_t y, TColor colour, TFillStyle style) {
  if (!bitmap_.Contains(x, y)) return;
  const RasterOp brush = StoreOp(bitmap_, Brush.Color);
  const TColor painted = bitmap_.Decode(brush.Value);
  const TColor here = bitmap_.GetPixel(x, y);
  TRect changed;
  if (style == TFillStyle::fsSurface) {
    if (here != colour || painted == colour) return;  // a region of the brush colour stays as it is
    changed = FloodFillRegion(bitmap_, x, y, colour, brush);
  } else {
    if (here == colour) return;
    changed = FloodFillBorder(bitmap_, x, y, colour, brush);
  }
  bitmap_.Changed(changed);
}

TColor TCanvas::Pixels(std::int32_t x, std::int32_t y) const { return bitmap_.GetPixel(x, y); }

void TCanvas::SetPixels(std::int32_t x, std::int32_t y, TColor colour) {
  if (!bitmap_.Contains(x, y)) return;
  bitmap_.SetPixel(x, y, colour);
  bitmap_.Changed(TRect{x, y, x + 1, y + 1});
}

namespace {

// Copies between rectangles of equal size; pixels whose source or target
// lies outside its bitmap are left alone. Source and target may be the same
// bitmap, with overlapping rectangles.
TRect CopyEqual(TBitmap& to, const TRect& dest, const TBitmap& from, const TRect& source) {
  const std::int64_t w = dest.Width(), h = dest.Height();
  const std::int64_t i0 = std::max<std::int64_t>({0, -std::int64_t{dest.Left}, -std::int64_t{source.Left}});
  const std::int64_t i1 =
      std::min<std::int64_t>({w, to.Width() - std::int64_t{dest.Left}, from.Width() - std::int64_t{source.Left}});
  const std::int64_t j0 = std::max<std::int64_t>({0, -std::int64_t{dest.Top}, -std::int64_t{source.Top}});
  const std::int64_t j1 =
      std::min<std::int64_t>({h, to.Height() - std::int64_t{dest.Top}, from.Height() - std::int64_t{source.Top}});
  if (i0 >= i1 || j0 >= j1) return {};
  const auto dx = static_cast<std::int32_t>(dest.Left + i0), sx = static_cast<std::int32_t>(source.Left + i0);
  const auto n = static_cast<std::int32_t>(i1 - i0);
  const bool downwards = &to == &from && dest.Top > source.Top;
  LayoutConverter convert(from.Layout(), to.Layout());
  for (std::int64_t k = j0; k < j1; ++k) {
    const std::int64_t j = downwards ? j1 - 1 - (k - j0) : k;
    const auto dy = static_cast<std::int32_t>(dest.Top + j), sy = static_cast<std::int32_t>(source.Top + j);
    convert.ConvertSpan(from.Row(sy), sx, to.Row(dy), dx, n);
  }
  return TRect{dx, static_cast<std::int32_t>(dest.Top + j0), dx + n, static_cast<std::int32_t>(dest.Top + j1)};
}

// The source index of each target index first .. of a scaled copy (nearest
// whole pixels), for the target indices inside 0 .. targetLimit - 1; -1
// where the source index falls outside 0 .. sourceLimit - 1.
std::vector<std::int64_t> ScaledIndices(std::int64_t targetStart, std::int64_t targetSize, std::int64_t targetLimit,
                                        std::int64_t sourceStart, std::int64_t sourceSize, std::int64_t sourceLimit,
                                        std::int64_t& first) {
  first = std::max<std::int64_t>(0, -targetStart);
  const std::int64_t last = std::min<std::int64_t>(targetSize, targetLimit - targetStart);
  std::vector<std::int64_t> indices;
  if (first >= last) return indices;
  indices.reserve(static_cast<std::size_t>(last - first));
  for (std::int64_t i = first; i < last; ++i) {
    const auto step =
        static_cast<std::int64_t>(static_cast<unsigned __int128>(i) * static_cast<std::uint64_t>(sourceSize) /
                                  static_cast<std::uint64_t>(targetSize));
    const std::int64_t s = sourceStart + step;
    indices.push_back(s >= 0 && s < sourceLimit ? s : -1);
  }
  return indices;
}

// A copy between rectangles of different sizes. Source coordinates are those
// of `source`; `from` holds them shifted by (offsetX, offsetY) and limited to
// its own size.
TRect CopyScaled(TBitmap& to, const TRect& dest, const TBitmap& from, const TRect& source, std::int64_t offsetX,
                 std::int64_t offsetY) {
  std::int64_t firstColumn = 0, firstRow = 0;
  const std::vector<std::int64_t> columns = ScaledIndices(dest.Left, dest.Width(), to.Width(), source.Left - offsetX,
                                                          source.Width(), from.Width(), firstColumn);
  const std::vector<std::int64_t> rows = ScaledIndices(dest.Top, dest.Height(), to.Height(), source.Top - offsetY,
                                                       source.Height(), from.Height(), firstRow);
  LayoutConverter convert(from.Layout(), to.Layout());
  ChangedArea area;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    if (rows[j] < 0) continue;
    const auto y = static_cast<std::int32_t>(dest.Top + firstRow + static_cast<std::int64_t>(j));
    const auto sy = static_cast<std::int32_t>(rows[j]);
    std::int32_t minX = INT32_MAX, maxX = -1;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i] < 0) continue;
      const auto x = static_cast<std::int32_t>(dest.Left + firstColumn + static_cast<std::int64_t>(i));
      to.SetRawPixel(x, y, convert(from.RawPixel(static_cast<std::int32_t>(columns[i]), sy)));
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
    if (maxX >= 0) area.Add(minX, y, maxX + 1, y + 1);
  }
  return area.Box();
}

}  // namespace

void TCanvas::CopyRect(const TRect& destRect, const TCanvas& source, const TRect& sourceRect) {
  // Mirroring rectangles (Right < Left) are not supported: they copy nothing.
  if (destRect.IsEmpty() || sourceRect.IsEmpty() || bitmap_.Empty() || source.bitmap_.Empty()) return;
  bitmap_.DetachRows(destRect.Top, destRect.Bottom);
  TRect changed;
  if (destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height()) {
    changed = CopyEqual(bitmap_, destRect, source.bitmap_, sourceRect);
  } else if (&source.bitmap_ == &bitmap_) {
    // Read from a copy of the source's visible part, so that pixels written
    // first are not read again.
    const TRect part = ClipRect(sourceRect, bitmap_.Width(), bitmap_.Height());
    if (part.IsEmpty()) return;
    TBitmap copy(part.Right - part.Left, part.Bottom - part.Top, bitmap_.Layout());
    CopyEqual(copy, TRect{0, 0, copy.Width(), copy.Height()}, bitmap_, part);
    changed = CopyScaled(bitmap_, destRect, copy, sourceRect, part.Left, part.Top);
  } else {
    changed = CopyScaled(bitmap_, destRect, source.bitmap_, sourceRect, 0, 0);
  }
  if (!changed.IsEmpty()) bitmap_.Changed(changed);
}
