// The numbers of a turn by any angle: the radians, their sine and cosine,
// and the rounded values that pick each pixel, all formed with a 64-bit
// significand and rounded halfway to even.
#pragma once

#include <cstdint>

// round(a x b + c x d): each product and the sum formed with a 64-bit
// significand, then the nearest integer, halfway to even, saturated to
// 32 bits.
std::int32_t RoundedSumOfProducts(std::int64_t a, double b, std::int64_t c, double d);
