#include "files/commands.h"

#include "files/picture_files.h"
#include "picture/snapshot.h"

QList<TFileType> PictureDialogFileTypes() {
  QList<TFileType> types;
  for (const PictureFileType& type : PictureFileTypes()) {
    types.append(TFileType{type.Label(), type.Pattern.split(u';')});
  }
  return types;
}

void OpenPicture(TOpenPictureDialog& dialog, TPicture& picture, TBitmap& snapshot) {
  if (!dialog.Execute()) return;
  LoadPictureFromFile(picture, dialog.FileName);
  TakeSnapshot(snapshot, picture);
}

void SavePicture(TSavePictureDialog& dialog, const TPicture& picture, TBitmap& snapshot) {
  if (!dialog.Execute()) return;
  TakeSnapshot(snapshot, picture);
  SaveBitmapToFile(snapshot, dialog.FileName);
}

void UndoPicture(TPicture& picture, const TBitmap& snapshot) { RestoreSnapshot(picture, snapshot); }
