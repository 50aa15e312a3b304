// Feeds arbitrary bytes to the bitmap reader: it must fail only with the
// editor's own exceptions, and what it reads must write and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "raster/bitmap.h"
#include "formats/bmp_codec.h"
#include "raster/exceptions.h"

// Run-length pictures are the only ones whose size the input does not
// bound; past this many pixel bytes a run would spend its time clearing
// memory (the size cap itself is tested in the unit tests).
constexpr std::size_t kMaxFuzzedPictureBytes = std::size_t{1} << 24;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap bitmap;
  try {
    if (size > 0) {
      const BmpHeader header = ReadBmpHeader(std::span(data, size));
      const std::size_t bytes = TBitmap::StrideFor(header.Width, header.BitsPerPixel) * header.Height;
      const bool runLength =
          header.Compression == BmpCompression::Rle8 || header.Compression == BmpCompression::Rle4;
      if (runLength && bytes > kMaxFuzzedPictureBytes) return 0;
    }
    ReadBmp(std::span(data, size), bitmap);
  } catch (const EInvalidGraphic&) {
    return 0;
  } catch (const EReadError&) {
    return 0;
  } catch (const EOutOfMemory&) {
    return 0;
  }
  // Touch every pixel, then check that the writer's file reads back alike;
  // only for pictures small enough to keep each run quick.
  if (std::int64_t{bitmap.Width()} * bitmap.Height() > (std::int64_t{1} << 18)) return 0;
  std::uint32_t sum = 0;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) sum += bitmap.GetPixel(x, y);
  }
  bitmap.Traits().UnchangedFile.reset();
  const QByteArray file = WriteBmp(bitmap);
  TBitmap again;
  ReadBmp(file, again);
  if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height()) std::abort();
  std::uint32_t againSum = 0;
  for (std::int32_t y = 0; y < again.Height(); ++y) {
    for (std::int32_t x = 0; x < again.Width(); ++x) againSum += again.GetPixel(x, y);
  }
  if (againSum != sum) std::abort();
  return 0;
}
