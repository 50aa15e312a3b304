#include "transforms/extended.h"

#include <bit>
#include <cstring>

namespace {

using Wide = unsigned __int128;

int BitLength(Wide m) {
  const auto high = static_cast<std::uint64_t>(m >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(m));
}

// The exact value m x 2^exponent (m not 0) rounded to 64 significant bits.
Extended Rounded(bool negative, Wide m, std::int32_t exponent) {
  const int bits = BitLength(m);
  if (bits <= 64) {
    const int up = 64 - bits;
    return Extended{negative, static_cast<std::uint64_t>(m) << up, exponent - up};
  }
  const int drop = bits - 64;
  Wide kept = m >> drop;
  const Wide rest = m & ((Wide{1} << drop) - 1);
  const Wide half = Wide{1} << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  std::int32_t e = exponent + drop;
  if (kept >> 64 != 0) {  // rounded up to 2^64
    kept >>= 1;
    ++e;
  }
  return Extended{negative, static_cast<std::uint64_t>(kept), e};
}

bool IsZero(const Extended& x) { return x.Significand == 0; }

// |a| < |b|, both not zero: their significands' top bits are set, so the
// exponent decides first.
bool SmallerMagnitude(const Extended& a, const Extended& b) {
  return a.Exponent != b.Exponent ? a.Exponent < b.Exponent : a.Significand < b.Significand;
}

}  // namespace

Extended ExtendedProduct(std::int64_t a, double b) {
  std::uint64_t bits;
  std::memcpy(&bits, &b, sizeof bits);
  const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  std::int32_t exponent = -1074;  // subnormal
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  // Unsigned negation gives |INT64_MIN| too.
  const std::uint64_t magnitude = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
  if (magnitude == 0 || significand == 0) return Extended{};
  return Rounded((a < 0) != (bits >> 63 != 0), Wide{magnitude} * significand, exponent);
}

// The smaller value is aligned below the larger one's significand, which is
// placed 62 bits up. The bits shifted out of it are kept as one sticky bit,
// the lowest: it lies 60 bits or more below the rounding place, so it tells
// a value just off halfway from one exactly halfway, and changes nothing else.
Extended ExtendedSum(const Extended& a, const Extended& b) {
  if (IsZero(a)) return b;
  if (IsZero(b)) return a;
  const Extended& large = SmallerMagnitude(a, b) ? b : a;
  const Extended& small = SmallerMagnitude(a, b) ? a : b;
  constexpr int kRoom = 62;
  const Wide x = Wide{large.Significand} << kRoom;
  const Wide placed = Wide{small.Significand} << kRoom;
  const std::int64_t shift = std::int64_t{large.Exponent} - small.Exponent;
  Wide y = 1;  // all of it below the sticky bit
  if (shift < 128) {
    y = placed >> shift;
    if (shift > 0 && (placed & ((Wide{1} << shift) - 1)) != 0) y |= 1;
  }
  const Wide sum = large.Negative == small.Negative ? x + y : x - y;
  if (sum == 0) return Extended{};
  return Rounded(large.Negative, sum, large.Exponent - kRoom);
}

std::int32_t RoundToInt32(const Extended& x) {
  if (IsZero(x)) return 0;
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
  std::uint64_t whole = kLimit;  // beyond either end: saturates
  if (x.Exponent < -64) {
    whole = 0;  // below one half
  } else if (x.Exponent < 0) {
    const int shift = -x.Exponent;
    const std::uint64_t rest = shift == 64 ? x.Significand : x.Significand & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    whole = shift == 64 ? 0 : x.Significand >> shift;
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  }
  if (x.Negative) return whole >= kLimit ? INT32_MIN : -static_cast<std::int32_t>(whole);
  return whole >= kLimit ? INT32_MAX : static_cast<std::int32_t>(whole);
}
