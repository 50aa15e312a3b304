// Loading picture files by their extension and saving the picture as a
// Windows bitmap file: the file work of the Open and Save commands.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "files/file_path.h"
#include "formats/byte_source.h"
#include "raster/bitmap.h"
#include "raster/graphic.h"
#include "raster/picture.h"

// One registered picture format: the files of one extension and the reader
// that makes a graphic of them, pulling from the file what it needs.
struct PictureFileFormat {
  QString Extension;    // lower case, without the dot
  QString Description;  // "Bitmaps"
  std::function<std::unique_ptr<TGraphic>(const ByteSource& file)> Read;
};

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

// A picture file opened for its format's reader, which reads from it what
// it needs; the file stays open while this lasts.
struct PictureSource {
  const PictureFileFormat* Format = nullptr;
  std::shared_ptr<const ByteSource> File;
  std::unique_ptr<TGraphic> Read() const { return Format->Read(*File); }
};

// Finds the format by the file's extension and opens the file. Only regular
// files are opened; anything else (a folder, a named pipe, a socket, a
// device) is refused without waiting on it. Throws EInvalidGraphic "Unknown
// picture file extension (.%s)" or EFOpenError "Cannot open file "%s". %s".
PictureSource OpenPictureSource(const FilePath& fileName);

// Reads the file by its extension into a new graphic. Throws what
// OpenPictureSource throws, or the format's own failure (EReadError "Stream
// read error" for a read the system fails among them).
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
