// Each text record of an enhanced metafile keeps the bounds its writer
// computed for what it drew. Over the public files, the letters the player
// draws for each record lie within those bounds, mapped onto the picture,
// but for the records listed in metafile_text_bounds.txt beside this file:
// those of writers whose bounds are not where they drew (logical units,
// unturned boxes of turned text) and those where the faces that stand in
// for the writer's differ too much. A change that moves letters out of
// their bounds, or into them, changes the list.
//
// To take the list anew after a change that is meant to draw text
// differently:
//   GRAFEDIT_WRITE_TEXT_BOUNDS=1 build/bin/test-formats --gtest_filter='MetafileTextBounds.*'
// and look at the diff.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <QTextStream>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "formats/metafile/painter_output.h"
#include "formats/metafile/reader.h"
#include "formats/metafile/record_types.h"
#include "raster/exceptions.h"
#include "tests/formats/metafile_recording.h"

namespace {

QString CorpusDir() { return QStringLiteral(GRAFEDIT_CORPUS_DIR); }
QString ListFile() { return QStringLiteral(GRAFEDIT_SOURCE_DIR "/tests/formats/metafile_text_bounds.txt"); }

constexpr int kWidth = 722, kHeight = 527;
// Pixels a letter may reach past its record's bounds: the faces that
// stand in for the writer's differ a little in their outlines.
constexpr int kTolerance = 3;

std::int32_t I32(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<qint32>(bytes.constData() + at); }

// A text of the file as written: its reference point (logical) and the
// bounds of the record it is in, in the reference device's pixels
// (inclusive); the short text record keeps no bounds.
struct WrittenText {
  QPointF Reference;
  std::optional<QRect> Bounds;
};

// The texts of the file in order: one for each ExtTextOut and short text,
// one for each string of a PolyTextOut.
std::vector<WrittenText> WrittenTexts(const QByteArray& bytes) {
  using namespace metafile;
  std::vector<WrittenText> texts;
  for (qsizetype at = 0; at + 8 <= bytes.size();) {
    const auto type = static_cast<std::uint32_t>(I32(bytes, at));
    const auto size = static_cast<std::uint32_t>(I32(bytes, at + 4));
    if (size < 8 || size > bytes.size() - at) break;
    auto point = [&](qsizetype offset) { return QPointF(I32(bytes, at + offset), I32(bytes, at + offset + 4)); };
    auto box = [&] {
      return QRect(QPoint(I32(bytes, at + 8), I32(bytes, at + 12)), QPoint(I32(bytes, at + 16), I32(bytes, at + 20)));
    };
    if ((type == EMR_EXTTEXTOUTW || type == EMR_EXTTEXTOUTA) && size >= 44) {
      texts.push_back({point(36), box()});
    } else if ((type == EMR_POLYTEXTOUTW || type == EMR_POLYTEXTOUTA) && size >= 40) {
      const std::int64_t strings = I32(bytes, at + 36);
      for (std::int64_t i = 0; i < strings && 40 + 40 * (i + 1) <= size; ++i)
        texts.push_back({point(40 + 40 * i), box()});
    } else if (type == EMR_SMALLTEXTOUT && size >= 16) {
      texts.push_back({point(8), std::nullopt});
    } else if (type == EMR_EOF) {
      break;
    }
    at += size;
  }
  return texts;
}

// Reference-device pixels onto the picture, as the player maps them.
QRectF OnPicture(const metafile::Document& d, const QRect& device) {
  const QRectF frame = d.Frame;
  const double toFrameX = d.DeviceMillimetres.width() * 100 / d.DevicePixels.width();
  const double toFrameY = d.DeviceMillimetres.height() * 100 / d.DevicePixels.height();
  const double sx = kWidth / frame.width(), sy = kHeight / frame.height();
  const QTransform toPicture(toFrameX * sx, 0, 0, toFrameY * sy, -frame.left() * sx, -frame.top() * sy);
  return toPicture.mapRect(QRectF(device.topLeft(), QSizeF(device.width(), device.height())));
}

// The pixels a run inks, drawn alone in black under the clip it was drawn
// with; an empty rectangle when it inks none.
QRect Inked(const metafile::TextRun& text, const std::optional<QRegion>& clip) {
  metafile::TextRun run = text;
  run.Colour = Qt::black;
  run.Background.reset();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    metafile::PainterOutput output(painter);
    output.SetClip(clip);
    output.Text(run);
  }
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  for (int y = 0; y < kHeight; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      if ((row[x] & 0xFFFFFF) == 0xFFFFFF) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

struct Tally {
  int Inside = 0;
  std::map<std::string, std::string> Outside;  // "file record" to what was drawn where
};

void CheckFile(const QString& path, const QString& name, Tally& tally) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  metafile::Document document;
  try {
    document = metafile::ReadMetafile(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
  } catch (const Exception&) {
    return;
  }
  if (document.Kind != metafile::Format::Enhanced || document.Frame.isEmpty()) return;
  const std::vector<WrittenText> written = WrittenTexts(bytes);
  std::vector<const metafile::TextRecord*> texts;
  for (const metafile::Record& record : document.Records) {
    if (const auto* text = std::get_if<metafile::Boxed<metafile::TextRecord>>(&record)) texts.push_back(&**text);
  }
  if (texts.empty()) return;

  RecordingOutput output;
  metafile::Play(document, output, kWidth, kHeight);
  // Each record with letters makes one run; the clip is the one last set.
  // A text the reader passed over is found missing by its reference point.
  std::size_t next = 0, nextWritten = 0;
  std::optional<QRegion> clip;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    while (nextWritten < written.size() && written[nextWritten].Reference != texts[t]->Origin) ++nextWritten;
    ASSERT_LT(nextWritten, written.size()) << name.toStdString() << ": text record " << t << " not in the file";
    const std::size_t i = nextWritten++;
    if (texts[t]->Text.isEmpty()) continue;
    const RecordedCall* call = nullptr;
    for (; next < output.Calls.size() && !call; ++next) {
      if (output.Calls[next].What == "Clip") clip = output.Calls[next].Clip;
      if (output.Calls[next].What == "Text") call = &output.Calls[next];
    }
    ASSERT_TRUE(call) << name.toStdString() << ": text record " << i << " drew nothing";
    const std::optional<QRect>& recorded = written[i].Bounds;
    if (!recorded || recorded->isEmpty() || (recorded->topLeft() == QPoint() && recorded->bottomRight() == QPoint())) {
      continue;
    }
    const QRect inked = Inked(call->Run, clip);
    if (inked.isEmpty()) continue;
    const QRectF allowed = OnPicture(document, *recorded).adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
    if (allowed.contains(QRectF(inked).adjusted(0, 0, 1, 1))) {
      ++tally.Inside;
    } else {
      const QRectF a = allowed;
      tally.Outside[name.toStdString() + " " + std::to_string(i)] =
          std::string("\"") + call->Run.Text.left(24).toStdString() + "\" inks " + std::to_string(inked.left()) + "," +
          std::to_string(inked.top()) + " " + std::to_string(inked.width()) + "x" + std::to_string(inked.height()) +
          ", bounds " + std::to_string(int(a.left())) + "," + std::to_string(int(a.top())) + " " +
          std::to_string(int(a.width())) + "x" + std::to_string(int(a.height()));
    }
  }
}

std::set<std::string> KeptList() {
  std::set<std::string> kept;
  QFile file(ListFile());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return kept;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (!line.isEmpty() && !line.startsWith(u'#')) kept.insert(line.toStdString());
  }
  return kept;
}

