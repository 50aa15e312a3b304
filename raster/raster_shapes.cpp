#include "raster/raster_shapes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "raster/bitmap.h"
#include "raster/raster_ops.h"

namespace {

using u128 = unsigned __int128;

// The first i in first .. last for which pred holds, or last + 1; pred must
// be false and then true along the range.
template <class Pred>
std::int64_t FirstWhere(std::int64_t first, std::int64_t last, Pred pred) {
  std::int64_t lo = first, hi = last + 1;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

std::uint64_t SquareRoot(std::uint64_t v) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(v)));
  while (r > 0 && u128{r} * r > v) --r;
  while (r < UINT64_MAX && u128{r + 1} * (r + 1) <= v) ++r;
  return r;
}

std::int64_t FloorHalf(std::int64_t v) { return v >> 1; }
std::int64_t CeilHalf(std::int64_t v) { return -((-v) >> 1); }

}  // namespace

LinePixels::LinePixels(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t width,
                       std::int32_t height) {
  const std::int64_t dx = std::int64_t{x1} - x0, dy = std::int64_t{y1} - y0;
  if ((dx == 0 && dy == 0) || width <= 0 || height <= 0) return;
  xMajor_ = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const std::int64_t majorDelta = xMajor_ ? dx : dy, minorDelta = xMajor_ ? dy : dx;
  const std::int64_t majorStart = xMajor_ ? x0 : y0, minorStart = xMajor_ ? y0 : x0;
  const std::int64_t majorLimit = xMajor_ ? width : height, minorLimit = xMajor_ ? height : width;
  majorLength_ = majorDelta < 0 ? -majorDelta : majorDelta;
  minorLength_ = minorDelta < 0 ? -minorDelta : minorDelta;
  majorStep_ = majorDelta < 0 ? -1 : 1;
  minorStep_ = minorDelta < 0 ? -1 : 1;

  // Step i lies at major = start + step * i and minor = start + step *
  // round(i * minorLength / majorLength), halves away from the start.
  // Steps 0 .. majorLength - 1: the end point is not drawn.
  std::int64_t lo = 0, hi = majorLength_ - 1;
  if (majorStep_ > 0) {
    lo = std::max(lo, -majorStart);
    hi = std::min(hi, majorLimit - 1 - majorStart);
  } else {
    lo = std::max(lo, majorStart - (majorLimit - 1));
    hi = std::min(hi, majorStart);
  }
  if (lo > hi) return;
  const auto numerator = [&](std::int64_t i) {
    return 2 * u128(static_cast<std::uint64_t>(i)) * static_cast<std::uint64_t>(minorLength_) +
           static_cast<std::uint64_t>(majorLength_);
  };
  const u128 denominator = 2 * u128(static_cast<std::uint64_t>(majorLength_));
  const auto minorAt = [&](std::int64_t i) {
    return minorStart + minorStep_ * static_cast<std::int64_t>(numerator(i) / denominator);
  };
  // The minor coordinate is monotone in i, so the steps inside form one range.
  std::int64_t first = lo, last = hi;
  const auto inside = [&](std::int64_t i) {
    const std::int64_t m = minorAt(i);
    return m >= 0 && m < minorLimit;
  };
  if (inside(lo) && inside(hi)) {
    // Both ends inside: no search.
  } else if (minorStep_ > 0) {
    first = FirstWhere(lo, hi, [&](std::int64_t i) { return minorAt(i) >= 0; });
    last = FirstWhere(lo, hi, [&](std::int64_t i) { return minorAt(i) >= minorLimit; }) - 1;
  } else {
    first = FirstWhere(lo, hi, [&](std::int64_t i) { return minorAt(i) < minorLimit; });
    last = FirstWhere(lo, hi, [&](std::int64_t i) { return minorAt(i) < 0; }) - 1;
  }
  if (first > last) return;
  count_ = last - first + 1;
  major0_ = majorStart + majorStep_ * first;
  minor0_ = minorAt(first);
  rest0_ = static_cast<std::int64_t>(numerator(first) % denominator);
  const std::int64_t majorLast = majorStart + majorStep_ * last, minorLast = minorAt(last);
  const std::int64_t x0First = xMajor_ ? major0_ : minor0_, y0First = xMajor_ ? minor0_ : major0_;
  const std::int64_t xLast = xMajor_ ? majorLast : minorLast, yLast = xMajor_ ? minorLast : majorLast;
  box_ = TRect{static_cast<std::int32_t>(std::min(x0First, xLast)), static_cast<std::int32_t>(std::min(y0First, yLast)),
               static_cast<std::int32_t>(std::max(x0First, xLast) + 1),
               static_cast<std::int32_t>(std::max(y0First, yLast) + 1)};
}

