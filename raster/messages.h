// The editor's failure texts, each written here once, for every layer that
// reports a failure with one of them.
#pragma once

#include <QString>
#include <cstdint>

namespace message {

// A file or stream that ends before its content does.
inline QString StreamReadError() { return QStringLiteral("Stream read error"); }
// Content that no file of the kind has.
inline QString BitmapNotValid() { return QStringLiteral("Bitmap image is not valid"); }
inline QString IconNotValid() { return QStringLiteral("Icon image is not valid"); }
inline QString MetafileNotValid() { return QStringLiteral("Metafile is not valid"); }
// A picture larger than a bitmap may be.
inline QString PictureTooLarge(std::int64_t width, std::int64_t height) {
  return QStringLiteral("Not enough memory for a picture of %1 x %2 pixels").arg(width).arg(height);
}
inline QString NegativePictureSize() { return QStringLiteral("A picture cannot have a negative size"); }
// A file too large to hold in memory while it is read.
inline QString FileTooLargeToRead() { return QStringLiteral("Not enough memory to read the picture file"); }

// A number field's text that is no number.
inline QString NotAnInteger(const QString& text) { return QStringLiteral("'%1' is not a valid integer value").arg(text); }

}  // namespace message
