// The costliest metafiles that can be built, played into an image area of
// the start size, of a small preview and of a large window: each must play
// within the play budget, about a second on one core, however many records
// it holds.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "formats/metafile/painter_output.h"
#include "formats/metafile/player.h"
#include "formats/metafile/reader.h"
#include "tests/support/costly_copies.h"
#include "tests/support/costly_documents.h"
#include "tests/support/costly_metafiles.h"
#include "tests/support/costly_paths.h"
#include "tests/support/costly_texts.h"

namespace {

struct CostlyFile {
  const char* Name;
  std::function<QByteArray()> Make;
};

// What the output draws: the pixels, pens, letters and pictures.
std::vector<CostlyFile> DrawingFiles() {
  return {
      // As many ellipses as the record cap allows, each with a pen as wide as the cap on pens.
      {"wide-pen-ellipses", [] { return WidePenEllipses(2000000, 16384); }},
      {"ellipses-pen-200", [] { return WidePenEllipses(2000000, 200); }},
      // Text records of 64 letters of 2048 pixels, each placed by a spacing array.
      {"large-texts", [] { return LargeTexts(500000, 64, 2048); }},
      {"texts", [] { return LargeTexts(1000000, 16, 40); }},
      // 24-bit pictures of 2048 x 2048 pixels stretched over the frame, as
      // many as the cap on what the records hold once read allows; and of 2 x
      // 2 pixels, 200,000 of them.
      {"stretched-bitmaps", [] { return StretchedBitmaps(30, 2048, 2048); }},
      {"stretched-small-bitmaps", [] { return StretchedBitmaps(200000, 2, 2); }},
      // Polygons of 4,000 and of 400 corners zigzagging across the whole frame.
      {"zigzag-polygons", [] { return ZigzagPolygons(1000, 4000); }},
      {"small-zigzag-polygons", [] { return ZigzagPolygons(10000, 400); }},
  };
}

// The player's own work on paths: saved states, building, widening, clipping.
std::vector<CostlyFile> PathFiles() {
  using namespace costly_paths;
  return {
      // An open path of a million points (and of 100,000) kept by 1,100 saved states, each with a line more.
      {"saved-long-path", [] { return SavedStatesOfLongPath(1000000, 1100); }},
      {"saved-path-100k", [] { return SavedStatesOfLongPath(100000, 1100); }},
      // A path of 200,000 lines added one record at a time.
      {"lines-into-path", [] { return LinesIntoPath(200000); }},
      // Zigzags of 4,000 and 10,000 points from side to side, and a circle of
      // 10,000 corners, widened with a 9-unit pen.
      {"widened-zigzag-4000", [] { return WidenedZigzag(4000, 9); }},
      {"widened-zigzag-10000", [] { return WidenedZigzag(10000, 9); }},
      {"widened-circle-10000", [] { return WidenedCircle(10000, 9); }},
      // Lines through 200 and 640 points at random, widened: they cross everywhere.
      {"widened-scribble-200", [] { return WidenedScribble(200, 9); }},
      {"widened-scribble-640", [] { return WidenedScribble(640, 9); }},
      // A clip path of 50,000 small triangles.
      {"triangles-clip-path", [] { return TrianglesClipPath(50000); }},
  };
}

// The player's own work on brushes and pens: shading, patterns, regions, dashes.
std::vector<CostlyFile> BrushFiles() {
  return {
      // Gradient triangles over half the frame each.
      {"gradient-triangles-1000", [] { return GradientTriangles(1000); }},
      {"gradient-triangles-10000", [] { return GradientTriangles(10000); }},
      // Pattern brushes far larger than the target, over tiny rectangles:
      // two-colour, palette indices in run-length bytes, a Windows device pattern.
      {"monochrome-pattern-4000", [] { return MonochromePatternRectangles(4000, 100); }},
      {"palette-pattern-rle-8000", [] { return PalettePatternRectangles(8000, 100); }},
      {"device-pattern-8000", [] { return DevicePatternRectangles(8000, 100); }},
      // A region of 4,000 pieces selected as the clip 100,000 times.
      {"region-selects", [] { return RegionSelects(4000, 100000); }},
      // A pen of 1,000,000 dashes over 1,000 short lines.
      {"dashes-1000000", [] { return ManyDashLines(1000000, 1000); }},
  };
}

// What the player copies or builds before it draws: palettes, gradient
// pieces, pictures, the points of a shape.
std::vector<CostlyFile> CopyFiles() {
  using namespace costly_copies;
  return {
      // A palette of 65,535 entries selected 2,000,000 times.
      {"palette-selects", [] { return PaletteSelects(65535, 2000000); }},
      // Gradient rectangles reaching past the coordinate limit: 20,000,000,
      // more than a document may hold, and 15,000,000, within it.
      {"gradient-rects-past-limit", [] { return GradientRectanglesPastTheLimit(20000000); }},
      {"gradient-rects-15m", [] { return GradientRectanglesPastTheLimit(15000000); }},
      // A picture of palette indices in a few bytes over the frame, as large
      // as the reader's limit on a document's memory admits: mirrored,
      // masked, with a colour left out.
      {"mirrored-picture-5700", [] { return LargePicture(5700, Copy::Mirrored); }},
      {"masked-picture-5700", [] { return LargePicture(5700, Copy::Masked); }},
      {"left-out-picture-5700", [] { return LargePicture(5700, Copy::LeftOut); }},
      // One polyline of 33,000,000 points, more than a document may hold, and
      // one of 12,000,000, within it.
      {"polyline-33m", [] { return LongPolyline(33000000); }},
      {"polyline-12m", [] { return LongPolyline(12000000); }},
      {"polyline-4m", [] { return LongPolyline(4000000); }},
      {"polyline-1m", [] { return LongPolyline(1000000); }},
  };
}

// What the readers make and keep: the Windows object table, the records'
// own places, the pictures and point lists they hold, and a path of many
// figures the player builds from them.
std::vector<CostlyFile> DocumentFiles() {
  using namespace costly_documents;
  return {
      // A full table of 65,535 objects, a slot freed and taken again 967,000 times.
      {"object-table-pairs", [] { return DeleteAndCreatePairs(65535, 967000); }},
      // Two PNG pictures of 5000 x 6000 pixels in a few kilobytes, then as
      // many saved states as records are kept.
      {"png-pictures-and-states", [] { return PngPicturesAndSavedStates(2, 5000, 6000, 1 << 21); }},
      // One PolyDraw of 16,777,216 points, past what a document may hold, and
      // one of 9,000,000 within it.
      {"long-polydraw", [] { return LongPolyDraw(1u << 24); }},
      {"polydraw-9m", [] { return LongPolyDraw(9000000); }},
      {"polydraw-4m", [] { return LongPolyDraw(4000000); }},
      // 1,900,000 ellipses in a path that is never ended.
      {"ellipses-in-open-path", [] { return EllipsesInAnOpenPath(1900000); }},
  };
}

// The player's own work on text: fonts made, letters placed, marks shaped.
std::vector<CostlyFile> TextFiles() {
  using namespace costly_texts;
  return {
      // 200,000 runs of one letter, each in a typeface no one has, or in
      // an installed one at a size, weight and slant of its own; and in new
      // typefaces carried past the coordinate limit by their spacing arrays.
      {"runs-in-new-faces", [] { return RunsInNewFaces(200000, 200000); }},
      {"runs-in-new-sizes", [] { return RunsInNewSizes(200000); }},
      {"new-faces-past-limit", [] { return RunsInNewFaces(200000, 200000, 1 << 30); }},
      // One PolyTextOut of 28 texts that share a string of 1,000,000 letters
      // and its spacing array, which carries each past the coordinate limit.
      {"shared-polytext", [] { return SharedPolyText(28, 1000000, 20); }},
      // One letter under 1,500,000 combining accents: as many letters as the
      // drawing of plain ones could pay for.
      {"combining-marks", [] { return CombiningMarks(1500000); }},
  };
}

const std::vector<CostlyFile>& Files() {
  static const std::vector<CostlyFile> files = [] {
    std::vector<CostlyFile> all;
    for (auto group : {DrawingFiles, PathFiles, BrushFiles, CopyFiles, DocumentFiles, TextFiles}) {
      for (CostlyFile& file : group()) all.push_back(std::move(file));
    }
    return all;
  }();
  return files;
}

// The process's resident memory and its peak, in megabytes; the peak is
// set back to what is resident now.
double ResidentMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024;
  }
  return 0;
}
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The document of a file, read from its bytes, and the peak memory the
// bytes and the reading took, as Open takes them. One is kept at a time:
// some hold hundreds of megabytes.
struct ReadFile {
  std::size_t Index = SIZE_MAX;
  std::unique_ptr<metafile::Document> Document;
  double PeakMegabytes = 0;
  double Seconds = 0;  // the reading alone
};

