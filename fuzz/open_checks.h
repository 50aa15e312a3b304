// The check behind the fuzz targets of Open's reading, which pulls from the
// file what its reader needs, one target per picture kind, also run by the
// tests on every input a fuzzer ever stopped on.
#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <string>

// The format of extension reading the bytes through a memory source, as
// Open reads a file, gives the same picture or the same failure as decoding
// all of them at once. Returns what differs, or nothing.
std::string CheckReadsWhatItNeeds(const QString& extension, std::span<const std::uint8_t> bytes);
