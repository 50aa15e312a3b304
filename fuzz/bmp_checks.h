// The check behind the bitmap fuzz target, also run by the tests on every
// input a fuzzer ever stopped on. Returns what went wrong, or nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Whether bytes are a run-length bitmap too large for a fuzz run: the only
// bitmap whose size the input does not bound, so that a run would spend
// its time clearing memory instead of reaching new code (the size cap has
// its own unit tests).
bool IsSlowRunLengthBitmap(std::span<const std::uint8_t> bytes);

// Reads bytes as a bitmap file. Bytes that are no bitmap must fail with one
// of the reader's own exceptions; a bitmap that reads must be written and
// read back to the same picture: size, depth, colour table, channel masks
// and every pixel's stored bits.
std::string CheckBmpRoundTrip(std::span<const std::uint8_t> bytes);