EllipseRows::EllipseRows(const TRect& rect) : rect_(rect) {
  width_ = static_cast<std::uint64_t>(rect.Width());
  height_ = static_cast<std::uint64_t>(rect.Height());
  centreX2_ = std::int64_t{rect.Left} + rect.Right - 1;
  centreY2_ = std::int64_t{rect.Top} + rect.Bottom - 1;
  middleY2_ = height_ % 2 == 0 ? 1 : 0;
  middleX2_ = width_ % 2 == 0 ? 1 : 0;
}

EllipseRows::Span EllipseRows::Row(std::int64_t y) const {
  if (y < rect_.Top || y >= rect_.Bottom) return {};
  const std::int64_t doubled = 2 * y - centreY2_;
  const auto dist = static_cast<std::uint64_t>(doubled < 0 ? -doubled : doubled);
  // The largest doubled distance from the centre column: the whole width on
  // the middle rows, at least the middle columns elsewhere.
  std::uint64_t reach = width_;
  if (dist != middleY2_) {
    const u128 rest = u128{height_} * height_ - u128{dist} * dist;
    const u128 squared = u128{width_} * width_ * rest / (u128{height_} * height_);
    reach = std::max(middleX2_, SquareRoot(static_cast<std::uint64_t>(squared)));
  }
  const auto r = static_cast<std::int64_t>(reach);
  return {CeilHalf(centreX2_ - r), FloorHalf(centreX2_ + r)};
}

namespace {

struct MaskedEquals {
  std::uint32_t mask, target;
  std::uint8_t eight[24];  // eight 24-bit pixels of the target colour
  MaskedEquals(std::uint32_t m, std::uint32_t t) : mask(m), target(t) {
    for (int i = 0; i < 24; ++i) eight[i] = static_cast<std::uint8_t>(t >> (8 * (i % 3)));
  }
  bool operator()(std::uint32_t raw) const { return (raw & mask) == target; }
};

// The end of the run of accepted pixels from x, at most limit.
template <class Match>
std::int64_t ScanRun(const Match& match, std::int64_t x, std::int64_t limit) {
  while (x < limit && match(x)) ++x;
  return x;
}

// A row of a surface fill: accepts by the stored value.
template <int Bits, class Compare>
struct RowMatch {
  const std::uint8_t* row;
  const Compare& compare;
  bool operator()(std::int64_t x) const { return compare(ReadStored<Bits>(row, x)); }
  std::int64_t RunEnd(std::int64_t x, std::int64_t limit) const {
    if constexpr (Bits == 24 && std::is_same_v<Compare, MaskedEquals>) {
      // Whole 24-bit pixels: eight at a time while they all match.
      if (compare.mask == 0xFFFFFF) {
        while (x + 8 <= limit && std::memcmp(row + 3 * x, compare.eight, 24) == 0) x += 8;
      }
    }
    return ScanRun(*this, x, limit);
  }
};

struct TableMatch {
  std::array<bool, 256> accept{};
  bool operator()(std::uint32_t raw) const { return accept[raw]; }
};

struct DecodedEquals {
  const TBitmap* bitmap;
  TColor colour;
  bool operator()(std::uint32_t raw) const { return bitmap->Decode(raw) == colour; }
};

// A scanline (span) flood fill. Paints region.Paint(y, x0, x1) over the
// 4-connected pixels that the row matchers region.Row(y) accept, from
// (x, y); painting must make a pixel unacceptable. Each segment is a run of a row that may hold region pixels,
// seen from the row dy before it; the pixels found are painted, and the runs
// of the rows above and below that may continue the region are queued.
template <class Region>
TRect SpanFill(std::int64_t width, std::int64_t height, std::int32_t x, std::int32_t y, Region& region) {
  struct Segment {
    std::int32_t x1, x2, y, dy;
  };
  std::vector<Segment> pending;
  pending.reserve(1024);
  std::int64_t left = x, right = x, top = y, bottom = y;
  const auto paint = [&](std::int64_t row, std::int64_t x0, std::int64_t x1) {
    region.Paint(static_cast<std::int32_t>(row), static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1));
    left = std::min(left, x0);
    right = std::max(right, x1 - 1);
    top = std::min(top, row);
    bottom = std::max(bottom, row);
  };
  const auto push = [&](std::int64_t x1, std::int64_t x2, std::int64_t row, std::int64_t dy) {
    if (row < 0 || row >= height) return;
    pending.push_back({static_cast<std::int32_t>(x1), static_cast<std::int32_t>(x2), static_cast<std::int32_t>(row),
                       static_cast<std::int32_t>(dy)});
  };
  push(x, x, y, 1);
  push(x, x, std::int64_t{y} - 1, -1);
  while (!pending.empty()) {
    const Segment s = pending.back();
    pending.pop_back();
    const auto match = region.Row(s.y);
    std::int64_t x1 = s.x1;
    const std::int64_t x2 = s.x2;
    std::int64_t start = x1;
    if (match(start)) {
      while (start > 0 && match(start - 1)) --start;
      if (start < x1) {
        paint(s.y, start, x1);
        push(start, x1 - 1, std::int64_t{s.y} - s.dy, -s.dy);
      }
    }
    while (x1 <= x2) {
      const std::int64_t runStart = x1;
      x1 = match.RunEnd(x1, width);
      if (x1 > runStart) paint(s.y, runStart, x1);
      if (x1 > start) push(start, x1 - 1, std::int64_t{s.y} + s.dy, s.dy);
      if (x1 - 1 > x2) push(x2 + 1, x1 - 1, std::int64_t{s.y} - s.dy, -s.dy);
      ++x1;
      while (x1 < x2 && !match(x1)) ++x1;
      start = x1;
    }
  }
  return TRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right + 1),
               static_cast<std::int32_t>(bottom + 1)};
}

