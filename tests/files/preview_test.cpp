// The dialogs' preview: a file read whole and one too large for that, of
// which only the rows shown are read, give the same picture; a file with no
// picture to show says why in a short line.
#include <gtest/gtest.h>

#include <QDir>
#include <cstring>

#include "files/commands.h"
#include "tests/files/files_fixture.h"

namespace {

// The file of a picture with a different colour in each pixel, in the
// layout given.
QByteArray Pattern(std::int32_t width, std::int32_t height, PixelLayout layout) {
  TBitmap bitmap(width, height, std::move(layout));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) bitmap.SetPixel(x, y, RGB(x * 7 % 256, y * 5 % 256, (x + y) % 256));
  }
  return WriteBmp(bitmap);
}

// The same file with its rows from the top: a negative height.
QByteArray TopDown(const QByteArray& file) {
  QByteArray turned = file;
  std::int32_t height = 0, offset = 0, width = 0;
  std::memcpy(&offset, file.constData() + 10, 4);
  std::memcpy(&width, file.constData() + 18, 4);
  std::memcpy(&height, file.constData() + 22, 4);
  const qsizetype stride = (file.size() - offset) / height;
  for (std::int32_t y = 0; y < height; ++y) {
    std::memcpy(turned.data() + offset + y * stride, file.constData() + offset + (height - 1 - y) * stride,
                static_cast<std::size_t>(stride));
  }
  const std::int32_t negative = -height;
  std::memcpy(turned.data() + 22, &negative, 4);
  return turned;
}

struct SampledCase {
  const char* label;
  std::function<QByteArray()> file;
};

class PreviewSampleTest : public PictureFilesTest, public ::testing::WithParamInterface<SampledCase> {};

TEST_P(PreviewSampleTest, RowsReadForThePreviewShowWhatTheWholeFileShows) {
  Write("picture.bmp", GetParam().file());
  const FilePath path = FilePath::FromText(Path("picture.bmp"));
  for (const QSize box : {QSize(156, 156), QSize(40, 90), QSize(500, 500)}) {
    SCOPED_TRACE(box.width());
    const FilePreview whole = PicturePreview(path, box);
    const FilePreview sampled = PicturePreview(path, box, 0);
    ASSERT_FALSE(whole.Picture.isNull()) << whole.Note.toStdString();
    EXPECT_TRUE(sampled.Note.isEmpty()) << sampled.Note.toStdString();
    EXPECT_EQ(sampled.Picture, whole.Picture);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewSampleTest,
    ::testing::Values(SampledCase{"Bits1",
                                  [] {
                                    return Pattern(301, 203, PixelLayout::Indexed(1, {clBlack, clWhite}));
                                  }},
                      SampledCase{"Bits4",
                                  [] {
                                    return Pattern(97, 411, PixelLayout::Indexed(4, {clBlack, RGB(255, 0, 0)}));
                                  }},
                      SampledCase{"Rgb565", [] { return Pattern(250, 250, PixelLayout::Rgb565()); }},
                      SampledCase{"Rgb24", [] { return Pattern(333, 211, PixelLayout::Rgb24()); }},
                      SampledCase{"Rgb24TopDown", [] { return TopDown(Pattern(333, 211, PixelLayout::Rgb24())); }},
                      SampledCase{"Device32", [] { return Pattern(200, 999, PixelLayout::Device()); }},
                      // Fewer rows than the preview has: each is shown, some more than once.
                      SampledCase{"FewRows", [] { return Pattern(500, 3, PixelLayout::Rgb24()); }},
                      // The file ends before the last row's padding.
                      SampledCase{"LastRowUnpadded", [] { return Pattern(33, 60, PixelLayout::Rgb24()).chopped(1); }}),
    [](const auto& info) { return std::string(info.param.label); });

// A run-length bitmap of 2 x 1100 pixels, each row two of entry 1: larger
// than what is read before the reader says how much it needs.
QByteArray RunLengthBitmap() {
  QByteArray file("BM\0\0\0\0\0\0\0\0\0\0\0\0", 14);
  QByteArray info(40, '\0');
  const auto put = [](QByteArray& bytes, int at, std::int32_t value, int size) {
    std::memcpy(bytes.data() + at, &value, static_cast<std::size_t>(size));
  };
  put(info, 0, 40, 4);
  put(info, 4, 2, 4);
  put(info, 8, 1100, 4);
  put(info, 12, 1, 2);
  put(info, 14, 8, 2);
  put(info, 16, 1, 4);  // run-length, 8 bits
  put(info, 32, 2, 4);  // two colours
  const QByteArray table("\0\0\0\0\xff\xff\xff\0", 8);
  const QByteArray runs = QByteArray("\x02\x01\x00\x00", 4).repeated(1100) + QByteArray("\x00\x01", 2);
  file += info + table + runs;
  put(file, 2, static_cast<std::int32_t>(file.size()), 4);
  put(file, 10, 14 + 40 + 8, 4);
  return file;
}

TEST_F(PictureFilesTest, AFileWithNoPreviewSaysWhyInTheArea) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("folder"));
  Write("broken.bmp", "BM this is no bitmap at all");
  Write("empty.bmp", "");
  Write("notes.txt", "some text");
  Write("runs.bmp", RunLengthBitmap());
  const struct {
    const char* name;
    std::uint64_t largestReadWhole;
    const char* note;  // "" with no picture: the area stays blank
    bool shown;
  } cases[] = {
      {"runs.bmp", kLargestPreviewReadWhole, "", true},
      // Only a whole read decodes the runs.
      {"runs.bmp", 0, "Файл слишком велик для просмотра", false},
      {"broken.bmp", kLargestPreviewReadWhole, "Картинка не читается", false},
      {"empty.bmp", kLargestPreviewReadWhole, "Пустая картинка", false},
      {"notes.txt", kLargestPreviewReadWhole, "Не файл картинки", false},
      {"missing.bmp", kLargestPreviewReadWhole, "Файл не открывается", false},
      {"folder", kLargestPreviewReadWhole, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.largestReadWhole));
    const FilePreview preview = PicturePreview(FilePath::FromText(Path(c.name)), QSize(156, 156), c.largestReadWhole);
    EXPECT_EQ(preview.Note.toStdString(), c.note);
    EXPECT_EQ(!preview.Picture.isNull(), c.shown);
  }
}

}  // namespace
