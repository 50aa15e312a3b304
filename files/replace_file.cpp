#include "files/replace_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <limits>
#include <tuple>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "raster/exceptions.h"
#include "raster/messages.h"

namespace {

constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX of every Linux filesystem
constexpr int kMaxSymbolicLinks = 40;       // as the kernel follows them
constexpr char kTemporaryMarker[] = ".grafedit-save-";
constexpr int kUniqueLength = 6;

// A failed system call's errno, carried to where the message is made.
struct SystemError {
  int Error;
};

// A file descriptor that is closed with its owner.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now, giving close's own failure (a late write error on some
  // filesystems).
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

struct Target {
  QByteArray Folder;  // where the file is, "." for a bare name
  QByteArray Name;    // its own name in that folder
  bool Exists = false;
  struct stat Status {};
};

std::pair<QByteArray, QByteArray> SplitPath(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return {QByteArrayLiteral("."), path};
  return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// The file the name leads to, past any symbolic links.
Target FindTarget(QByteArray path) {
  for (int links = 0; links <= kMaxSymbolicLinks; ++links) {
    Target target;
    std::tie(target.Folder, target.Name) = SplitPath(path);
    if (::lstat(path.constData(), &target.Status) != 0) {
      if (errno == ENOENT) return target;  // a new file; its folder is checked when it is made
      throw SystemError{errno};
    }
    if (!S_ISLNK(target.Status.st_mode)) {
      if (S_ISDIR(target.Status.st_mode)) throw SystemError{EISDIR};
      target.Exists = true;
      return target;
    }
    QByteArray link(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), link.data(), static_cast<std::size_t>(link.size()));
    if (length < 0) throw SystemError{errno};
    if (length >= link.size()) throw SystemError{ENAMETOOLONG};
    link.truncate(length);
    path = link.startsWith('/') ? link : target.Folder + '/' + link;
  }
  throw SystemError{ELOOP};
}

QByteArray UniquePart() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray unique(kUniqueLength, Qt::Uninitialized);
  for (char& c : unique) c = kLetters[QRandomGenerator::global()->bounded(int{sizeof kLetters - 1})];
  return unique;
}

// Removes the temporaries of saves that were killed: those of processes that
// no longer run, and this process's own (it saves one file at a time, so
// any of its own is left from a save that could not clean up).
void RemoveLeftoverTemporaries(int folder, const QByteArray& folderPath) {
  DIR* listing = ::opendir(folderPath.constData());
  if (!listing) return;  // a folder that cannot be listed keeps what it has
  while (const dirent* entry = ::readdir(listing)) {
    const QByteArray name(entry->d_name);
    pid_t pid = 0;
    if (!IsTemporaryFileName(name, &pid)) continue;
    const bool running = pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
    struct stat status {};
    if (running || ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
      continue;
    }
    ::unlinkat(folder, name.constData(), 0);
  }
  ::closedir(listing);
}

// A new file in the folder for the content: unnamed where the filesystem
// has them, else under a temporary name (temporaryName is then set).
int CreateTemporary(int folder, const Target& target, mode_t mode, TemporaryFiles kind, QByteArray& temporaryName) {
#ifdef O_TMPFILE
  if (kind == TemporaryFiles::UnnamedWhereSupported) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    // Filesystems without unnamed files say so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw SystemError{errno};
  }
#else
  (void)kind;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = TemporaryFileName(target.Name, ::getpid(), UniquePart());
    const int fd = ::openat(folder, temporaryName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) throw SystemError{errno};
  }
  throw SystemError{EEXIST};
}

// The old file's owner, group and mode onto the new one. The owner can only
// be given by a privileged process, the group by a member of it; what cannot
// be set stays as made. The mode comes last, since a change of owner clears
// the set-user-ID bits.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither could be given: the file stays this process's.
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) {
    // Only a filesystem without modes refuses this, and it keeps none.
  }
}

bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  const std::uint8_t* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, p, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    p += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// A piece of the content that could not be written.
struct WriteStopped {};

// Writes the content's pieces as it makes them; false when one could not
// be written.
bool WriteContent(int fd, const FileContent& content) {
  try {
    content([fd](std::span<const std::uint8_t> piece) {
      if (!WriteAll(fd, piece)) throw WriteStopped{};
    });
  } catch (const WriteStopped&) {
    return false;
  }
  return true;
}

}  // namespace

QString NotARegularFile(mode_t mode) {
  if (S_ISDIR(mode)) return SystemReason(EISDIR);
  if (S_ISFIFO(mode)) return message::IsNamedPipe();
  if (S_ISSOCK(mode)) return message::IsSocket();
  if (S_ISCHR(mode) || S_ISBLK(mode)) return message::IsDevice();
  return message::IsNotRegularFile();
}

QString SystemReason(int error) {
  QString text = QString::fromLocal8Bit(std::strerror(error));
  while (!text.isEmpty() && (text.back() == u'.' || text.back().isSpace())) text.chop(1);
  return text;
}

