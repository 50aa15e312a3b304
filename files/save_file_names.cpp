// The names a save gives the files it makes beside the one it replaces,
// and how it knows its own temporaries again.
#include <QRandomGenerator>
#include <algorithm>
#include <cctype>
#include <limits>
#include <unistd.h>

#include "files/replace_file.h"

namespace {

constexpr qsizetype kMaxNameBytes = 255;  // NAME_MAX of every Linux filesystem
constexpr char kTemporaryMarker[] = ".grafedit-save-";
constexpr char kBackupMarker[] = ".grafedit-backup-";
constexpr qsizetype kMaxHostBytes = 64;
constexpr int kUniqueLength = 6;

// The name with suffix after it, the name cut short where the whole would
// pass the filesystem's limit.
QByteArray WithSuffix(const QByteArray& name, const QByteArray& suffix) {
  qsizetype keep = std::min<qsizetype>(name.size(), kMaxNameBytes - suffix.size());
  // Cut between characters, never inside one (UTF-8 continuation bytes are 10xxxxxx).
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.left(keep) + suffix;
}
}  // namespace

QByteArray UniqueNamePart() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray unique(kUniqueLength, Qt::Uninitialized);
  for (char& c : unique) c = kLetters[QRandomGenerator::global()->bounded(int{sizeof kLetters - 1})];
  return unique;
}

QByteArray TemporaryHostName() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return QByteArrayLiteral("localhost");
  QByteArray name = QByteArray(host).left(kMaxHostBytes);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
  }
  return name;
}

QByteArray TemporaryFileName(const QByteArray& name, const QByteArray& host, pid_t pid, const QByteArray& unique) {
  return WithSuffix(name, kTemporaryMarker + host + '-' + QByteArray::number(pid) + '-' + unique);
}

QByteArray BackupFileName(const QByteArray& name, const QByteArray& unique) {
  return WithSuffix(name, kBackupMarker + unique);
}

QByteArray TemporaryFolderBackupName(const QByteArray& path, const QByteArray& unique) {
  QByteArray name;
  name.reserve(path.size());
  for (const char c : path) {
    if (c == '%')
      name += "%%";
    else if (c == '/')
      name += '%';
    else
      name += c;
  }
  const QByteArray suffix = kBackupMarker + unique;
  // Too long a path keeps its end, where the file's own name is.
  qsizetype cut = std::max<qsizetype>(0, name.size() + suffix.size() - kMaxNameBytes);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
  return name.mid(cut) + suffix;
}

bool IsTemporaryFileName(const QByteArray& name, QByteArray* host, pid_t* pid) {
  const qsizetype marker = name.lastIndexOf(kTemporaryMarker);
  if (marker < 0) return false;
  // host-pid-unique: the host may hold dashes, the others cannot.
  const QByteArray rest = name.mid(marker + qsizetype{sizeof kTemporaryMarker - 1});
  const qsizetype lastDash = rest.lastIndexOf('-');
  if (lastDash < 0 || rest.size() - lastDash - 1 != kUniqueLength) return false;
  const qsizetype pidDash = rest.lastIndexOf('-', lastDash - 1);
  if (pidDash <= 0 || pidDash + 1 >= lastDash) return false;
  const QByteArray number = rest.mid(pidDash + 1, lastDash - pidDash - 1);
  for (const char c : number) {
    if (c < '0' || c > '9') return false;
  }
  for (const char c : rest.mid(lastDash + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  bool ok = false;
  const qlonglong value = number.toLongLong(&ok);
  if (!ok || value <= 0 || value > std::numeric_limits<pid_t>::max()) return false;
  *host = rest.left(pidDash);
  *pid = static_cast<pid_t>(value);
  return true;
}
