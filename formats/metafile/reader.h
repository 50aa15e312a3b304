// Reading enhanced and Windows metafiles into checked records: the kind
// decision and the limits of a document. Everything that can be wrong with
// a file is found when it is read, so playing never fails.
#pragma once

#include <cstdint>
#include <span>

#include "formats/metafile/records.h"

namespace metafile {

// The file's kind by its first bytes: an enhanced metafile when the file is
// longer than 100 bytes and starts with the enhanced header record; else a
// Windows metafile when it starts with the placeable header, its magic
// number and a matching checksum. Throws EInvalidGraphic "Metafile is not
// valid" for anything else. A record whose size cannot be walked past (below
// its own head, or past the end of the file) ends the list there: the
// records before it are kept and Document::EndsEarly is set. A record of a
// sound size whose fields are wrong (a count past its end, an object index
// past the table) is passed over and counted in Document::SkippedRecords.
Document ReadMetafile(std::span<const std::uint8_t> bytes);

// Whether the bytes begin a metafile of either kind, as ReadMetafile
// decides it: the first kMetafileStartBytes of a file, or all of a shorter
// one, are enough to tell.
constexpr std::size_t kMetafileStartBytes = 101;
bool HasMetafileHeader(std::span<const std::uint8_t> start);

// Each kind's reader; they throw EInvalidGraphic "Metafile is not valid"
// for bytes that do not start with their kind's header.
Document ReadEnhancedMetafile(std::span<const std::uint8_t> bytes);
Document ReadWindowsMetafile(std::span<const std::uint8_t> bytes);
bool IsEnhancedMetafile(std::span<const std::uint8_t> bytes);
// The placeable header: its key and the checksum of its words.
bool HasPlaceableHeader(std::span<const std::uint8_t> bytes);

// Limits that keep the work of a hostile file bounded: the records kept, and
// the memory reading takes: the file's bytes, the records' places and what
// they hold (points, texts, pictures), each counted before it is made.
constexpr std::size_t kMaxRecords = std::size_t{1} << 21;
constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 28;

}  // namespace metafile
