// The checks behind the bitmap fuzz targets, also run by the tests on every
// input a fuzzer ever stopped on. Each returns what went wrong, or nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Reads bytes as a bitmap file. Bytes that are no bitmap must fail with one
// of the reader's own exceptions; a bitmap that reads must be written and
// read back to the same picture: size, depth, colour table, channel masks
// and every pixel's stored bits.
std::string CheckBmpRoundTrip(std::span<const std::uint8_t> bytes);

// Reading only the bytes that BmpFileBytesNeeded asks for, judged from the
// fewest first bytes it accepts, gives the same picture or the same failure
// as reading all of them: the header-first reading of Open.
std::string CheckBmpReadsWhatItNeeds(std::span<const std::uint8_t> bytes);
