// Loading picture files by their extension and saving the picture as a
// Windows bitmap file: the file work of the Open and Save commands.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "files/file_path.h"
#include "formats/bmp_rows.h"
#include "raster/bitmap.h"
#include "raster/graphic.h"
#include "raster/picture.h"

// How many bytes from the start of a file of fileSize bytes a reader needs,
// judged from the file's first bytes (kPictureStartBytes of them or more,
// or the whole file when it is shorter); throws the reader's failure when
// those bytes already show that the file cannot be read. Asked again with
// as many bytes as it named, until it names no more than it was given.
using PictureBytesNeeded = std::function<std::uint64_t(std::span<const std::uint8_t> start, std::uint64_t fileSize)>;

// One registered picture format: the files of one extension and the reader
// that makes a graphic of them.
struct PictureFileFormat {
  QString Extension;    // lower case, without the dot
  QString Description;  // "Bitmaps"
  // Reads a file of fileSize bytes from its bytes, or from the first ones
  // when BytesNeeded names fewer.
  std::function<std::unique_ptr<TGraphic>(std::span<const std::uint8_t> bytes, std::uint64_t fileSize)> Read;
  PictureBytesNeeded BytesNeeded;  // none: the reader needs the whole file
  // Reads a file of fileSize bytes of which it needs needed bytes, given the
  // first ones and taking the rest from the file itself: the same graphic or
  // failure as Read given the needed bytes. None: Read is given them.
  std::function<std::unique_ptr<TGraphic>(std::span<const std::uint8_t> start, std::uint64_t needed,
                                          std::uint64_t fileSize, const FileBytesAt& rest)>
      ReadRest;
  // With ReadRest: how many first bytes it wants in memory, judged as
  // BytesNeeded judges. None: the first bytes read.
  PictureBytesNeeded HeldBytesNeeded;
};

// What is read of a file before its reader decides how much more it needs.
constexpr std::size_t kPictureStartBytes = 4096;

// bmp, ico, emf, wmf, in that order.
const std::vector<PictureFileFormat>& RegisteredPictureFormats();

// An entry of the file-type list of the Open and Save dialogs.
struct PictureFileType {
  QString Description;  // "All"
  QString Pattern;      // "*.bmp;*.ico;*.emf;*.wmf"
  QString Label() const { return Description + QStringLiteral(" (") + Pattern + QStringLiteral(")"); }
};

// "All" first, then one entry per registered format.
std::vector<PictureFileType> PictureFileTypes();

// The text after the last "." of the file's own name (not of its folders),
// as a message shows it; empty when the name has no dot.
QString PictureFileExtension(const FilePath& fileName);

// The part of a picture file that its format's reader needs: its bytes, or
// for a reader that takes most of them from the file itself, the first
// bytes and the open file.
struct PictureFileContent {
  const PictureFileFormat* Format = nullptr;
  QByteArray Bytes;
  std::uint64_t FileSize = 0;  // the whole file's, which Bytes may be the start of
  std::uint64_t Needed = 0;    // with Rest: how many bytes the reader needs
  FileBytesAt Rest;            // the file, when Bytes holds only its first bytes
  std::span<const std::uint8_t> Span() const {
    return std::span(reinterpret_cast<const std::uint8_t*>(Bytes.constData()), static_cast<std::size_t>(Bytes.size()));
  }
  std::unique_ptr<TGraphic> Read() const {
    return Rest ? Format->ReadRest(Span(), Needed, FileSize, Rest) : Format->Read(Span(), FileSize);
  }
};

// Finds the format by the file's extension and reads what its reader needs:
// the first bytes, then as much as they say, never more than the file holds
// or the size cap allows; a reader that reads the rest from the file itself
// gets the first bytes and the file, kept open while the content lasts. Only regular files are read; anything else (a
// folder, a named pipe, a socket, a device) is refused without waiting on
// it. Throws EInvalidGraphic "Unknown picture file extension (.%s)",
// EFOpenError "Cannot open file "%s". %s", EReadError, EOutOfMemory, or the
// failure the format's reader finds in the first bytes.
PictureFileContent ReadPictureFile(const FilePath& fileName);

// Reads the file by its extension into a new graphic. Throws what
// ReadPictureFile throws, or the format's own failure.
std::unique_ptr<TGraphic> LoadGraphicFromFile(const FilePath& fileName);

// Loads the file into the picture; the picture changes only when the whole
// load succeeds.
void LoadPictureFromFile(TPicture& picture, const FilePath& fileName);

// The name Save writes: the chosen one, with ".bmp" added unless it already
// ends in ".bmp" in any letter case.
FilePath BitmapFileName(const FilePath& chosenName);

// Writes the bitmap as a Windows bitmap file under BitmapFileName(chosenName)
// and returns that name, as ReplaceFileContents does: a failure leaves an
// existing file as it was, and a replaced file keeps its owner, group,
// mode, access list and extended attributes. Throws EFCreateError "Cannot
// create file "%s". %s" or EWriteError "Stream write error" (naming the
// backup that holds the old content where it could not be put back).
FilePath SaveBitmapToFile(const TBitmap& bitmap, const FilePath& chosenName);
