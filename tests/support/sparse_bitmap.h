// A bitmap file larger than the dialogs read whole while browsing, for the
// tests of the preview.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

// A 24-bit bitmap file of 4736 x 4736 black pixels, 64.2 MiB, written
// sparse: only its headers take room on the disk.
inline bool WriteLargeBitmap(const QString& path) {
  constexpr std::int32_t side = 4736;
  constexpr std::uint32_t rows = side * 3 * side;
  QByteArray header(54, '\0');
  const auto put = [&header](int at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) header[at + i] = static_cast<char>(value >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  put(2, 54 + rows, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, side, 4);
  put(22, side, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, rows, 4);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(header) == header.size() && file.resize(54 + rows);
}