QByteArray TemporaryFileName(const QByteArray& name, pid_t pid, const QByteArray& unique) {
  const QByteArray suffix = kTemporaryMarker + QByteArray::number(pid) + '-' + unique;
  qsizetype keep = std::min<qsizetype>(name.size(), static_cast<qsizetype>(kMaxNameBytes) - suffix.size());
  // Cut between characters, never inside one (UTF-8 continuation bytes are 10xxxxxx).
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.left(keep) + suffix;
}

bool IsTemporaryFileName(const QByteArray& name, pid_t* pid) {
  const qsizetype marker = name.lastIndexOf(kTemporaryMarker);
  if (marker < 0) return false;
  const QByteArray rest = name.mid(marker + qsizetype{sizeof kTemporaryMarker - 1});
  const qsizetype dash = rest.indexOf('-');
  if (dash <= 0 || rest.size() - dash - 1 != kUniqueLength) return false;
  for (const char c : rest.left(dash)) {
    if (c < '0' || c > '9') return false;
  }
  for (const char c : rest.mid(dash + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  bool ok = false;
  const qlonglong number = rest.left(dash).toLongLong(&ok);
  if (!ok || number <= 0 || number > std::numeric_limits<pid_t>::max()) return false;
  *pid = static_cast<pid_t>(number);
  return true;
}

void ReplaceFileContents(const QString& fileName, const QByteArray& data, TemporaryFiles temporaries) {
  ReplaceFileContents(
      fileName,
      [&](const std::function<void(std::span<const std::uint8_t>)>& write) {
        write(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())));
      },
      temporaries);
}

void ReplaceFileContents(const QString& fileName, const FileContent& content, TemporaryFiles temporaries) {
  auto cannotCreateBecause = [&](const QString& reason) {
    return EFCreateError(message::CannotCreateFile(QFileInfo(fileName).absoluteFilePath(), reason));
  };
  auto cannotCreate = [&](int error) { return cannotCreateBecause(SystemReason(error)); };
  auto writeError = [] { return EWriteError(message::StreamWriteError()); };

  Target target;
  int folderFd = -1;
  try {
    target = FindTarget(QFile::encodeName(fileName));
    // Renaming over a device, a named pipe or a socket would put an
    // ordinary file in its place: only files are replaced.
    if (target.Exists && !S_ISREG(target.Status.st_mode)) throw cannotCreateBecause(NotARegularFile(target.Status.st_mode));
    // Renaming over the file would get past its write protection, and a
    // read-only filesystem should be named as the reason.
    if (target.Exists && ::faccessat(AT_FDCWD, (target.Folder + '/' + target.Name).constData(), W_OK, AT_EACCESS) != 0) {
      throw SystemError{errno};
    }
    folderFd = ::open(target.Folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) throw SystemError{errno};
  } catch (const SystemError& failure) {
    throw cannotCreate(failure.Error);
  }
  const Descriptor folder(folderFd);
  RemoveLeftoverTemporaries(folder.Get(), target.Folder);

  // A replaced file's content stays private until its own mode is set.
  QByteArray temporaryName;
  int fd = -1;
  try {
    fd = CreateTemporary(folder.Get(), target, target.Exists ? 0600 : 0666, temporaries, temporaryName);
  } catch (const SystemError& failure) {
    throw cannotCreate(failure.Error);
  }
  Descriptor file(fd);
  auto removeTemporary = [&] {
    if (!temporaryName.isEmpty()) ::unlinkat(folder.Get(), temporaryName.constData(), 0);
  };
  if (target.Exists) KeepOwnerAndMode(file.Get(), target.Status);
  bool written = false;
  try {
    written = WriteContent(file.Get(), content);
  } catch (...) {
    removeTemporary();  // the content could not be made
    throw;
  }
  if (!written || ::fdatasync(file.Get()) != 0) {
    removeTemporary();
    throw writeError();
  }
  if (temporaryName.isEmpty()) {
    // An unnamed file gets a temporary name first: a link cannot replace.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.Get());
    for (int attempt = 0; temporaryName.isEmpty(); ++attempt) {
      const QByteArray name = TemporaryFileName(target.Name, ::getpid(), UniquePart());
      if (::linkat(AT_FDCWD, self.constData(), folder.Get(), name.constData(), AT_SYMLINK_FOLLOW) == 0) {
        temporaryName = name;
      } else if (errno != EEXIST || attempt >= 100) {
        throw cannotCreate(errno);
      }
    }
  }
  if (file.Close() != 0) {
    removeTemporary();
    throw writeError();
  }
  // Looked at again: the name may have been given to something else while
  // the content was written.
  struct stat now {};
  if (::fstatat(folder.Get(), target.Name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode)) {
    removeTemporary();
    throw cannotCreateBecause(NotARegularFile(now.st_mode));
  }
  if (::renameat(folder.Get(), temporaryName.constData(), folder.Get(), target.Name.constData()) != 0) {
    const int error = errno;
    removeTemporary();
    throw cannotCreate(error);
  }
}
