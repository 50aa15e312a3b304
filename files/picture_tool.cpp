// picture-tool: opens, saves and shows picture files as the editor does, for
// checking files without the window. Not part of the editor.
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QRect>
#include <cstdio>
#include <cstring>
#include <span>

#include "files/picture_files.h"
#include "files/replace_file.h"
#include "picture/snapshot.h"
#include "raster/bitmap.h"
#include "formats/bmp_codec.h"
#include "formats/metafile.h"
#include "raster/exceptions.h"
#include "raster/messages.h"
#include "formats/icon.h"
#include "formats/read_failure.h"
#include "raster/picture.h"
#include "raster/quiet_messages.h"

namespace {

// Exit statuses: a file that cannot be read or written, and a command line
// the tool cannot use.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Goes to stdout ahead of kHelp when help is asked for, and alone to stderr with status 2 when no
// command matches.
constexpr const char* kUsage =
    "usage: picture-tool info FILE\n"
    "       picture-tool resave IN OUT\n"
    "       picture-tool show IN WIDTH HEIGHT OUT.bmp\n"
    "       picture-tool --help | --version\n";

constexpr const char* kHelp =
    "Opens and saves pictures as grafedit's Open and Save commands do.\n"
    "\n"
    "  info FILE                  one JSON line: the picture's kind, size and format,\n"
    "                             or the error and its reason\n"
    "  resave IN OUT              open IN as Open does, write OUT as Save does\n"
    "  show IN WIDTH HEIGHT OUT.bmp\n"
    "                             what an image area of WIDTH x HEIGHT pixels shows\n"
    "                             for IN, as a 24-bit bitmap\n"
    "  -h, --help                 show this help and exit\n"
    "  -v, --version              show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written, 2 for a\n"
    "command line that is not one of the above.\n";

// The name info prints for the compression in a bitmap file's header; a value without a case of
// its own still gives a string, so the field is never left out.
QString CompressionName(BmpCompression compression) {
  switch (compression) {
    case BmpCompression::Rgb: return QStringLiteral("rgb");
    case BmpCompression::Rle8: return QStringLiteral("rle8");
    case BmpCompression::Rle4: return QStringLiteral("rle4");
    case BmpCompression::BitFields: return QStringLiteral("bitfields");
    case BmpCompression::AlphaBitFields: return QStringLiteral("alphabitfields");
    default: return QStringLiteral("other");
  }
}

// Which check refused a file, or ended a metafile's records: its name and text.
void AddReason(QJsonObject& object, ReadReason reason) {
  object[QStringLiteral("reason")] = QString::fromLatin1(ReasonName(reason));
  object[QStringLiteral("reasonText")] = QString::fromLatin1(ReasonText(reason));
}

// Compact JSON holds no line breaks, so each call prints exactly one line.
void PrintJson(const QJsonObject& object) {
  std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
}

// Fills result as it goes but prints it only at the end. An Exception on the way drops it and
// prints a separate object instead, so a caller gets either the full answer or the error, one line
// on stdout in both cases; the exit status tells them apart as well.
int Info(const FilePath& fileName) {
  QJsonObject result;
  try {
    // Opened once: a file that is replaced meanwhile still gives one answer.
    const PictureSource file = OpenPictureSource(fileName);
    TPicture picture;
    picture.SetGraphic(file.Read());
    const TGraphic* graphic = picture.Graphic();
    const TBitmap* bitmap = picture.BitmapOrNull();
    // An empty bitmap has a kind of its own. It still gets width and height below, but none of the
    // bitmap fields, since that block tests Empty() again.
    if (bitmap && bitmap->Empty()) {
      result[QStringLiteral("kind")] = QStringLiteral("empty");
    } else {
      result[QStringLiteral("kind")] = graphic->Kind() == GraphicKind::Bitmap ? QStringLiteral("bitmap")
                                       : graphic->Kind() == GraphicKind::Icon ? QStringLiteral("icon")
                                                                              : QStringLiteral("metafile");
    }
    result[QStringLiteral("width")] = graphic->Width();
    result[QStringLiteral("height")] = graphic->Height();
    // The cast gives null for the other kinds, so these fields appear for icons only.
    if (const auto* icon = dynamic_cast<const TIcon*>(graphic)) {
      result[QStringLiteral("bpp")] = icon->Info().BitsPerPixel;
      result[QStringLiteral("entries")] = icon->Info().Entries;
      result[QStringLiteral("png")] = icon->Info().Png;
    }
    // The static_cast is unchecked and relies on Kind() having just said that this is a metafile.
    if (graphic->Kind() == GraphicKind::Metafile) {
      const metafile::Document& document = static_cast<const TMetafile*>(graphic)->Document();
      result[QStringLiteral("format")] =
          document.Kind == metafile::Format::Enhanced ? QStringLiteral("emf") : QStringLiteral("wmf");
      // QJsonValue has no constructor for an unsigned size, so counts are cast to qint64 here and
      // below.
      result[QStringLiteral("records")] = static_cast<qint64>(document.Records.size());
      result[QStringLiteral("endsEarly")] = document.EndsEarly;
      // These are the same two keys a failure uses. What marks a failure is the "error" key, not
      // "reason".
      if (document.EndReason) AddReason(result, *document.EndReason);
      if (document.SkipReason) {
        result[QStringLiteral("skipped")] = static_cast<qint64>(document.SkippedRecords);
        result[QStringLiteral("skipReason")] = QString::fromLatin1(ReasonName(*document.SkipReason));
      }
    }
    if (bitmap && !bitmap->Empty()) {
      // Depth and palette size come from the bitmap as it was read into memory; compression and
      // header size come from the file's own header.
      result[QStringLiteral("bpp")] = bitmap->BitsPerPixel();
      result[QStringLiteral("colours")] = static_cast<qint64>(bitmap->Layout().Palette.size());
      // The bitmap read from this file, so its headers read again.
      const BmpHeader header = ReadBmpHeader(HeldBytes(*file.File).Span());
      result[QStringLiteral("compression")] = CompressionName(header.Compression);
      result[QStringLiteral("header")] = static_cast<qint64>(header.HeaderSize);
    }
  } catch (const Exception& e) {
    QJsonObject failure;
    failure[QStringLiteral("error")] = ErrorBoxText(e.Message());
    // The reason is added only where the exception carries one, so a failure may have "error"
    // alone.
    if (const std::optional<ReadReason> reason = ReasonOf(e)) AddReason(failure, *reason);
    PrintJson(failure);
    return kFailed;
  }
  PrintJson(result);
  return 0;
}

// IN is fully loaded and drawn into the snapshot before OUT is touched. SaveBitmapToFile may write
// another name than the one given: "copy" becomes "copy.bmp", while "copy.BMP" stays. Failures are
// left to main's handler.
int Resave(const FilePath& in, const FilePath& out) {
  TPicture picture;
  LoadPictureFromFile(picture, in);
  // As Open and Save do: the picture goes into a snapshot, which is written.
  TBitmap snapshot;
  TakeSnapshot(snapshot, picture);
  SaveBitmapToFile(snapshot, out);
  return 0;
}

// Reads a whole positive decimal number; value is set only on success.
bool ParseSize(const char* text, int& value) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would be
  // taken for one of this call.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // end == text means no digits were found, and a character left at end means something follows
  // them: "12px" gives 12 with end at "p" and is refused. The INT32_MAX bound keeps the cast
  // exact: "3000000000" fits a 64-bit long but not an int.
  if (errno != 0 || end == text || *end != '\0' || v <= 0 || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int Show(const FilePath& in, int width, int height, const FilePath& out) {
  TPicture picture;
  LoadPictureFromFile(picture, in);
  // Checked at 32 bits a pixel, the depth of the image made next, not the 24 bits of the file
  // written.
  CheckBitmapSize(width, height, 32);
  QImage area(width, height, QImage::Format_RGB32);
  // Where the picture draws nothing the image area shows its background.
  area.fill(QGuiApplication::palette().color(QPalette::Window));
  picture.Graphic()->Draw(area, QRect(0, 0, width, height), width, height, true);

  // The drawn image is copied to 24 bits row by row. Each side is asked for its own row address,
  // so the two may pad their rows differently.
  TBitmap shown(width, height, PixelLayout::Rgb24());
  for (int y = 0; y < height; ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(area.constScanLine(y));
    std::uint8_t* row = shown.Row(y);
    for (int x = 0; x < width; ++x) {
      // Three bytes a pixel in the order blue, green, red: 0xff112233 is stored as 33 22 11, and
      // the pixel at x = 2 takes bytes 6 to 8. The alpha byte is dropped.
      row[3 * x] = static_cast<std::uint8_t>(qBlue(source[x]));
      row[3 * x + 1] = static_cast<std::uint8_t>(qGreen(source[x]));
      row[3 * x + 2] = static_cast<std::uint8_t>(qRed(source[x]));
    }
  }
  SaveBitmapToFile(shown, out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before any save: by default SIGXFSZ ends the process in the middle of a write,
  // before a temporary could be removed or old content put back.
  FailWritesPastTheFileSizeLimit();  // a resave past the limit fails as the editor's Save does
  SilenceQtMessages();               // what Qt and the decoders say; the tool's own answers follow
  // Without arguments the command is empty, matches nothing below and ends at the usage text.
  const QString command = argc < 2 ? QString() : QString::fromLocal8Bit(argv[1]);
  if (command == QStringLiteral("--help") || command == QStringLiteral("-h")) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (command == QStringLiteral("--version") || command == QStringLiteral("-v")) {
    std::printf("picture-tool %s\n", GRAFEDIT_VERSION);
    return 0;
  }
  // Info turns an Exception into JSON itself, so the handler below serves resave and show.
  try {
    // File names are taken as the bytes they are: they need not be UTF-8.
    if (command == QStringLiteral("info") && argc == 3) return Info(FilePath(argv[2]));
    // The argument count must match exactly; one too many or too few falls through to the usage
    // text.
    if (command == QStringLiteral("resave") && argc == 4) return Resave(FilePath(argv[2]), FilePath(argv[3]));
    if (command == QStringLiteral("show") && argc == 6) {
      int width = 0, height = 0;
      // Sizes are parsed before IN is opened, so a bad one is a usage error whether or not the
      // file exists.
      if (!ParseSize(argv[3], width) || !ParseSize(argv[4], height)) {
        std::fprintf(stderr, "picture-tool: %s\n", qPrintable(message::SizeNotPositive()));
        return kUsageError;
      }
      // Set before the application object is made, since its constructor picks the platform
      // plugin. Offscreen lets show run without a display; a value the user has set is kept.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      QGuiApplication app(argc, argv);
      return Show(FilePath(argv[2]), width, height, FilePath(argv[5]));
    }
  } catch (const Exception& e) {
    // Errors go to stderr, apart from what the commands print on stdout.
    std::fprintf(stderr, "%s\n", qPrintable(ErrorBoxText(e.Message())));
    return kFailed;
  }
  std::fputs(kUsage, stderr);
  return kUsageError;
}
