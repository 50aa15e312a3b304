// Playing a metafile into the image area, and the repaint of an area whose
// size did not change, which copies what was played and so must cost about
// what a bitmap's repaint costs (BM_PaintArea/722).
#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "formats/metafile.h"
#include "formats/metafile/painter_output.h"
#include "formats/metafile/player.h"
#include "formats/metafile/reader.h"
#include "formats/metafile/record_types.h"
#include "tests/support/bytes.h"
#include "widgets/image.h"

namespace {

std::span<const std::uint8_t> Span(const QByteArray& bytes) {
  return std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

// A drawing of many records: 2000 polygons, rectangles and texts over a
// 722 x 527 frame, for when the public files are absent.
QByteArray BuiltMetafile() {
  Bytes records;
  int count = 0;
  auto record = [&](std::uint32_t type, std::initializer_list<std::uint32_t> words) {
    append_u32(records, type);
    append_u32(records, static_cast<std::uint32_t>(8 + 4 * words.size()));
    for (const std::uint32_t w : words) append_u32(records, w);
    ++count;
  };
  for (std::uint32_t i = 0; i < 2000; ++i) {
    const std::uint32_t x = i * 37 % 700, y = i * 53 % 500;
    record(metafile::EMR_CREATEBRUSHINDIRECT, {1, 0, i * 2654435761u & 0xFFFFFF, 0});
    record(metafile::EMR_SELECTOBJECT, {1});
    record(metafile::EMR_POLYGON16, {0, 0, 0, 0, 3, x | (y << 16), (x + 20) | (y << 16), x | ((y + 25) << 16)});
    record(metafile::EMR_RECTANGLE, {x + 5, y + 5, x + 30, y + 18});
    record(metafile::EMR_DELETEOBJECT, {1});
  }
  Bytes b;
  for (const std::uint32_t v : {1u, 88u, 0u, 0u, 721u, 526u, 0u, 0u, 72200u, 52700u, 0x464D4520u, 0x10000u}) {
    append_u32(b, v);
  }
  append_u32(b, static_cast<std::uint32_t>(88 + records.size() + 20));
  append_u32(b, static_cast<std::uint32_t>(count + 2));
  append_u32(b, 4);  // handles
  for (const std::uint32_t v : {0u, 0u, 0u, 100u, 100u, 100u, 100u}) append_u32(b, v);
  b.insert(b.end(), records.begin(), records.end());
  for (const std::uint32_t v : {std::uint32_t{metafile::EMR_EOF}, 20u, 0u, 0u, 20u}) append_u32(b, v);
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// The largest enhanced metafile of the public files that draws with plain
// records (the largest of all holds only drawing extensions), else a built one.
QByteArray LargestMetafile(QString& name) {
  std::vector<QFileInfo> files;
  QDirIterator it(QStringLiteral(GRAFEDIT_CORPUS_DIR "/emf"), {QStringLiteral("*.emf")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    if (!info.filePath().contains(QStringLiteral("corrupted"))) files.push_back(info);
  }
  std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    return a.size() != b.size() ? a.size() > b.size() : a.filePath() < b.filePath();
  });
  for (const QFileInfo& info : files) {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    try {
      if (metafile::ReadMetafile(Span(bytes)).Records.size() > 100) {
        name = info.fileName();
        return bytes;
      }
    } catch (...) {
    }
  }
  name = QStringLiteral("built");
  return BuiltMetafile();
}

const QByteArray& Metafile(QString& name) {
  static QString found;
  static const QByteArray bytes = LargestMetafile(found);
  name = found;
  return bytes;
}

// The records played into a 722 x 527 image, as a first show or a new area size does.
void BM_MetafilePlay(benchmark::State& state) {
  QString name;
  const metafile::Document document = metafile::ReadMetafile(Span(Metafile(name)));
  state.SetLabel(name.toStdString());
  QImage image(722, 527, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    metafile::PainterOutput output(painter);
    metafile::Play(document, output, image.width(), image.height());
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["records"] = static_cast<double>(document.Records.size());
}
BENCHMARK(BM_MetafilePlay)->Unit(benchmark::kMillisecond);

// One full repaint of a 722 x 527 area showing that metafile, once played.
void BM_PaintAreaMetafile(benchmark::State& state) {
  QString name;
  TImage area;
  area.Stretch = true;
  area.SetBounds(0, 0, 722, 527);
  area.Picture().SetGraphic(TMetafile::Read(Span(Metafile(name))));
  state.SetLabel(name.toStdString());
  QImage screen(722, 527, QImage::Format_RGB32);
  area.render(&screen);  // the one play
  for (auto _ : state) {
    area.render(&screen);
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.SetItemsProcessed(state.iterations() * 722 * 527);
}
BENCHMARK(BM_PaintAreaMetafile)->Name("BM_PaintArea/metafile")->Unit(benchmark::kMicrosecond);

}  // namespace
