// What the file tests share: a temporary folder to make files in, a small
// bitmap file, and a check of a failure's type and message.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "formats/bmp_codec.h"
#include "raster/bitmap.h"
#include "raster/exceptions.h"

class PictureFilesTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return folder_.filePath(name); }
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QStringList Entries() const {
    return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  }

  QTemporaryDir folder_;
};

// A 3 x 2 picture in 4 bits with a table of three colours.
inline QByteArray SmallBitmapFile() {
  TBitmap bitmap(3, 2, PixelLayout::Indexed(4, {clBlack, RGB(255, 0, 0), clWhite}), clWhite);
  bitmap.SetPixel(1, 0, RGB(250, 0, 0));
  return WriteBmp(bitmap);
}

// Runs action, which must fail with an exception of type E and message.
template <typename E>
void ExpectFailure(const std::function<void()>& action, const QString& message) {
  try {
    action();
    ADD_FAILURE() << "no failure";
  } catch (const E& e) {
    EXPECT_EQ(e.Message().toStdString(), message.toStdString());
  }
}
