// The bytes of a picture file as its reader pulls them: the open file, or
// bytes held in memory, read from any offset when the reader needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // How many bytes there are, as the file was when it was opened.
  virtual std::uint64_t Size() const = 0;

  // Reads the bytes from offset on into pieces, filling each in turn, and
  // gives how many it read: fewer than the pieces hold only where the bytes
  // end (a file may shrink while it is read). Threads may call it at once.
  // Throws EReadError "Stream read error" for a read the system fails.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces) const = 0;

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
    return ReadAt(offset, std::span(&into, 1));
  }
};

// Bytes held in memory, as if they were the whole file.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces) const override;
  using ByteSource::ReadAt;

 private:
  std::span<const std::uint8_t> bytes_;
};

// What a reader looks at first: judged from these, it asks for the rest.
constexpr std::size_t kPictureStartBytes = 4096;

// A valid bitmap file under the size cap cannot be much larger than twice
// the cap (a run-length stream of single-pixel runs), so no reader uses
// more of a file than this.
std::uint64_t MaxPictureFileBytes();

// Refuses a file of which a reader would use more than MaxPictureFileBytes:
// throws EOutOfMemory "The picture file is larger than the editor's limit
// of 2 GiB" (FileBeyondReadCap).
void CheckWithinReadCap(std::uint64_t used);

// The first bytes of a source, held in memory as far as a reader has asked
// for them. Where the source ends sooner than its size said, its size is
// taken to be where it ended.
class HeldBytes {
 public:
  // The first count bytes, or all the source has.
  explicit HeldBytes(const ByteSource& source, std::uint64_t count = kPictureStartBytes);

  // Holds the first count bytes, or all the source has. Throws EOutOfMemory
  // "Not enough memory to read the picture file" (FileNoMemory) and what
  // the source throws.
  void Hold(std::uint64_t count);

  std::span<const std::uint8_t> Span() const { return bytes_; }
  std::uint64_t Size() const { return size_; }
  const ByteSource& Source() const { return source_; }

 private:
  const ByteSource& source_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t size_;
};
