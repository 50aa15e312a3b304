#include "fuzz/open_checks.h"

#include <cstring>
#include <memory>
#include <optional>
#include <typeinfo>

#include "files/picture_files.h"
#include "formats/bmp_codec.h"
#include "fuzz/bmp_checks.h"
#include "formats/ico_codec.h"
#include "formats/read_failure.h"
#include "raster/exceptions.h"
#include "formats/icon.h"

namespace {

// Icon images past this many pixels: decoding them is the icon target's
// work; here it would only slow down the search over the bytes an icon
// needs (a PNG image's size is not even bounded by the input).
constexpr std::int64_t kMaxIconPixels = std::int64_t{1} << 12;

bool SkippedAsTooSlow(const QString& extension, std::span<const std::uint8_t> bytes) {
  try {
    if (extension == QStringLiteral("bmp")) return IsSlowRunLengthBitmap(bytes);
    if (extension == QStringLiteral("ico")) {
      const std::vector<IconEntry> entries = ReadIconDirectory(bytes);
      const IconEntry& chosen = entries[ChooseIconEntry(entries)];
      return std::int64_t{chosen.Width} * chosen.Height > kMaxIconPixels;
    }
  } catch (const Exception&) {
    // Judged like any other input below.
  }
  return false;
}

const PictureFileFormat& FormatOf(const QString& extension) {
  for (const PictureFileFormat& format : RegisteredPictureFormats()) {
    if (format.Extension == extension) return format;
  }
  std::abort();
}

// A read's outcome: the picture, or the failure's type, message and the
// check that refused the bytes.
struct Outcome {
  std::unique_ptr<TGraphic> Graphic;
  std::string Failure;
};

template <typename Action>
Outcome OutcomeOf(Action&& action) {
  Outcome outcome;
  try {
    outcome.Graphic = action();
  } catch (const Exception& e) {
    const std::optional<ReadReason> reason = ReasonOf(e);
    outcome.Failure =
        std::string(typeid(e).name()) + ": " + e.what() + " (" + (reason ? ReasonName(*reason) : "no reason") + ")";
  }
  return outcome;
}

bool SameBitmap(const TBitmap& a, const TBitmap& b) {
  if (!(a.Layout() == b.Layout()) || a.Traits().CoreHeader != b.Traits().CoreHeader) return false;
  const auto& fileA = a.Traits().UnchangedFile;
  const auto& fileB = b.Traits().UnchangedFile;
  if (!fileA != !fileB || (fileA && *fileA != *fileB)) return false;
  for (std::int32_t y = 0; y < a.Height(); ++y) {
    if (std::memcmp(a.Row(y), b.Row(y), a.Stride()) != 0) return false;
  }
  return true;
}

// The same picture in every respect its reader sets.
bool SameGraphic(const TGraphic& a, const TGraphic& b) {
  if (a.Kind() != b.Kind() || a.Width() != b.Width() || a.Height() != b.Height()) return false;
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&a))
    return SameBitmap(*bitmap, dynamic_cast<const TBitmap&>(b));
  if (const auto* icon = dynamic_cast<const TIcon*>(&a)) {
    const auto& other = dynamic_cast<const TIcon&>(b);
    return icon->Image() == other.Image() && icon->Inverted() == other.Inverted();
  }
  return true;  // a metafile is always read whole
}

}  // namespace

std::string CheckReadsWhatItNeeds(const QString& extension, std::span<const std::uint8_t> bytes) {
  if (SkippedAsTooSlow(extension, bytes)) return {};
  // All the bytes decoded at once, as a reader that holds the whole file.
  const Outcome whole = OutcomeOf([&]() -> std::unique_ptr<TGraphic> {
    if (extension == QStringLiteral("ico")) return ReadIco(bytes);
    auto bitmap = std::make_unique<TBitmap>();
    ReadBmp(bytes, *bitmap);
    return bitmap;
  });
  const std::string wholeFailure = whole.Graphic ? "none" : whole.Failure;
  // As Open reads: the reader pulls from the bytes what it needs.
  const MemorySource source(bytes);
  const Outcome pulled = OutcomeOf([&] { return FormatOf(extension).Read(source); });
  if (pulled.Failure != whole.Failure) {
    return "the bytes pulled fail with " + (pulled.Graphic ? std::string("none") : pulled.Failure) +
           ", all of them with " + wholeFailure;
  }
  if (pulled.Graphic && !SameGraphic(*pulled.Graphic, *whole.Graphic)) return "the pictures differ";
  return {};
}
