// The kind decision between the two metafile formats, and the budget that
// bounds what a document being read may hold.
#include "formats/metafile/reader.h"

#include "formats/metafile/record_list.h"
#include "formats/metafile/record_types.h"

namespace metafile {
namespace {

constexpr std::uint32_t kEnhancedSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

}  // namespace

bool IsEnhancedMetafile(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= 100) return false;
  ByteReader r(bytes);
  const std::uint32_t type = r.U32();
  r.Seek(40);
  return type == EMR_HEADER && r.U32() == kEnhancedSignature;
}

bool HasPlaceableHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < detail::kPlaceableHeaderSize) return false;
  ByteReader r(bytes);
  if (r.U32() != kPlaceableKey) return false;
  // The checksum is the exclusive or of the ten words before it.
  ByteReader words(bytes);
  std::uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= words.U16();
  return sum == words.U16();
}

bool HasMetafileHeader(std::span<const std::uint8_t> start) {
  return IsEnhancedMetafile(start) || HasPlaceableHeader(start);
}

Document ReadMetafile(std::span<const std::uint8_t> bytes) {
  if (IsEnhancedMetafile(bytes)) return ReadEnhancedMetafile(bytes);
  return ReadWindowsMetafile(bytes);
}

namespace detail {

void Budget::Add(std::size_t records, std::size_t bytes) {
  records_ += records;
  bytes_ += bytes;
  if (records_ > kMaxRecords || bytes_ > kMaxDocumentBytes) throw ReadFailure{ReadReason::MetaBeyondBudget};
}

}  // namespace detail
}  // namespace metafile
