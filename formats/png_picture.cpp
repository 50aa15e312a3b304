#include "formats/png_picture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// What libpng's callbacks share with the decoder. libpng leaves its own
// frames and ours by longjmp on an error, so only plain data lives here and
// in the functions that call setjmp.
struct Reading {
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Position;
  bool Ending;  // reading the chunks after the pixels
  char Message[200];
};

// The check sum of the closing chunk, which some writers leave out.
constexpr std::uint8_t kEndCheckSum[4] = {0xAE, 0x42, 0x60, 0x82};

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
  const std::size_t left = reading->Size - reading->Position;
  if (reading->Ending && length == sizeof kEndCheckSum && left < length) {
    std::memcpy(out, kEndCheckSum, sizeof kEndCheckSum);
    reading->Position = reading->Size;
    return;
  }
  if (length > reading->Size - reading->Position) png_error(png, "the stream ends early");
  std::memcpy(out, reading->Data + reading->Position, length);
  reading->Position += length;
}

// libpng's message becomes the failure's; nothing is printed.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* reading = static_cast<Reading*>(png_get_error_ptr(png));
  std::strncpy(reading->Message, message ? message : "", sizeof reading->Message - 1);
  reading->Message[sizeof reading->Message - 1] = '\0';
  png_longjmp(png, 1);
}

// A warning leaves the picture decodable (a damaged ancillary chunk, which
// libpng drops): nothing to report.
void OnWarning(png_structp, png_const_charp) {}

// The decoder's libpng structures, destroyed however decoding ends.
struct Handles {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
};

// The picture's format and colour table, as Qt's reader chooses them.
struct Layout {
  QImage::Format Format = QImage::Format_Invalid;
  int Colours = 0;
  QRgb Table[256] = {};
};

// Each of these runs one stretch of libpng's work and returns false where
// libpng stopped with an error.
bool ReadInfo(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// Sets libpng's transformations for the picture's format: samples of 8
// bits kept as indices into a table (1 bit a pixel packed, fewer than 8
// unpacked), grey levels as they are, colours as 32-bit words with alpha
// where the stream has any, 16-bit samples as 16-bit words.
bool Configure(png_structp png, png_infop info, Layout& layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
  png_set_interlace_handling(png);
  png_bytep transAlpha = nullptr;
  int transCount = 0;
  png_color_16p transColour = nullptr;
  const bool transparency = png_get_tRNS(png, info, &transAlpha, &transCount, &transColour) != 0;
  png_colorp palette = nullptr;
  int paletteCount = 0;
  if (type == PNG_COLOR_TYPE_GRAY) {
    if (depth == 16 && transparency) {
      png_set_expand(png);
      png_set_gray_to_rgb(png);
      png_set_swap(png);
      layout.Format = QImage::Format_RGBA64;
    } else if (depth == 16) {
      png_set_swap(png);
      layout.Format = QImage::Format_Grayscale16;
    } else if (depth == 8 && !transparency) {
      layout.Format = QImage::Format_Grayscale8;
    } else {
      // Grey levels as a table, the transparent level in it.
      layout.Format = depth == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
      if (depth > 1 && depth < 8) png_set_packing(png);
      layout.Colours = 1 << depth;
      for (int i = 0; i < layout.Colours; ++i) {
        const int level = i * 255 / (layout.Colours - 1);
        layout.Table[i] = qRgb(level, level, level);
      }
      if (transparency && transColour && transColour->gray < layout.Colours) layout.Table[transColour->gray] = 0;
    }
  } else if (type == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &paletteCount) != 0 &&
             paletteCount <= 256) {
    layout.Format = depth == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
    if (depth > 1) png_set_packing(png);
    // A picture of one bit a pixel has its two colours, white where the
    // palette gives one.
    layout.Colours = depth == 1 ? 2 : paletteCount;
    std::fill(layout.Table, layout.Table + layout.Colours, qRgb(255, 255, 255));
    for (int i = 0; i < paletteCount && i < layout.Colours; ++i) {
      const int alpha = transparency && transAlpha && i < transCount ? transAlpha[i] : 255;
      layout.Table[i] = qRgba(palette[i].red, palette[i].green, palette[i].blue, alpha);
    }
  } else if (depth == 16) {
    png_set_expand(png);
    if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_swap(png);
    if ((type & PNG_COLOR_MASK_ALPHA) == 0 && !transparency) {
      png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
      layout.Format = QImage::Format_RGBX64;
    } else {
      layout.Format = QImage::Format_RGBA64;
    }
  } else {
    png_set_expand(png);
    if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);  // a 32-bit word's bytes, least significant first
    if ((type & PNG_COLOR_MASK_ALPHA) == 0 && !transparency) {
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      layout.Format = QImage::Format_RGB32;
    } else {
      layout.Format = QImage::Format_ARGB32;
    }
  }
  png_read_update_info(png, info);
  return true;
}

