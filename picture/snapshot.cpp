/*
 * Saves a picture's bitmap for undo and puts it back; saving shares pixel blocks through Assign,
 * so bytes are copied only once either side writes.
 */
#include "picture/snapshot.h"

#include "raster/exceptions.h"

std::unique_ptr<TBitmap> UndoBitmap;

void TakeSnapshot(TBitmap& snapshot, const TPicture& picture) {
  const TBitmap* bitmap = picture.BitmapOrNull();
  if (!bitmap) {
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(QStringLiteral("TPicture"), QStringLiteral("TBitmap")));
  }
  snapshot.Assign(*bitmap);
}

void RestoreSnapshot(TPicture& picture, const TBitmap& snapshot) { picture.Assign(snapshot); }
