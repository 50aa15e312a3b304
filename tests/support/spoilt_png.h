// Small PNG pictures for the readers' tests: a good one, and an icon whose
// one image is a PNG with a chunk after its header whose type breaks PNG's
// rules ("\0IEN"): libpng refuses it while it reads the image's header,
// and the icon does not open.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

// A 4 x 4 green PNG, as Qt writes it.
inline QByteArray SmallPng() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(0xFF00FF00u);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

inline QByteArray SpoiltPngIcon() {
  QByteArray png = SmallPng();
  png.insert(33, QByteArray("\0\0\0\0\0IEN\0\0\0\0", 12));     // after the signature and the header chunk
  QByteArray icon("\0\0\1\0\1\0", 6);                          // an icon directory of one entry:
  icon += QByteArray("\4\4\0\0\1\0\x20\0", 8);                 // 4 x 4, one plane, 32 bits,
  for (const qsizetype field : {png.size(), qsizetype(22)}) {  // the image's size and where it starts
    for (int i = 0; i < 4; ++i) icon += static_cast<char>((field >> (8 * i)) & 0xFF);
  }
  return icon + png;
}
