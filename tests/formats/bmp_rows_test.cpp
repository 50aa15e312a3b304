// Reading a bitmap file's rows straight from the file in bands gives the
// picture, or the failure, that reading all its bytes at once gives: for
// every public bitmap in bands of several sizes down to one row, and for
// files that end sooner than their headers said. Writing in bands gives
// the bytes of the whole file.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <optional>
#include <span>
#include <string>

#include "formats/bmp_codec.h"
#include "formats/bmp_rows.h"
#include "formats/read_failure.h"
#include "raster/exceptions.h"
#include "tests/support/bitmap_bytes.h"
#include "tests/support/bytes.h"

namespace {

std::span<const std::uint8_t> AsBytes(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// Everything a read sets: the failure's message and reason, or the picture's size,
// layout, file traits and every stored byte.
template <class Read>
std::string Outcome(Read read) {
  TBitmap bitmap;
  try {
    read(bitmap);
  } catch (const Exception& e) {
    const std::optional<ReadReason> reason = ReasonOf(e);
    return "failed: " + e.Message().toStdString() + " (" + (reason ? ReasonName(*reason) : "no reason") + ")";
  }
  const PixelLayout& layout = bitmap.Layout();
  const FileTraits& traits = bitmap.Traits();
  std::string outcome = std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) + " at " +
                        std::to_string(layout.BitsPerPixel) + ", masks " + std::to_string(layout.Masks.Red) + " " +
                        std::to_string(layout.Masks.Green) + " " + std::to_string(layout.Masks.Blue) + ", colours";
  for (const TColor colour : layout.Palette) outcome += " " + std::to_string(colour);
  outcome += ", spare";
  for (const TColor colour : traits.SpareColourTable) outcome += " " + std::to_string(colour);
  outcome += ", core " + std::to_string(traits.CoreHeader) + ", density " + std::to_string(traits.XPixelsPerMetre) +
             " " + std::to_string(traits.YPixelsPerMetre) + ", unchanged file " +
             std::to_string(traits.UnchangedFile ? traits.UnchangedFile->size() : 0) + ", rows ";
  const std::vector<std::uint8_t> bytes = StoredBytes(bitmap);
  outcome += std::to_string(
      qHash(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))));
  return outcome;
}

std::string WholeOutcome(const QByteArray& file) {
  return Outcome([&](TBitmap& b) { ReadBmp(AsBytes(file), b); });
}

// A file whose size is given as size, which holds only held by the time
// its reader reads it (it shrank meanwhile).
class ShrunkSource final : public ByteSource {
 public:
  ShrunkSource(std::uint64_t size, const QByteArray& held) : size_(size), held_(AsBytes(held)) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces) const override {
    return held_.ReadAt(offset, pieces);
  }

 private:
  std::uint64_t size_;
  MemorySource held_;
};

// Read as Open reads: the reader looks at startBytes first, and pulls the
// rest from a file of size bytes that holds held.
std::string BandedOutcome(std::size_t startBytes, std::uint64_t size, const QByteArray& held, std::int64_t bandRows) {
  return Outcome([&](TBitmap& b) { ReadBmpFile(ShrunkSource(size, held), b, bandRows, startBytes); });
}

constexpr std::int64_t kBandRows[] = {0, 1, 2, 7, 64};

TEST(BmpRows, EveryPublicBitmapReadsInBandsAsWhole) {
  const QString corpus = QStringLiteral(GRAFEDIT_CORPUS_DIR "/bmp");
  if (!QDir(corpus).exists()) GTEST_SKIP() << "no corpus at " GRAFEDIT_CORPUS_DIR;
  int compared = 0;
  QDirIterator files(corpus, {QStringLiteral("*.bmp")}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    const std::string whole = WholeOutcome(bytes);
    for (const std::int64_t rows : kBandRows) {
      EXPECT_EQ(BandedOutcome(2048, bytes.size(), bytes, rows), whole) << path.toStdString() << " in bands of " << rows;
    }
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

// A w x h picture of varied bytes in the given layout.
QByteArray PictureFile(std::int32_t w, std::int32_t h, const PixelLayout& layout) {
  TBitmap bitmap(w, h, layout);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::size_t i = 0; i < bitmap.Stride(); ++i) bitmap.Row(y)[i] = static_cast<std::uint8_t>(i * 13 + y * 7);
  }
  return WriteBmp(bitmap);
}

