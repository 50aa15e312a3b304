// PNG pictures inside other files (an icon's image, a metafile record's
// picture), decoded with libpng. libpng's errors and warnings are caught by
// functions of ours and nothing is printed; the picture comes out in the
// image format and with the pixels Qt's own PNG reader gives.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Where decoding stopped.
enum class PngStop {
  None,     // decoded
  Header,   // libpng refused what comes before the pixels (or the signature)
  Refused,  // the header's size was refused by the caller's check
  Pixels,   // libpng refused the pixels or what follows them, or no memory
};

struct PngPicture {
  QImage Image;  // null unless Stop is None
  PngStop Stop = PngStop::None;
  std::string Message;  // libpng's own words for a failure, for developers
};

// Picture sizes libpng refuses in the header, per side, and the most bytes
// a decoded picture (in the format of its samples, before any conversion)
// may take: the limits under which these pictures have always been read.
constexpr std::uint32_t kPngMaxSide = 1'000'000;
constexpr std::int64_t kPngMaxDecodedBytes = std::int64_t{128} << 20;
// One ancillary chunk (a decompressed profile or text) and the number of
// such chunks libpng keeps.
constexpr std::size_t kPngMaxChunkBytes = 8'000'000;
constexpr std::uint32_t kPngMaxChunks = 1000;

// Decodes the PNG stream at the start of data. admit sees the header's width
// and height before any pixel memory is taken and returns false to refuse
// them (a size cap, a document's budget); it may also throw, which stops
// decoding cleanly. The picture is the format Qt's reader gives for the
// stream: Mono or Indexed8 with a colour table, Grayscale8, Grayscale16,
// RGB32, ARGB32, RGBX64 or RGBA64.
PngPicture DecodePng(std::span<const std::uint8_t> data,
                     const std::function<bool(std::int32_t width, std::int32_t height)>& admit);

// Whether data begins with PNG's signature.
bool HasPngSignature(std::span<const std::uint8_t> data);
