// The Windows icon file format: the directory of images and the one image
// the editor shows, stored as a device-independent bitmap with its AND mask
// or as PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "formats/bmp_rows.h"
#include "formats/icon.h"

// One image of the directory, with the size and depth that decide which
// image is shown: those of the image's own header where it has them, the
// directory's otherwise.
struct IconEntry {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  int BitsPerPixel = 0;
  bool Png = false;
  std::uint32_t Offset = 0;  // the image's bytes in the file
  std::uint32_t Size = 0;
  std::int32_t DirectoryWidth = 0;  // 1 to 256
  std::int32_t DirectoryHeight = 0;
};

// The directory, from bytes that are a file of fileSize bytes or its first
// bytes (as many as IcoFileBytesNeeded names: an image that lies inside
// the file is judged by the part of it that bytes hold). Throws EReadError
// "Stream read error" when the file is too short for its header and
// directory, EInvalidGraphic "Icon image is not valid" when it is no icon
// file (a cursor, another system's icon, no images).
std::vector<IconEntry> ReadIconDirectory(std::span<const std::uint8_t> bytes,
                                         std::optional<std::uint64_t> fileSize = std::nullopt);

// The icon's own size: the image closest to the standard 32 x 32 (the sum
// of the two sides' distances), among equals the one with the most bits per
// pixel, among those the first in the directory.
std::size_t ChooseIconEntry(const std::vector<IconEntry>& entries);

// How many bytes from the start of a file of fileSize bytes ReadIco needs,
// judged from its first bytes, and asked again with as many as it named
// until it names no more: the directory, then the start of each image
// (their headers take part in the choice), then of the image shown only
// what decoding it reads. Throws what ReadIconDirectory throws once the
// directory shows the file is no icon.
std::uint64_t IcoFileBytesNeeded(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// Reads the file, or its first bytes as IcoFileBytesNeeded names them, and
// decodes its chosen image. Besides the failures of ReadIconDirectory:
// EInvalidGraphic "Icon image is not valid" when that image is broken or
// lies outside the file, EOutOfMemory for an image too large to hold.
std::unique_ptr<TIcon> ReadIco(std::span<const std::uint8_t> bytes,
                               std::optional<std::uint64_t> fileSize = std::nullopt);

// As IcoFileBytesNeeded, but of a device-independent image shown only the
// part before its rows: what ReadIcoFrom wants held in memory.
std::uint64_t IcoHeldBytesNeeded(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// The same icon or failure as ReadIco given the first needed bytes of a file
// of fileSize bytes, where start holds at least what IcoHeldBytesNeeded
// names and rest gives the others: the rows of a device-independent image
// are read from the file band by band into the icon's picture, so that a
// large image is held once.
std::unique_ptr<TIcon> ReadIcoFrom(std::span<const std::uint8_t> start, std::uint64_t needed, std::uint64_t fileSize,
                                   const FileBytesAt& rest);
