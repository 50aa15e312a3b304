// Numbers with a 64-bit significand, the precision of the 80-bit extended
// format, in integer arithmetic: every product and sum rounded to nearest,
// halfway to even, the same on every processor.
#pragma once

#include <cstdint>

struct Extended {
  bool Negative = false;
  std::uint64_t Significand = 0;  // its top bit set, or 0 for zero
  std::int32_t Exponent = 0;      // the value is Significand x 2^Exponent

  bool operator==(const Extended&) const = default;
};

// a x b rounded to a 64-bit significand; b finite.
Extended ExtendedProduct(std::int64_t a, double b);
// a + b rounded to a 64-bit significand.
Extended ExtendedSum(const Extended& a, const Extended& b);
// The nearest integer, halfway to even, saturated to 32 bits.
std::int32_t RoundToInt32(const Extended& x);
