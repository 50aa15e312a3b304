/*
 * Supplies picture readers with bytes on demand. A reader holds a file's beginning, works out from
 * it how much it needs, tests that against the read cap and fetches the rest by offset. A source
 * that ends early shows as a short count, not an exception.
 */
#include "formats/byte_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/read_failure.h"
#include "raster/bitmap.h"
#include "raster/exceptions.h"
#include "raster/messages.h"

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces) const {
  std::size_t got = 0;
  for (const std::span<std::uint8_t> piece : pieces) {
    // Tested before the subtraction, which would wrap for an offset past the end.
    if (offset >= bytes_.size()) break;
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), bytes_.size() - offset));
    std::memcpy(piece.data(), bytes_.data() + offset, length);
    got += length;
    offset += length;
    if (length < piece.size()) break;
  }
  return got;
}

std::uint64_t MaxPictureFileBytes() { return 2 * kMaxBitmapBytes + (std::uint64_t{1} << 20); }

void CheckWithinReadCap(std::uint64_t used) {
  if (used > MaxPictureFileBytes()) {
    throw ReasonedFailure<EOutOfMemory>(message::FileBeyondReadCap(static_cast<std::int64_t>(MaxPictureFileBytes())),
                                        ReadReason::FileBeyondReadCap);
  }
}

HeldBytes::HeldBytes(const ByteSource& source, std::uint64_t count) : source_(source), size_(source.Size()) {
  Hold(count);
}

void HeldBytes::Hold(std::uint64_t count) {
  const std::uint64_t wanted = std::min(count, size_);
  const std::size_t had = bytes_.size();
  if (wanted <= had) return;
  try {
    // Growing can move the bytes, so a span taken from Span before this call must be taken again.
    bytes_.resize(static_cast<std::size_t>(wanted));
  } catch (const std::bad_alloc&) {
    throw ReasonedFailure<EOutOfMemory>(message::FileTooLargeToRead(), ReadReason::FileNoMemory);
  }
  // Only the new part is read: going from 4096 to 10000 bytes asks for 5904 at offset 4096.
  const std::size_t got = source_.ReadAt(had, std::span(bytes_).subspan(had));
  bytes_.resize(had + got);
  // A file that shrank since it was looked at is judged by what it has.
  if (bytes_.size() < wanted) size_ = bytes_.size();
}
