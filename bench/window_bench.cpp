// The cost of repainting the image area at several display scales: it
// grows with the part shown, not with the picture's size or the scale. And the whole Open of a large
// picture, which should cost little more than reading its file.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "bench/bench_pictures.h"
#include "bench/workers.h"
#include "files/commands.h"
#include "files/picture_files.h"
#include "raster/bitmap.h"
#include "raster/pixel_memory_for_tests.h"
#include "widgets/image.h"

namespace {

// The repaint of the 722 x 527 part of the image area that a scroll box
// shows, at a display scale: 10 % of an 8192 x 8192 picture, 100 % and
// 800 % of a 722 x 527 one. Arguments: the scale in percent, workers.
void BM_PaintArea(benchmark::State& state) {
  const Workers workers(state, 1);
  const auto percent = static_cast<std::int32_t>(state.range(0));
  const std::int32_t width = percent < 100 ? 8192 : 722, height = percent < 100 ? 8192 : 527;
  TImage area;
  area.Stretch = true;
  area.SetBounds(0, 0, width * percent / 100, height * percent / 100);
  auto picture = std::make_unique<TBitmap>(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; x += 7) picture->SetPixel(x, y, RGB(x, y, x + y));
  }
  area.Picture().SetGraphic(std::move(picture));
  QImage screen(722, 527, QImage::Format_RGB32);
  const QRegion shown(0, 0, 722, 527);
  for (auto _ : state) {
    area.render(&screen, QPoint(), shown);
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.SetItemsProcessed(state.iterations() * 722 * 527);
}
BENCHMARK(BM_PaintArea)
    ->Apply([](benchmark::internal::Benchmark* b) {
      ForEachWorkerCount(b, {{10}, {100}, {800}});
    })
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The 24-bit file of BM_BmpRead24 at the same side, written to a folder
// that lasts as long as the object.
class LargePictureFile {
 public:
  explicit LargePictureFile(std::int32_t side)
      : path_(folder_.filePath(QStringLiteral("large.bmp"))), bytes_(PictureFile(side, PixelLayout::Rgb24())) {
    QFile file(path_);
    written_ = file.open(QIODevice::WriteOnly) && file.write(bytes_) == bytes_.size();
  }
  bool Written() const { return written_; }
  const QString& Path() const { return path_; }
  qint64 Size() const { return bytes_.size(); }

