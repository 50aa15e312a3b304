// The snapshot: one earlier state of the picture, kept for Undo and read
// while a selection moves.
#pragma once

#include <memory>

#include "raster/bitmap.h"
#include "raster/picture.h"

// Made empty when the main window is created, freed when it is destroyed.
extern std::unique_ptr<TBitmap> UndoBitmap;

// Take a snapshot: the snapshot becomes a copy of the picture's bitmap.
// Throws EConvertError "Cannot assign a TPicture to a TBitmap" when the
// picture holds an icon or a metafile; the snapshot then stays as it was.
void TakeSnapshot(TBitmap& snapshot, const TPicture& picture);

// Restore the snapshot: the picture gets a new bitmap that is a copy of it,
// whose surface starts fresh. Never fails for want of a bitmap.
void RestoreSnapshot(TPicture& picture, const TBitmap& snapshot);
