/*
 * Converts stored pixel values from one layout to another, choosing the route once, in the
 * constructor, from the two layouts. Single values go through the call operator, while spans and
 * picked columns take the same mapping from WithMap as a callable that runs inside their pixel
 * loops. The general route alone changes state while converting, since it remembers its last
 * value, so threads must not share such a converter unlocked.
 */
#include "raster/layout_converter.h"

#include <cstring>

LayoutConverter::LayoutConverter(const PixelLayout& from, const PixelLayout& to) : from_(from), to_(to) {
  if (from == to) {
    kind_ = Kind::Same;
  } else if (from.IsIndexed()) {
    kind_ = Kind::Table;
    // A 4-bit index gives 1 << 4 = 16 entries, so an index read at that depth stays inside the
    // table without a bounds check.
    table_.resize(std::size_t{1} << from.BitsPerPixel);
    for (std::uint32_t i = 0; i < table_.size(); ++i) table_[i] = to.Encode(from.Decode(i));
  } else if (from.BitsPerPixel >= 24 && to.BitsPerPixel >= 24 && from.HasPlainChannels() && to.HasPlainChannels()) {
    kind_ = Kind::PlainRgb;
    alpha_ = to.Masks.Alpha;
  } else {
    kind_ = Kind::Any;
  }
}

std::uint32_t LayoutConverter::operator()(std::uint32_t raw) {
  switch (kind_) {
    case Kind::Same: return raw;
    case Kind::Table: return table_[raw];
    case Kind::PlainRgb: return (raw & 0xFFFFFF) | alpha_;
    case Kind::Any: break;
  }
  // lastRaw_ starts at 0, which can be a real value; without cached_, a first raw of 0 would
  // return the initial lastResult_ unconverted.
  if (!cached_ || raw != lastRaw_) {
    lastRaw_ = raw;
    lastResult_ = to_.Encode(from_.Decode(raw));
    cached_ = true;
  }
  return lastResult_;
}

template <class F>
void LayoutConverter::WithMap(F&& f) {
  switch (kind_) {
    case Kind::Same: f([](std::uint32_t raw) { return raw; }); return;
    case Kind::Table: f([table = table_.data()](std::uint32_t raw) { return table[raw]; }); return;
    case Kind::PlainRgb: f([alpha = alpha_](std::uint32_t raw) { return (raw & 0xFFFFFF) | alpha; }); return;
    case Kind::Any: f([this](std::uint32_t raw) { return (*this)(raw); }); return;
  }
}

void LayoutConverter::ConvertSpan(const std::uint8_t* from, std::int64_t fromX, std::uint8_t* to, std::int64_t toX,
                                  std::int64_t n) {
  if (n <= 0) return;
  const int fromBits = from_.BitsPerPixel, toBits = to_.BitsPerPixel;
  // Pixels smaller than a byte may start mid-byte, so they take the loop below even between equal
  // layouts.
  if (kind_ == Kind::Same && fromBits % 8 == 0) {
    const auto bytes = static_cast<std::size_t>(fromBits / 8);
    std::memmove(to + bytes * static_cast<std::size_t>(toX), from + bytes * static_cast<std::size_t>(fromX),
                 bytes * static_cast<std::size_t>(n));
    return;
  }
  // Within one row, a copy to the right runs from its end, so that no pixel
  // is overwritten before it is read.
  const bool backwards = from == to && toX > fromX;
  WithMap([&](auto map) {
    WithBitsPerPixel(fromBits, [&](auto fromDepth) {
      WithBitsPerPixel(toBits, [&](auto toDepth) {
        constexpr int FromBits = decltype(fromDepth)::value, ToBits = decltype(toDepth)::value;
        for (std::int64_t k = 0; k < n; ++k) {
          // With fromX 0, toX 1 and n 3, backwards writes pixels 3, 2, 1 from 2, 1, 0.
          const std::int64_t i = backwards ? n - 1 - k : k;
          WriteStored<ToBits>(to, toX + i, map(ReadStored<FromBits>(from, fromX + i)));
        }
      });
    });
  });
}

void LayoutConverter::ConvertColumns(const std::uint8_t* from, const std::int32_t* columns, int n, std::uint32_t* to) {
  const auto gather = [&](auto map) {
    WithBitsPerPixel(from_.BitsPerPixel, [&](auto fromDepth) {
      constexpr int FromBits = decltype(fromDepth)::value;
      // Columns may repeat or come in any order, but each must lie within the row, as nothing here
      // checks them.
      for (int i = 0; i < n; ++i) to[i] = map(ReadStored<FromBits>(from, columns[i]));
    });
  };
  if (kind_ == Kind::Same) {
    // Kept values would keep the alpha bits they were stored with.
    gather([alpha = to_.Masks.Alpha](std::uint32_t raw) { return raw | alpha; });
  } else {
    WithMap(gather);
  }
}