 private:
  QTemporaryDir folder_;
  QString path_;
  QByteArray bytes_;
  bool written_ = false;
};

// The yardstick: reading the file once, from the disk cache into a bitmap.
void BM_LoadPictureFile(benchmark::State& state) {
  const Workers workers(state, 1);
  const LargePictureFile file(static_cast<std::int32_t>(state.range(0)));
  if (!file.Written()) return state.SkipWithError("cannot write the picture file");
  for (auto _ : state) {
    const std::unique_ptr<TGraphic> graphic = LoadGraphicFromFile(FilePath::FromText(file.Path()));
    benchmark::DoNotOptimize(graphic.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.Size());
}
// Arguments: side, workers.
BENCHMARK(BM_LoadPictureFile)
    ->Apply([](benchmark::internal::Benchmark* b) {
      ForEachWorkerCount(b, {{4000}, {8192}});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Open without the dialog: the file is loaded into the picture of the image
// area, the snapshot is taken and the area is painted for the first time.
void BM_OpenPicture(benchmark::State& state) {
  const Workers workers(state, 1);
  const LargePictureFile file(static_cast<std::int32_t>(state.range(0)));
  if (!file.Written()) return state.SkipWithError("cannot write the picture file");
  TImage area;
  area.Stretch = true;
  area.SetBounds(0, 0, 722, 527);
  TBitmap snapshot;
  QImage screen(722, 527, QImage::Format_RGB32);
  for (auto _ : state) {
    OpenPictureFile(FilePath::FromText(file.Path()), area.Picture(), snapshot);
    area.render(&screen);
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.Size());
}
// Arguments: side, workers.
BENCHMARK(BM_OpenPicture)
    ->Apply([](benchmark::internal::Benchmark* b) {
      ForEachWorkerCount(b, {{4000}, {8192}});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The dialog's preview of a large bitmap file into its 156 x 156 area, as
// the dialog makes it (only the rows it shows are read from a file over
// kLargestPreviewReadWhole, 64 MiB), and with the whole file read as a
// smaller one is. The whole read keeps its picture for an Open; the file's
// time is changed between turns so that each turn reads it again.
// Arguments: side, whole.
void BM_PreviewPictureFile(benchmark::State& state) {
  const LargePictureFile file(static_cast<std::int32_t>(state.range(0)));
  if (!file.Written()) return state.SkipWithError("cannot write the picture file");
  const bool whole = state.range(1) != 0;
  const FilePath path = FilePath::FromText(file.Path());
  const std::uint64_t largestReadWhole = whole ? std::uint64_t{1} << 40 : kLargestPreviewReadWhole;
  for (auto _ : state) {
    state.PauseTiming();
    ::utimensat(AT_FDCWD, path.Native(), nullptr, 0);  // now: not the picture kept
    state.ResumeTiming();
    const FilePreview preview = PicturePreview(path, QSize(156, 156), largestReadWhole);
    if (preview.Picture.isNull()) return state.SkipWithError("no preview");
    benchmark::DoNotOptimize(preview.Picture.constBits());
  }
}
BENCHMARK(BM_PreviewPictureFile)->ArgsProduct({{8192}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The memory Open and Save hold: the process's resident size grown by one
// Open, at its peak while the file is read and once it is done, less the
// size before, in MiB and in copies of the picture's pixel bytes (the
// picture and its snapshot hold the same pixels). The peak is the system's
// high-water mark, lowered to the resident size just before.
std::int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string wanted = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(wanted, 0) == 0) return std::stoll(line.substr(wanted.size())) * 1024;  // in kB
  }
  return -1;
}

bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// Runs action once and gives the resident growth at its peak and after it.
struct ResidentGrowth {
  std::int64_t Peak = 0;
  std::int64_t After = 0;
};
// The store kept from an earlier picture of the same size (the file's own,
// made to write it) is given back first: it would count as resident before
// the action and hold the picture read.
template <class Action>
ResidentGrowth MeasureResident(benchmark::State& state, Action action) {
  for_tests::ReleaseKeptStore();
  ResidentGrowth growth;
  if (!ResetPeakResident()) {
    state.SkipWithError("the system does not let the peak resident size be reset");
    return growth;
  }
  const std::int64_t before = StatusBytes("VmRSS");
  action();
  growth.Peak = StatusBytes("VmHWM") - before;
  growth.After = StatusBytes("VmRSS") - before;
  return growth;
}

// held: whether the picture was there before (Save) or made by the action (Open).
void ReportResident(benchmark::State& state, const ResidentGrowth& growth, std::int32_t side, bool held) {
  const double pixelBytes = static_cast<double>(TBitmap::StrideFor(side, 24)) * side;
  state.counters["picture_MiB"] = pixelBytes / (1 << 20);
  state.counters["peak_MiB"] = static_cast<double>(growth.Peak) / (1 << 20);
  state.counters["resident_MiB"] = static_cast<double>(growth.After) / (1 << 20);
  state.counters["peak_beyond_picture_MiB"] = (static_cast<double>(growth.Peak) - (held ? 0 : pixelBytes)) / (1 << 20);
  state.counters["picture_copies"] = static_cast<double>(growth.After) / pixelBytes;
}

// Arguments: side.
void BM_OpenPictureResident(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const LargePictureFile file(side);
  if (!file.Written()) return state.SkipWithError("cannot write the picture file");
  TImage area;
  area.SetBounds(0, 0, 722, 527);
  TBitmap snapshot;
  ResidentGrowth growth;
  for (auto _ : state) {
    growth =
        MeasureResident(state, [&] { OpenPictureFile(FilePath::FromText(file.Path()), area.Picture(), snapshot); });
  }
  ReportResident(state, growth, side, false);
}
BENCHMARK(BM_OpenPictureResident)->Arg(4000)->Arg(8192)->Iterations(1)->Unit(benchmark::kMillisecond);

// Save of an opened picture to a new file, as the Save command writes it.
void BM_SavePictureResident(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const LargePictureFile file(side);
  if (!file.Written()) return state.SkipWithError("cannot write the picture file");
  const QTemporaryDir folder;
  const std::unique_ptr<TGraphic> graphic = LoadGraphicFromFile(FilePath::FromText(file.Path()));
  const auto& bitmap = dynamic_cast<const TBitmap&>(*graphic);
  ResidentGrowth growth;
  for (auto _ : state) {
    growth = MeasureResident(
        state, [&] { SaveBitmapToFile(bitmap, FilePath::FromText(folder.filePath(QStringLiteral("saved.bmp")))); });
  }
  ReportResident(state, growth, side, true);
}
BENCHMARK(BM_SavePictureResident)->Arg(4000)->Arg(8192)->Iterations(1)->Unit(benchmark::kMillisecond);

// Save over an existing file, each way Save may take: replaced by a new file
// (way 0), the same with an extended attribute copied onto the new file and
// checked (1), and written in place with a synced backup of the old content
// beside it, for a file with a second name (2). Arguments: side, way.
void BM_SaveOverFile(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const auto way = state.range(1);
  const LargePictureFile file(side);
  if (!file.Written()) return state.SkipWithError("cannot write the picture file");
  const std::unique_ptr<TGraphic> graphic = LoadGraphicFromFile(FilePath::FromText(file.Path()));
  const auto& bitmap = dynamic_cast<const TBitmap&>(*graphic);
  const QTemporaryDir folder;
  const QByteArray saved = QFile::encodeName(folder.filePath(QStringLiteral("saved.bmp")));
  SaveBitmapToFile(bitmap, FilePath(saved));
  constexpr char kOrigin[] = "https://example.org/saved.bmp";
  if (way == 1 && ::setxattr(saved.constData(), "user.xdg.origin.url", kOrigin, sizeof kOrigin - 1, 0) != 0) {
    return state.SkipWithError("no user attributes here");
  }
  if (way == 2 && ::link(saved.constData(), (saved + ".other").constData()) != 0) {
    return state.SkipWithError("no second name here");
  }
  for (auto _ : state) SaveBitmapToFile(bitmap, FilePath(saved));
  state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_SaveOverFile)->ArgsProduct({{4000}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
