// The Open, Save and Undo commands of the main window's menu.
#pragma once

#include <QImage>
#include <QList>
#include <QSize>

#include "files/file_path.h"
#include "raster/bitmap.h"
#include "widgets/dialogs.h"
#include "raster/picture.h"

// The file-type list both picture dialogs offer, "All" first.
QList<FileType> PictureDialogFileTypes();

// The picture in a file, fitted into box with its proportions kept, for the
// dialogs' preview; a null image for anything that is not a readable picture.
QImage PicturePreview(const QString& fileName, QSize box);

// Open: the chosen file is loaded into the picture, then a snapshot is taken
// (which fails for an icon or a metafile, after it is shown).
void OpenPicture(TOpenPictureDialog& dialog, TPicture& picture, TBitmap& snapshot);
// What Open does once a name is chosen: load, then take the snapshot.
void OpenPictureFile(const FilePath& fileName, TPicture& picture, TBitmap& snapshot);

// Save: a snapshot is taken once a name is confirmed, then written.
void SavePicture(TSavePictureDialog& dialog, const TPicture& picture, TBitmap& snapshot);

// Undo: the picture becomes a copy of the snapshot, with a fresh surface.
void UndoPicture(TPicture& picture, const TBitmap& snapshot);