TEST(BmpRows, AFileEndingSoonerThanItsHeadersSayReadsAsWhatItHolds) {
  QByteArray bottomUp = PictureFile(5, 4, PixelLayout::Rgb24());  // rows of 15 bytes and 1 of padding
  QByteArray topDown = bottomUp;
  SetU32(topDown, 22, static_cast<std::uint32_t>(-4));
  // Two indices past a table of two entries, in the picture's last stored row.
  QByteArray shortTable = PictureFile(3, 3, PixelLayout::Indexed(8, {clBlack, clWhite}));
  shortTable[shortTable.size() - 4] = 7;
  // Bytes after the rows, which the file size field counts.
  QByteArray tail = bottomUp + QByteArray(10, 'x');
  SetU32(tail, 2, static_cast<std::uint32_t>(tail.size()));
  const struct {
    const char* name;
    QByteArray file;
  } files[] = {{"bottom-up", bottomUp}, {"top-down", topDown}, {"short table", shortTable}, {"tail", tail}};
  for (const auto& f : files) {
    const int size = static_cast<int>(f.file.size());
    const int pixels = static_cast<int>(ReadBmpHeader(AsBytes(f.file)).PixelOffset);
    // The whole file; less its last byte (a row's padding, or the tail's);
    // inside the last row; inside the first; right at the rows.
    for (const int held : {size, size - 1, size - 5, size - 12, pixels + 3, pixels}) {
      const QByteArray cut = f.file.first(held);
      for (const std::int64_t rows : kBandRows) {
        EXPECT_EQ(BandedOutcome(pixels, size, cut, rows), WholeOutcome(cut))
            << f.name << " holding " << held << " of " << size << " bytes, in bands of " << rows;
      }
    }
  }
}

TEST(BmpRows, WritingInBandsGivesTheWholeFile) {
  TBitmap indexed(13, 9, PixelLayout::Indexed(1, {clBlack, clWhite}));
  indexed.SetPixel(3, 4, clBlack);
  TBitmap core;
  ReadBmp(PictureFile(7, 5, PixelLayout::Rgb24()), core);
  core.Traits().CoreHeader = true;
  TBitmap runLength;  // an unchanged run-length file goes back as it was read
  QByteArray stream = PictureFile(2, 1, PixelLayout::Indexed(8, {clBlack, clWhite})).first(54 + 8);
  SetU32(stream, 30, 1);
  SetU32(stream, 34, 4);
  stream += QByteArray("\x02\x01\x00\x01", 4);  // two pixels of colour 1, the end
  ReadBmp(stream, runLength);
  ASSERT_TRUE(runLength.Traits().UnchangedFile);
  const struct {
    const char* name;
    const TBitmap& bitmap;
  } pictures[] = {{"1-bit", indexed}, {"core header", core}, {"run-length", runLength}, {"empty", TBitmap()}};
  for (const auto& p : pictures) {
    const QByteArray whole = WriteBmp(p.bitmap);
    // One byte a band still gives whole rows; then a few rows; then all.
    for (const std::size_t bandBytes : {std::size_t{1}, std::size_t{50}, kBmpWriteBandBytes}) {
      QByteArray pieces;
      int count = 0;
      WriteBmpInBands(
          p.bitmap,
          [&](std::span<const std::uint8_t> piece) {
            pieces.append(reinterpret_cast<const char*>(piece.data()), static_cast<qsizetype>(piece.size()));
            ++count;
          },
          bandBytes);
      EXPECT_EQ(pieces, whole) << p.name << " in bands of " << bandBytes << " bytes";
      if (bandBytes == 1 && !p.bitmap.Traits().UnchangedFile && !p.bitmap.Empty()) {
        EXPECT_EQ(count, 1 + p.bitmap.Height()) << p.name << ": the headers, then a row a band";
      }
    }
  }
}

}  // namespace