const ReadFile& Costly(std::size_t index) {
  static ReadFile kept;
  if (kept.Index != index) {
    kept = ReadFile();
    const QByteArray bytes = Files()[index].Make();
    // The bytes count as Open holds them, not as the writer built them.
    const double before = ResidentMegabytes("VmRSS:") - static_cast<double>(bytes.size()) / (1 << 20);
    ResetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    kept.Document = std::make_unique<metafile::Document>(metafile::ReadMetafile(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))));
    kept.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kept.PeakMegabytes = ResidentMegabytes("VmHWM:") - before;
    kept.Index = index;
  }
  return kept;
}

// One play of the file into an area of the given size, as a first show or
// a new size does: one core, the painter's own.
void BM_MetafileWorst(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
  const ReadFile& read = Costly(index);
  const metafile::Document& document = *read.Document;
  state.SetLabel(Files()[index].Name);
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  const double before = ResidentMegabytes("VmRSS:");
  ResetPeakMemory();
  double budgetUsed = 0;
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    metafile::PainterOutput output(painter);
    budgetUsed = metafile::Play(document, output, width, height).Units / metafile::kPlayBudget;
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  // The share of the budget the play paid: beside its time, how far the
  // budget's estimate of what was drawn is from what drawing it took.
  state.counters["budget"] = budgetUsed;
  // What the play took beyond the document and the image.
  state.counters["play_MB"] = ResidentMegabytes("VmHWM:") - before;
  // What the file's bytes and their reading took at their peak.
  state.counters["read_MB"] = read.PeakMegabytes;
  state.counters["read_s"] = read.Seconds;
  state.counters["records"] = static_cast<double>(document.Records.size());
  state.counters["workers"] = 1;
}
// Each file at the image area's start size, a small preview's and a large window's.
BENCHMARK(BM_MetafileWorst)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(Files().size()) - 1, 1), {722}, {527}})
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(Files().size()) - 1, 1), {156}, {114}})
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(Files().size()) - 1, 1), {1280}, {960}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
