// The editor's failure texts, each written here once, for every layer that
// reports a failure with one of them.
#pragma once

#include <QString>
#include <cstdint>

namespace message {

// A file or stream that ends before its content does.
inline QString StreamReadError() { return QStringLiteral("Stream read error"); }
// Content that no file of the kind has.
inline QString BitmapNotValid() { return QStringLiteral("Bitmap image is not valid"); }
inline QString IconNotValid() { return QStringLiteral("Icon image is not valid"); }
inline QString MetafileNotValid() { return QStringLiteral("Metafile is not valid"); }
// A picture whose memory could not be had.
inline QString PictureTooLarge(std::int64_t width, std::int64_t height) {
  return QStringLiteral("Not enough memory for a picture of %1 x %2 pixels").arg(width).arg(height);
}
// A limit in bytes as the messages name it: "1 GiB", "256 MiB".
inline QString LimitText(std::int64_t bytes) {
  const bool gib = bytes >= (std::int64_t{1} << 30);
  const double unit = static_cast<double>(std::int64_t{1} << (gib ? 30 : 20));
  return QString::number(static_cast<double>(bytes) / unit, 'g', 3) +
         (gib ? QStringLiteral(" GiB") : QStringLiteral(" MiB"));
}
// A picture beyond the editor's own limit on a picture's bytes, however much
// memory is free: no memory was asked for.
inline QString PictureBeyondSizeCap(std::int64_t width, std::int64_t height, std::int64_t capBytes) {
  return QStringLiteral("A picture of %1 x %2 pixels is larger than the editor's limit of %3")
      .arg(width)
      .arg(height)
      .arg(LimitText(capBytes));
}
inline QString NegativePictureSize() { return QStringLiteral("A picture cannot have a negative size"); }
// A file too large to hold in memory while it is read.
inline QString FileTooLargeToRead() { return QStringLiteral("Not enough memory to read the picture file"); }
// A file beyond the editor's own limit on what it reads of one: nothing was
// asked of the memory.
inline QString FileBeyondReadCap(std::int64_t capBytes) {
  return QStringLiteral("The picture file is larger than the editor's limit of %1").arg(LimitText(capBytes));
}

// A bitmap asked for what its state does not allow.
inline QString UnsupportedPixelFormat() { return QStringLiteral("Unsupported pixel format"); }
inline QString ScanLineOutOfRange() { return QStringLiteral("Scan line index out of range"); }
// Drawing on an image area whose picture is no bitmap.
inline QString ImageWithoutBitmap() { return QStringLiteral("Can only modify an image if it contains a bitmap"); }
// A graphic assigned to a class that cannot hold it.
inline QString CannotAssign(const QString& source, const QString& target) {
  return QStringLiteral("Cannot assign a %1 to a %2").arg(source, target);
}
// A rotation by an angle that is no number.
inline QString AngleNotFinite() { return QStringLiteral("The rotation angle is not a finite number"); }

// Open and Save: the file's name and extension, and why the system refused it.
inline QString UnknownExtension(const QString& extension) {
  return QStringLiteral("Unknown picture file extension (.%1)").arg(extension);
}
inline QString CannotOpenFile(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}
inline QString CannotCreateFile(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}
inline QString StreamWriteError() { return QStringLiteral("Stream write error"); }
// A write in place that stopped, and the old content could not be put back.
inline QString OldContentKeptIn(const QString& path, const QString& backup) {
  return QStringLiteral("Stream write error. The old content of \"%1\" is kept in \"%2\"").arg(path, backup);
}
// What a name stands for when it is no regular file.
inline QString IsNamedPipe() { return QStringLiteral("Is a named pipe, not a file"); }
inline QString IsSocket() { return QStringLiteral("Is a socket, not a file"); }
inline QString IsDevice() { return QStringLiteral("Is a device, not a file"); }
inline QString IsNotRegularFile() { return QStringLiteral("Is not a regular file"); }
// A name from the file list that stands for more than one file.
inline QString AmbiguousName() { return QStringLiteral("More than one file has this name as the file list shows it"); }

// What escaped a handler without a message of its own.
inline QString OutOfMemory() { return QStringLiteral("Out of memory"); }
inline QString UnknownFailure() { return QStringLiteral("Unknown failure"); }

// The command line: an option the editor does not know, more than one
// name, or an empty one.
inline QString UnknownOption(const QString& option) { return QStringLiteral("Unknown option '%1'.").arg(option); }
inline QString OnlyOneFile() { return QStringLiteral("Only one file can be opened at a time."); }
inline QString EmptyFileName() { return QStringLiteral("The file name is empty."); }
// The window system that Qt could not start on: no display named, one that
// did not answer, or a platform of Qt's that did not start.
inline QString NoDisplay() {
  return QStringLiteral("There is no display to connect to: neither DISPLAY nor WAYLAND_DISPLAY is set.");
}
inline QString DisplayNotReached(const QString& platform, const QString& looked) {
  return platform.isEmpty()
             ? QStringLiteral("Cannot connect to the display (%1).").arg(looked)
             : QStringLiteral("Qt's platform '%1' cannot connect to the display (%2).").arg(platform, looked);
}
inline QString PlatformNotStarted(const QString& platform) {
  return QStringLiteral("Qt's platform '%1' could not start.").arg(platform);
}
inline QString PlatformNotInstalled(const QString& platform) {
  return QStringLiteral("Qt's platform '%1' is not installed.").arg(platform);
}
// picture-tool's show command given a size that is no positive whole number.
inline QString SizeNotPositive() { return QStringLiteral("WIDTH and HEIGHT must be positive whole numbers"); }

// A number field's text that is no number.
inline QString NotAnInteger(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

}  // namespace message
