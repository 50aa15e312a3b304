/*
 * Moves bitmap state between a picture and a snapshot, in either direction.
 */
#include "picture/snapshot.h"

#include "raster/exceptions.h"
#include "raster/messages.h"

std::unique_ptr<TBitmap> UndoBitmap;

void TakeSnapshot(TBitmap& snapshot, const TPicture& picture) {
  const TBitmap* bitmap = picture.BitmapOrNull();
  if (!bitmap) {
    throw EConvertError(message::CannotAssign(QStringLiteral("TPicture"), QStringLiteral("TBitmap")));
  }
  // Shares pixel blocks, so it's cheap; later writes copy only touched blocks.
  snapshot.Assign(*bitmap);
}

void RestoreSnapshot(TPicture& picture, const TBitmap& snapshot) { picture.Assign(snapshot); }
