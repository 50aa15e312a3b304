// Loading picture files by their extension and saving the picture as a
// Windows bitmap file: the file work of the Open and Save commands.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "raster/bitmap.h"
#include "raster/graphic.h"
#include "raster/picture.h"

// One registered picture format: the files of one extension and the reader
// that makes a graphic of them.
struct PictureFileFormat {
  QString Extension;    // lower case, without the dot
  QString Description;  // "Bitmaps"
  std::function<std::unique_ptr<TGraphic>(std::span<const std::uint8_t>)> Read;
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

// The text after the last "." of the file's own name (not of its folders);
// empty when the name has no dot.
QString PictureFileExtension(const QString& fileName);

// Reads the file by its extension into a new graphic. Throws EInvalidGraphic
// "Unknown picture file extension (.%s)", EFOpenError "Cannot open file "%s".
// %s", EReadError, or the format's own failure.
std::unique_ptr<TGraphic> LoadGraphicFromFile(const QString& fileName);

// Loads the file into the picture; the picture changes only when the whole
// load succeeds.
void LoadPictureFromFile(TPicture& picture, const QString& fileName);

// The name Save writes: the chosen one, with ".bmp" added unless it already
// ends in ".bmp" in any letter case.
QString BitmapFileName(const QString& chosenName);

// Writes the bitmap as a Windows bitmap file under BitmapFileName(chosenName)
// and returns that name. The file is written beside the target and put in
// its place only when complete, so a failure leaves an existing file as it
// was. Throws EFCreateError "Cannot create file "%s". %s" or EWriteError
// "Stream write error".
QString SaveBitmapToFile(const TBitmap& bitmap, const QString& chosenName);