// The pixels of one colour; painting gives them another.
template <int Bits, class Compare>
struct SurfaceRegion {
  TBitmap& bitmap;
  const Compare& compare;
  const RasterOp& fill;
  auto Row(std::int32_t y) const {
    return RowMatch<Bits, Compare>{std::as_const(bitmap).Row(y), compare};  // read only: no block copied
  }
  void Paint(std::int32_t y, std::int32_t x0, std::int32_t x1) { ApplySpan(bitmap, y, x0, x1, fill); }
};

template <int Bits, class Compare>
TRect SurfaceFill(TBitmap& bitmap, std::int32_t x, std::int32_t y, const Compare& compare, const RasterOp& fill) {
  SurfaceRegion<Bits, Compare> region{bitmap, compare, fill};
  return SpanFill(bitmap.Width(), bitmap.Height(), x, y, region);
}

template <class Compare>
TRect MaskedFill(TBitmap& bitmap, std::int32_t x, std::int32_t y, const Compare& compare, const RasterOp& fill) {
  switch (bitmap.BitsPerPixel()) {
    case 32: return SurfaceFill<32>(bitmap, x, y, compare, fill);
    case 24: return SurfaceFill<24>(bitmap, x, y, compare, fill);
    default: return SurfaceFill<16>(bitmap, x, y, compare, fill);
  }
}

// The pixels of any colour but the border's; painting may keep a pixel's
// colour, so painted pixels are remembered.
struct BorderRegion {
  TBitmap& bitmap;
  TColor border;
  const RasterOp& fill;
  std::vector<bool> painted;
  struct Match {
    const BorderRegion& region;
    std::int32_t y;
    std::size_t base;
    bool operator()(std::int64_t x) const {
      return !region.painted[base + static_cast<std::size_t>(x)] &&
             region.bitmap.GetPixel(static_cast<std::int32_t>(x), y) != region.border;
    }
    std::int64_t RunEnd(std::int64_t x, std::int64_t limit) const { return ScanRun(*this, x, limit); }
  };
  Match Row(std::int32_t y) const {
    return {*this, y, static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.Width())};
  }
  void Paint(std::int32_t y, std::int32_t x0, std::int32_t x1) {
    const std::size_t base = static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.Width());
    std::fill(painted.begin() + static_cast<std::ptrdiff_t>(base + x0),
              painted.begin() + static_cast<std::ptrdiff_t>(base + x1), true);
    ApplySpan(bitmap, y, x0, x1, fill);
  }
};

}  // namespace

TRect FloodFillRegion(TBitmap& bitmap, std::int32_t x, std::int32_t y, TColor colour, const RasterOp& fill) {
  const PixelLayout& layout = bitmap.Layout();
  if (layout.IsIndexed()) {
    // Entries of equal colour count as one colour.
    TableMatch table;
    for (std::uint32_t i = 0; i < (1u << layout.BitsPerPixel); ++i) table.accept[i] = bitmap.Decode(i) == colour;
    switch (layout.BitsPerPixel) {
      case 8: return SurfaceFill<8>(bitmap, x, y, table, fill);
      case 4: return SurfaceFill<4>(bitmap, x, y, table, fill);
      case 2: return SurfaceFill<2>(bitmap, x, y, table, fill);
      default: return SurfaceFill<1>(bitmap, x, y, table, fill);
    }
  }
  const ChannelMasks& m = layout.Masks;
  const bool narrow = std::popcount(m.Red) <= 8 && std::popcount(m.Green) <= 8 && std::popcount(m.Blue) <= 8;
  if (narrow) {
    // Channels of up to 8 bits decode one to one: compare the stored bits.
    const std::uint32_t bits = ColourBits(bitmap);
    return MaskedFill(bitmap, x, y, MaskedEquals{bits, bitmap.RawPixel(x, y) & bits}, fill);
  }
  return MaskedFill(bitmap, x, y, DecodedEquals{&bitmap, colour}, fill);
}

TRect FloodFillBorder(TBitmap& bitmap, std::int32_t x, std::int32_t y, TColor border, const RasterOp& fill) {
  BorderRegion region{
      bitmap, border, fill,
      std::vector<bool>(static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height()))};
  return SpanFill(bitmap.Width(), bitmap.Height(), x, y, region);
}
