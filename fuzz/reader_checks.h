// The checks behind the icon and metafile fuzz targets, also run by the
// tests on every input a fuzzer ever stopped on. Each returns what went
// wrong, or nothing; an exception that is not one of the editor's escapes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The icon reader fails only with the editor's own exceptions, and what it
// reads draws as the image area draws it.
std::string CheckIconReadsAndDraws(std::span<const std::uint8_t> bytes);

// A metafile reader fails only with the metafile message, and what it reads
// plays into a small image. The header's magic numbers (and the Windows
// checksum) are set on the bytes first, so that a fuzzer explores the
// records rather than the few bytes that decide the kind. Playing needs the
// font database of an application object.
//
// It plays into a small image with only the first letters of each text
// drawn, for many runs a second; or, for the long runs, at the image
// area's start size with every letter, so that a file that plays slowly or
// takes much memory is found (by the fuzzer's time and memory limits).
struct MetafilePlay {
  int Width, Height;
  bool AllLetters;
};
constexpr MetafilePlay kQuickPlay{64, 48, false}, kAreaPlay{722, 527, true};
std::string CheckMetafileReadsAndPlays(std::span<const std::uint8_t> bytes, bool enhanced,
                                       MetafilePlay play = kQuickPlay);
