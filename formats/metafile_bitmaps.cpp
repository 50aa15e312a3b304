// The pictures of metafile bitmap records.
#include "formats/metafile_reader.h"

namespace metafile::detail {

std::shared_ptr<const QImage> ReadRecordBitmap(std::span<const std::uint8_t>, std::span<const std::uint8_t>, bool,
                                               Budget&) {
  return nullptr;
}

}  // namespace metafile::detail