TEST(MetafileTextBounds, LettersLieWithinTheBoundsTheWriterRecorded) {
  if (!QDir(CorpusDir() + QStringLiteral("/emf")).exists()) GTEST_SKIP() << "no corpus at " GRAFEDIT_CORPUS_DIR;
  const QDir corpus(CorpusDir());
  Tally tally;
  QDirIterator it(corpus.filePath(QStringLiteral("emf")), {QStringLiteral("*.emf")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    CheckFile(path, corpus.relativeFilePath(path), tally);
  }
  const std::size_t all = tally.Inside + tally.Outside.size();
  std::cout << tally.Inside << " of " << all << " text records inside their bounds\n";
  if (qEnvironmentVariableIsSet("GRAFEDIT_WRITE_TEXT_BOUNDS")) {
    QFile file(ListFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate));
    QTextStream out(&file);
    out << "# The public text records whose letters lie outside their recorded bounds: file, record.\n";
    for (const auto& [record, what] : tally.Outside) out << QString::fromStdString(record) << '\n';
    return;
  }
  const std::set<std::string> kept = KeptList();
  for (const auto& [record, what] : tally.Outside) {
    if (!kept.contains(record)) ADD_FAILURE() << record << " now lies outside its bounds: " << what;
  }
  for (const std::string& record : kept) {
    if (!tally.Outside.contains(record)) ADD_FAILURE() << record << " now lies inside its bounds";
  }
}

}  // namespace
