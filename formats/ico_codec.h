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

#include "formats/byte_source.h"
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
// bytes (an image that lies inside the file is judged by the part of it
// that bytes hold). Throws EReadError
// "Stream read error" when the file is too short for its header and
// directory, EInvalidGraphic "Icon image is not valid" when it is no icon
// file (a cursor, another system's icon, no images).
std::vector<IconEntry> ReadIconDirectory(std::span<const std::uint8_t> bytes,
                                         std::optional<std::uint64_t> fileSize = std::nullopt);

// The icon's own size: the image closest to the standard 32 x 32 (the sum
// of the two sides' distances), among equals the one with the most bits per
// pixel, among those the first in the directory.
std::size_t ChooseIconEntry(const std::vector<IconEntry>& entries);

// Reads the file, or its first bytes as far as decoding them reads (a
// file of fileSize bytes), and decodes its chosen image. Besides the failures of ReadIconDirectory:
// EInvalidGraphic "Icon image is not valid" when that image is broken or
// lies outside the file, EOutOfMemory for an image too large to hold.
std::unique_ptr<TIcon> ReadIco(std::span<const std::uint8_t> bytes,
                               std::optional<std::uint64_t> fileSize = std::nullopt);

// Where the rows of a device-independent image that lie past the file's
// first bytes are taken from: the file, or nowhere (a preview that reads
// only what a file's first bytes hold).
enum class IconRows { FromFile, NotRead };

// Reads an icon file from source: the same icon or failure as ReadIco given
// the whole file. The reader looks at the first bytes, and from the
// directory and the images' headers takes what else it needs: the rows of
// a device-independent image are read from the source band by band into
// the icon's picture, so that a large image is held once; other images are
// held whole. With IconRows::NotRead, nothing where those rows would be read.
std::unique_ptr<TIcon> ReadIcoFile(const ByteSource& source, IconRows rows = IconRows::FromFile);
