// The Open, Save and Undo commands of the main window's menu.
#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <cstdint>

#include "files/file_path.h"
#include "raster/bitmap.h"
#include "widgets/dialogs.h"
#include "raster/picture.h"

// The file-type list both picture dialogs offer, "All" first.
QList<FileType> PictureDialogFileTypes();

// The picture in a file, fitted into box with its proportions kept, for the
// dialogs' preview, or a short line saying why there is none (nothing for a
// folder). A file of up to largestReadWhole bytes is read whole, and kept for
// an Open of it; of a larger one only a bitmap's rows that the preview shows
// are read, while anything else is too large to read while moving through
// the list.
constexpr std::uint64_t kLargestPreviewReadWhole = std::uint64_t{64} << 20;
FilePreview PicturePreview(const FilePath& fileName, QSize box,
                           std::uint64_t largestReadWhole = kLargestPreviewReadWhole);

// Open: the chosen file is loaded into the picture, then a snapshot is taken
// (which fails for an icon or a metafile, after it is shown).
void OpenPicture(TOpenPictureDialog& dialog, TPicture& picture, TBitmap& snapshot);
// What Open does once a name is chosen: load, then take the snapshot.
void OpenPictureFile(const FilePath& fileName, TPicture& picture, TBitmap& snapshot);

// Save: a snapshot is taken once a name is confirmed, then written.
void SavePicture(TSavePictureDialog& dialog, const TPicture& picture, TBitmap& snapshot);

// Undo: the picture becomes a copy of the snapshot, with a fresh surface.
void UndoPicture(TPicture& picture, const TBitmap& snapshot);
