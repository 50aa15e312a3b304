#include "files/file_path.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace {

// The length of the valid UTF-8 character at bytes[at], or 0 when the byte
// there does not begin one (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, a character cut short).
int Utf8CharacterLength(const QByteArray& bytes, qsizetype at) {
  const auto byte = [&](qsizetype i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
  const unsigned lead = byte(at);
  const auto continuation = [&](qsizetype i, unsigned low = 0x80, unsigned high = 0xBF) {
    return byte(i) >= low && byte(i) <= high;
  };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    return continuation(at + 1, low, high) && continuation(at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    return continuation(at + 1, low, high) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
  }
  return 0;
}

// The text of the bytes, each byte outside a valid character given by escape.
template <typename Escape>
QString Decode(const QByteArray& bytes, Escape escape) {
  QString text;
  text.reserve(bytes.size());
  for (qsizetype at = 0; at < bytes.size();) {
    const int length = Utf8CharacterLength(bytes, at);
    if (length == 0) {
      escape(text, static_cast<unsigned char>(bytes[at]));
      ++at;
      continue;
    }
    text += QString::fromUtf8(bytes.constData() + at, length);
    at += length;
  }
  return text;
}

constexpr char16_t kEscapedByteBase = 0xDC00;

// The entries of a folder, as bytes; none when it cannot be read.
QList<QByteArray> FolderEntries(const QByteArray& folder) {
  QList<QByteArray> entries;
  DIR* listing = ::opendir(folder.isEmpty() ? "." : folder.constData());
  if (!listing) return entries;
  while (const dirent* entry = ::readdir(listing)) entries << QByteArray(entry->d_name);
  ::closedir(listing);
  return entries;
}

}  // namespace

FilePath FilePath::FromText(const QString& text) { return FilePath(QFile::encodeName(text)); }

std::optional<FilePath> FilePath::FromLocalFileUrl(const QUrl& url) {
  if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
  // The percent-escapes as written: decoded by Qt they would be UTF-8 only.
  QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  // As QUrl::toLocalFile gives it: a host other than this one is a share.
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) {
    path = "//" + host.toUtf8() + path;
  }
  if (path.isEmpty()) return std::nullopt;
  return FilePath(path);
}

QByteArray FilePath::Name() const {
  const qsizetype slash = bytes_.lastIndexOf('/');
  return slash < 0 ? bytes_ : bytes_.mid(slash + 1);
}

FilePath FilePath::Absolute() const {
  QByteArray whole = bytes_;
  if (!whole.startsWith('/')) {
    QByteArray here(4096, Qt::Uninitialized);
    bool known = false;
    for (;;) {
      known = ::getcwd(here.data(), static_cast<std::size_t>(here.size())) != nullptr;
      if (known || errno != ERANGE) break;
      here.resize(here.size() * 2);
    }
    // A working folder that is gone has no path: the name stays relative.
    if (!known) return *this;
    here.truncate(qstrlen(here.constData()));
    whole = here + '/' + whole;
  }
  QList<QByteArray> parts;
  for (const QByteArray& part : whole.split('/')) {
    if (!part.isEmpty() && part != ".") parts << part;
  }
  QByteArray cleaned = '/' + parts.join('/');
  // "pic.bmp/" and "pic.bmp/." name no file: the slash keeps them so.
  if (!parts.isEmpty() && (whole.endsWith('/') || whole.endsWith("/."))) cleaned += '/';
  return FilePath(cleaned);
}

FilePath FilePath::WithSystemFolder() const {
  const qsizetype slash = bytes_.lastIndexOf('/');
  if (slash <= 0) return *this;
  const QByteArray folder = bytes_.left(slash);
  if (!folder.split('/').contains("..")) return *this;
  char* resolved = ::realpath(folder.constData(), nullptr);
  if (!resolved) return *this;
  QByteArray found(resolved);
  std::free(resolved);
  if (!found.endsWith('/')) found += '/';
  return FilePath(found + bytes_.mid(slash + 1));
}

QString FilePath::Shown() const {
  return Decode(bytes_, [](QString& text, unsigned char byte) {
    text += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
  });
}

QString FilePath::LosslessText() const {
  return Decode(bytes_, [](QString& text, unsigned char byte) { text += QChar(char16_t(kEscapedByteBase + byte)); });
}

FilePath FilePath::FromLosslessText(const QString& text) {
  QByteArray bytes;
  qsizetype from = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool escaped = i < text.size() && text[i].isLowSurrogate() && text[i].unicode() >= kEscapedByteBase + 0x80 &&
                         text[i].unicode() <= kEscapedByteBase + 0xFF && (i == 0 || !text[i - 1].isHighSurrogate());
    if (!escaped && i < text.size()) continue;
    bytes += text.mid(from, i - from).toUtf8();
    if (escaped) bytes += static_cast<char>(text[i].unicode() - kEscapedByteBase);
    from = i + 1;
  }
  return FilePath(bytes);
}

ShownPathMatch FindShownPath(const QString& shown) {
  ShownPathMatch match{FilePath::FromText(shown), false};
  if (!shown.contains(QChar::ReplacementCharacter)) return match;
  QByteArray path = shown.startsWith(u'/') ? QByteArrayLiteral("/") : QByteArray();
  const QStringList parts = shown.split(u'/');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (part.isEmpty()) continue;
    QByteArray bytes = QFile::encodeName(part);
    if (part.contains(QChar::ReplacementCharacter)) {
      QList<QByteArray> candidates;
      for (const QByteArray& entry : FolderEntries(path)) {
        if (QFile::decodeName(entry) == part) candidates << entry;
      }
      if (candidates.size() == 1) bytes = candidates.first();
      if (candidates.size() > 1) match.Ambiguous = true;
    }
    if (!path.isEmpty() && !path.endsWith('/')) path += '/';
    path += bytes;
  }
  if (shown.endsWith(u'/')) path += '/';
  match.Path = FilePath(path);
  return match;
}
