#include "fuzz/bmp_checks.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/bmp_codec.h"
#include "raster/bitmap.h"
#include "raster/exceptions.h"

namespace {

constexpr std::size_t kMaxRunLengthPictureBytes = std::size_t{1} << 16;

// Runs action and gives the reader's failure it ended with, labelled by its
// kind, or nothing. Any other exception escapes: it is a finding.
template <typename Action>
std::string FailureOf(Action&& action) {
  try {
    action();
  } catch (const EInvalidGraphic& e) {
    return std::string("not valid: ") + e.what();
  } catch (const EReadError& e) {
    return std::string("ends early: ") + e.what();
  } catch (const EOutOfMemory& e) {
    return std::string("too large: ") + e.what();
  }
  return {};
}

// A read's outcome: the picture, or the failure.
struct Outcome {
  std::unique_ptr<TBitmap> Bitmap;
  std::string Failure;
};

Outcome Read(std::span<const std::uint8_t> bytes) {
  Outcome outcome;
  auto bitmap = std::make_unique<TBitmap>();
  outcome.Failure = FailureOf([&] { ReadBmp(bytes, *bitmap); });
  if (outcome.Failure.empty()) outcome.Bitmap = std::move(bitmap);
  return outcome;
}

// The table the writer gives back: the same, except that the core header,
// which cannot say how many entries it has, always carries all 2^bits of
// them, the missing ones black.
std::vector<TColor> ExpectedTable(const TBitmap& bitmap) {
  std::vector<TColor> table = bitmap.Layout().Palette;
  if (bitmap.Traits().CoreHeader && bitmap.Layout().IsIndexed()) {
    table.resize(std::size_t{1} << bitmap.BitsPerPixel(), clBlack);
  }
  return table;
}

// The stored bits of each row up to the picture's width; the padding after
// them is no pixel.
std::string ComparePixels(const TBitmap& read, const TBitmap& again) {
  const std::size_t rowBits = static_cast<std::size_t>(read.Width()) * static_cast<std::size_t>(read.BitsPerPixel());
  const std::size_t fullBytes = rowBits / 8;
  const std::uint8_t restMask = static_cast<std::uint8_t>(0xFF00 >> (rowBits % 8));
  for (std::int32_t y = 0; y < read.Height(); ++y) {
    const std::uint8_t* a = read.Row(y);
    const std::uint8_t* b = again.Row(y);
    if (std::memcmp(a, b, fullBytes) != 0 || (rowBits % 8 != 0 && ((a[fullBytes] ^ b[fullBytes]) & restMask) != 0)) {
      return "pixels of row " + std::to_string(y) + " differ";
    }
  }
  return {};
}

}  // namespace

bool IsSlowRunLengthBitmap(std::span<const std::uint8_t> bytes) {
  BmpHeader header;
  if (bytes.empty() || !FailureOf([&] { header = ReadBmpHeader(bytes); }).empty()) return false;
  return header.IsRunLength() && static_cast<std::size_t>(header.Height) > kMaxRunLengthPictureBytes / header.Stride();
}

std::string CheckBmpRoundTrip(std::span<const std::uint8_t> bytes) {
  if (IsSlowRunLengthBitmap(bytes)) return {};
  Outcome read = Read(bytes);
  if (!read.Bitmap) return {};
  TBitmap& bitmap = *read.Bitmap;
  // The original bytes of a run-length file would come back as they are;
  // the writer's own layout is what needs checking.
  bitmap.Traits().UnchangedFile.reset();
  const QByteArray file = WriteBmp(bitmap);
  const Outcome again =
      Read(std::span(reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size())));
  if (!again.Bitmap) return "the written file does not read: " + again.Failure;
  const TBitmap& back = *again.Bitmap;
  if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height()) return "the size differs";
  if (back.BitsPerPixel() != bitmap.BitsPerPixel()) return "the depth differs";
  if (back.Layout().Palette != ExpectedTable(bitmap)) return "the colour table differs";
  const ChannelMasks& m = bitmap.Layout().Masks;
  const ChannelMasks& n = back.Layout().Masks;
  // An alpha mask is not kept: no pixel's colour depends on it.
  if (!bitmap.Layout().IsIndexed() && (m.Red != n.Red || m.Green != n.Green || m.Blue != n.Blue)) {
    return "the channel masks differ";
  }
  if (back.Traits().CoreHeader != bitmap.Traits().CoreHeader) return "the header kind differs";
  return ComparePixels(bitmap, back);
}
