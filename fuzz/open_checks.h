// The check behind the fuzz targets of Open's header-first reading, one
// target per picture kind, also run by the tests on every input a fuzzer
// ever stopped on.
#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <string>

// Reading only the bytes that the format of extension asks for, from the
// fewest first bytes it is given, gives the same picture or the same failure
// as reading all of them. Returns what differs, or nothing.
std::string CheckReadsWhatItNeeds(const QString& extension, std::span<const std::uint8_t> bytes);