bool ReadPixels(png_structp png, png_infop info, png_bytepp rows, Reading& reading) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  reading.Ending = true;
  png_read_end(png, info);
  return true;
}

PngPicture Failed(PngStop stop, const char* message) { return PngPicture{QImage(), stop, message}; }

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> data) {
  return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}

PngPicture DecodePng(std::span<const std::uint8_t> data,
                     const std::function<bool(std::int32_t width, std::int32_t height)>& admit) {
  if (!HasPngSignature(data)) return Failed(PngStop::Header, "no PNG signature");
  Reading reading{data.data(), data.size(), 0, false, {}};
  Handles handles;
  handles.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, OnWarning);
  if (!handles.Png) return Failed(PngStop::Header, "no memory for the decoder");
  handles.Info = png_create_info_struct(handles.Png);
  if (!handles.Info) return Failed(PngStop::Header, "no memory for the decoder");
  png_set_read_fn(handles.Png, &reading, ReadBytes);
  // Sizes beyond these are refused from the header, before libpng or we
  // allocate anything for them.
  png_set_user_limits(handles.Png, kPngMaxSide, kPngMaxSide);
  png_set_chunk_cache_max(handles.Png, kPngMaxChunks);
  png_set_chunk_malloc_max(handles.Png, kPngMaxChunkBytes);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
  // Some writers give a window smaller than the one their stream uses.
  png_set_option(handles.Png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif

  if (!ReadInfo(handles.Png, handles.Info)) return Failed(PngStop::Header, reading.Message);
  const auto width = static_cast<std::int32_t>(png_get_image_width(handles.Png, handles.Info));
  const auto height = static_cast<std::int32_t>(png_get_image_height(handles.Png, handles.Info));
  if (!admit(width, height)) return Failed(PngStop::Refused, "the size was refused");

  Layout layout;
  if (!Configure(handles.Png, handles.Info, layout)) return Failed(PngStop::Pixels, reading.Message);
  const auto bytesPerLine = static_cast<std::int64_t>(
      (static_cast<std::int64_t>(width) * QImage::toPixelFormat(layout.Format).bitsPerPixel() + 31) / 32 * 4);
  if (bytesPerLine * height > kPngMaxDecodedBytes) return Failed(PngStop::Pixels, "beyond the decoded size limit");
  if (png_get_rowbytes(handles.Png, handles.Info) > static_cast<std::size_t>(bytesPerLine))
    return Failed(PngStop::Pixels, "rows longer than the picture's");
  QImage image(width, height, layout.Format);
  if (image.isNull()) return Failed(PngStop::Pixels, "no memory for the picture");
  if (layout.Colours > 0) image.setColorTable(QList<QRgb>(layout.Table, layout.Table + layout.Colours));
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = image.scanLine(y);
  if (!ReadPixels(handles.Png, handles.Info, rows.data(), reading)) return Failed(PngStop::Pixels, reading.Message);
  // An index past the palette shows its first colour.
  if (layout.Format == QImage::Format_Indexed8 && layout.Colours < 256) {
    for (std::int32_t y = 0; y < height; ++y) {
      std::uint8_t* row = rows[static_cast<std::size_t>(y)];
      for (std::int32_t x = 0; x < width; ++x) {
        if (row[x] >= layout.Colours) row[x] = 0;
      }
    }
  }
  return PngPicture{std::move(image), PngStop::None, {}};
}
