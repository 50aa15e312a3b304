// The costliest bitmap and icon files that can be built, read as Open reads
// them, on one core: each within about a second and a few hundred
// megabytes, whatever its headers claim.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "bench/resident_memory.h"
#include "bench/workers.h"
#include "files/file_path.h"
#include "files/picture_files.h"
#include "raster/exceptions.h"
#include "raster/pixel_memory_for_tests.h"
#include "tests/support/bytes.h"

namespace {

void Put16(QByteArray& b, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put32(QByteArray& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An information header of 40 bytes, then a grey colour table.
QByteArray InfoHeader(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression, int colours,
                      std::uint32_t sizeImage) {
  const Bytes header =
      BitmapInfoHeader(width, height, bits, compression, sizeImage, static_cast<std::uint32_t>(colours));
  QByteArray b(reinterpret_cast<const char*>(header.data()), static_cast<qsizetype>(header.size()));
  for (int i = 0; i < colours; ++i) Put32(b, static_cast<std::uint32_t>(i * 0x010101));
  return b;
}

// A run-length bitmap file of the claimed size whose stream writes no
// pixel: its end code alone, or after deltas that move up to the top row.
// Every pixel is index 0, and the file is some hundred bytes.
QByteArray RunLengthEmpty(int bits, std::int32_t width, std::int32_t height, int colours, bool toTheTop = false) {
  QByteArray stream;
  for (std::int32_t y = 0; toTheTop && y + 255 < height; y += 255) stream.append("\0\2\0\xFF", 4);
  stream.append("\0\1", 2);
  const QByteArray info =
      InfoHeader(width, height, bits, bits == 8 ? 1 : 2, colours, static_cast<std::uint32_t>(stream.size()));
  QByteArray file("BM");
  Put32(file, static_cast<std::uint32_t>(14 + info.size() + stream.size()));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(14 + info.size()));
  return file + info + stream;
}

// An icon of one image of side x side pixels at the depth, with its mask,
// every byte of it there.
QByteArray LargeIcon(std::int32_t side, int bits) {
  const int colours = bits <= 8 ? 1 << bits : 0;
  const QByteArray info = InfoHeader(side, 2 * side, bits, 0, colours, 0);
  const qsizetype stride = (side * bits + 31) / 32 * 4, maskStride = (side + 31) / 32 * 4;
  const qsizetype size = info.size() + stride * side + maskStride * side;
  QByteArray file("\0\0\1\0\1\0", 6);
  file.append("\0\0\0\0\1\0", 6);
  Put16(file, static_cast<std::uint32_t>(bits));
  Put32(file, static_cast<std::uint32_t>(size));
  Put32(file, 22);
  file += info;
  const qsizetype rows = file.size();
  file.resize(rows + stride * side + maskStride * side);
  for (qsizetype i = rows; i < rows + stride * side; ++i) file[i] = static_cast<char>(i * 7);
  std::memset(file.data() + rows + stride * side, 0, static_cast<std::size_t>(maskStride * side));
  return file;
}

struct CostlyPicture {
  const char* Name;
  const char* Extension;
  std::function<QByteArray()> Make;
};

const std::vector<CostlyPicture>& Pictures() {
  static const std::vector<CostlyPicture> pictures = {
      // At the size cap, with a full table and with one of two colours.
      {"rle4-65536x32767-end-only", "bmp", [] { return RunLengthEmpty(4, 65536, 32767, 16); }},
      {"rle8-65536x16383-end-only-2-colours", "bmp", [] { return RunLengthEmpty(8, 65536, 16383, 2); }},
      {"rle8-65536x16383-deltas-to-the-top-2-colours", "bmp", [] { return RunLengthEmpty(8, 65536, 16383, 2, true); }},
      {"icon-8192-32bit", "ico", [] { return LargeIcon(8192, 32); }},
      {"icon-8192-8bit", "ico", [] { return LargeIcon(8192, 8); }},
  };
  return pictures;
}

// The file of one picture, written once; one is kept at a time.
const FilePath& Written(std::size_t index) {
  static QTemporaryDir folder;
  static std::size_t kept = SIZE_MAX;
  static FilePath path;
  if (kept != index) {
    const QString name = folder.filePath(QStringLiteral("costly.") + QLatin1String(Pictures()[index].Extension));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(Pictures()[index].Make()) < 0) std::abort();
    file.close();
    path = FilePath(QFile::encodeName(name));
    kept = index;
  }
  return path;
}

// One Open of the file: its reading into a new graphic, with the peak
// resident memory it took and what the graphic holds after.
void BM_PictureFileWorst(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  const Workers workers(state, 1);
  state.SetLabel(Pictures()[index].Name);
  const FilePath& path = Written(index);
  double peak = 0, held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for_tests::ReleaseKeptStore();
    ResetPeakMegabytes();
    const double before = StatusMegabytes("VmRSS:");
    state.ResumeTiming();
    std::unique_ptr<TGraphic> graphic;
    try {
      graphic = LoadGraphicFromFile(path);
    } catch (const Exception&) {
      state.SkipWithError("the file did not open");
      return;
    }
    state.PauseTiming();
    peak = StatusMegabytes("VmHWM:") - before;
    for_tests::ReleaseKeptStore();  // what the reading kept for later is not the picture's
    held = StatusMegabytes("VmRSS:") - before;
    graphic.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peak;
  state.counters["held_MB"] = held;
}
BENCHMARK(BM_PictureFileWorst)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(Pictures().size()) - 1, 1), {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
