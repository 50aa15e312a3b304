// A file's name as the system keeps it: bytes, not text. A name on Linux is
// any bytes but "/" and NUL, and need not be valid UTF-8 ("caf\xe9.bmp"
// from a Latin-1 system); a name that went through QString would lose such
// bytes. So names stay bytes from the command line, a drop and the dialogs
// to the system calls, and become text only to be shown.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QUrl;

class FilePath {
 public:
  FilePath() = default;
  explicit FilePath(QByteArray bytes) : bytes_(std::move(bytes)) {}
  // A name that is text (typed, or written in the code): its UTF-8 bytes.
  static FilePath FromText(const QString& text);
  // A local file's address: the bytes its percent-escapes stand for, which
  // may be any bytes. Nothing for an address that is not a local file's.
  static std::optional<FilePath> FromLocalFileUrl(const QUrl& url);

  const QByteArray& Bytes() const { return bytes_; }
  const char* Native() const { return bytes_.constData(); }
  bool IsEmpty() const { return bytes_.isEmpty(); }
  // The own name, after the last "/".
  QByteArray Name() const;
  // The full path from the working folder, with "." parts taken out and
  // doubled slashes made one, as the messages show it (the name as it is,
  // relative, when the working folder is gone). ".." stays for the system to
  // resolve: past a symbolic link to a folder it leads to that folder's
  // parent, not to the one the name's text has before it. A trailing slash
  // stays, since it asks for a folder.
  FilePath Absolute() const;
  // The same name with its folder part as the system finds it: where that
  // part holds "..", the folder it leads to (the name unchanged where the
  // folder cannot be found).
  FilePath WithSystemFolder() const;
  // The name as a message shows it: UTF-8 read as such, every byte that is
  // not part of a valid UTF-8 character as "\xNN" (two upper-case hex digits).
  QString Shown() const;
  // A lossless text form, for code that must pass a name as a QString (the
  // command-line parser): a byte that is not valid UTF-8 becomes the
  // unpaired surrogate U+DC00 + byte, which no valid UTF-8 decodes to, and
  // FromLosslessText turns it back into that byte.
  QString LosslessText() const;
  static FilePath FromLosslessText(const QString& text);

  FilePath operator+(const QByteArray& more) const { return FilePath(bytes_ + more); }
  friend bool operator==(const FilePath&, const FilePath&) = default;

 private:
  QByteArray bytes_;
};

// What a name that went through Qt's text stands for. Qt reads names as
// UTF-8 and makes each byte that is not U+FFFD, so a name its dialogs give
// back may no longer be usable as it is: each part of the path that holds
// U+FFFD is looked up in its folder, among the entries that read as that
// same text. Ambiguous is set when more than one entry does; the name is
// then kept as the text says, and must not be read or written.
struct ShownPathMatch {
  FilePath Path;
  bool Ambiguous = false;
};
ShownPathMatch FindShownPath(const QString& shown);
