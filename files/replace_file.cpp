#include "files/replace_file.h"

#include <QList>
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "files/descriptor.h"
#include "files/replace_file_for_tests.h"
#include "files/system_reason.h"
#include "raster/exceptions.h"
#include "raster/messages.h"

namespace {

constexpr int kMaxSymbolicLinks = 40;  // as the kernel follows them

// A failed system call's errno, carried to where the message is made.
struct SystemError {
  int Error;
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

// Removes the temporaries of this host's saves that were killed: those of
// processes that no longer run, and this process's own (it saves one file
// at a time, so any of its own is left from a save that could not clean
// up), unless someone holds the lock a save keeps on its temporary.
void RemoveLeftoverTemporaries(int folder) {
  const int listingFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listingFd < 0) return;  // a folder that cannot be listed keeps what it has
  DIR* listing = ::fdopendir(listingFd);
  if (!listing) {
    ::close(listingFd);
    return;
  }
  const QByteArray thisHost = TemporaryHostName();
  while (const dirent* entry = ::readdir(listing)) {
    const QByteArray name(entry->d_name);
    QByteArray host;
    pid_t pid = 0;
    if (!IsTemporaryFileName(name, &host, &pid) || host != thisHost) continue;
    if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
    const Descriptor file(
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {
    }, named{};
    if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save still writes it
    // Removed only while it is still the file that was locked.
    if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino) {
      continue;
    }
    ::unlinkat(folder, name.constData(), 0);
  }
  ::closedir(listing);
}

// A new file in the folder for the content: unnamed where the filesystem
// has them, else under a temporary name (temporaryName is then set).
int CreateTemporary(int folder, const Target& target, mode_t mode, for_tests::TemporaryFiles kind,
                    QByteArray& temporaryName) {
#ifdef O_TMPFILE
  if (kind == for_tests::TemporaryFiles::UnnamedWhereSupported) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    // Filesystems without unnamed files say so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw SystemError{errno};
  }
#else
  (void)kind;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = TemporaryFileName(target.Name, TemporaryHostName(), ::getpid(), UniqueNamePart());
    const int fd = ::openat(folder, temporaryName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) throw SystemError{errno};
  }
  throw SystemError{EEXIST};
}

// A file's extended attributes, names with their values; nothing when they
// cannot be read. Read through the open file, or by its path where it may
// not be opened.
using Attributes = std::map<QByteArray, QByteArray>;
std::optional<Attributes> ReadAttributes(int fd, const QByteArray& path) {
  const auto list = [&](char* names, std::size_t size) {
    return fd >= 0 ? ::flistxattr(fd, names, size) : ::llistxattr(path.constData(), names, size);
  };
  const auto get = [&](const char* name, void* value, std::size_t size) {
    return fd >= 0 ? ::fgetxattr(fd, name, value, size) : ::lgetxattr(path.constData(), name, value, size);
  };
  Attributes attributes;
  QByteArray names;
  for (int attempt = 0;; ++attempt) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return attributes;  // a filesystem without them
    if (size < 0) return std::nullopt;
    names.resize(size);
    const ssize_t got = list(names.data(), static_cast<std::size_t>(names.size()));
    if (got >= 0) {
      names.truncate(got);
      break;
    }
    if (errno != ERANGE || attempt >= 10) return std::nullopt;  // grown since it was measured: again
  }
  for (const QByteArray& name : names.split('\0')) {
    if (name.isEmpty()) continue;
    QByteArray value;
    for (int attempt = 0;; ++attempt) {
      const ssize_t size = get(name.constData(), nullptr, 0);
      if (size < 0) return std::nullopt;
      value.resize(size);
      const ssize_t got = get(name.constData(), value.data(), static_cast<std::size_t>(value.size()));
      if (got >= 0) {
        value.truncate(got);
        break;
      }
      if (errno != ERANGE || attempt >= 10) return std::nullopt;
    }
    attributes[name] = value;
  }
  return attributes;
}

// The file a new one is to replace, as it was found.
struct OldFile {
  QByteArray Path;  // folder and name, for listing where it may not be read, and for the libraries' messages
  struct stat Status {};
  Descriptor File;  // opened for reading its attributes; none where it may not be read
};

// Gives the new file what the old one has: its owner and group, its access
// list, its mode and every other extended attribute, then checks that it
// has them all. Nothing is predicted: what this process may give (only the
// superuser gives a file away, and not in a user namespace to an owner
// outside it, nor on a share that maps it to nobody) shows afterwards.
// False when the new file could not be made the old one's equal; it is then
// not to take the old file's place.
bool KeepWhatTheFileHas(int fd, const OldFile& old) {
  // A member of the group may still give that, where the owner cannot be.
  if (::fchown(fd, old.Status.st_uid, old.Status.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.Status.st_gid) != 0) {
    // Neither could be given: the check below finds it.
  }
  const std::optional<Attributes> had = ReadAttributes(old.File.Get(), old.Path);
  std::optional<Attributes> has = ReadAttributes(fd, {});
  if (!had || !has) return false;
  // A file with none, made where new files get none (no default access
  // list in the folder), needs only its owner and mode.
  if (!had->empty() || !has->empty()) {
    if (old.File.Get() < 0) return false;  // attributes that cannot be read cannot be copied
    // The access list first (it sets the mode's permission bits, the group's
    // being its mask), then every other attribute that is the file's own.
    if (::perm_copy_fd(old.Path.constData(), old.File.Get(), "", fd, nullptr) != 0) return false;
    if (::attr_copy_fd(old.Path.constData(), old.File.Get(), "", fd, nullptr, nullptr) != 0) return false;
  }
  // The whole mode last: a change of owner clears the set-user-ID bits, and
  // so does a write by a process that may not keep them.
  if (::fchmod(fd, old.Status.st_mode & 07777) != 0) return false;
  struct stat made {};
  if (::fstat(fd, &made) != 0 || made.st_uid != old.Status.st_uid || made.st_gid != old.Status.st_gid ||
      (made.st_mode & 07777) != (old.Status.st_mode & 07777)) {
    return false;
  }
  has = ReadAttributes(fd, {});
  return has && *has == *had;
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

// Bytes held whole, as content given in one piece.
FileContent WholeContent(const QByteArray& data) {
  return [&data](const std::function<void(std::span<const std::uint8_t>)>& write) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())));
  };
}

// Writes the content from the start of the file and cuts the file where it
// ends, then syncs it: the file's whole content is the content once this
// succeeds. Throws what the content throws.
bool WriteWhole(int fd, const FileContent& content) {
  if (::lseek(fd, 0, SEEK_SET) != 0 || !WriteContent(fd, content)) return false;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  return end >= 0 && ::ftruncate(fd, end) == 0 && ::fdatasync(fd) == 0;
}

// Whether replacing the file by a new one would surely lose something:
// other names of it would keep the old content, or the folder does not let
// a file be made or renamed in it. What else a new file may lack is found
// by giving it all and looking (KeepWhatTheFileHas).
bool MustWriteInPlace(int folder, const Target& target) {
  return target.Status.st_nlink > 1 || ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0;
}

// Syncs a folder, so that the entries made or renamed in it last. A folder
// that could only be opened as a path, or a filesystem that syncs no
// folders, is left to the system.
bool SyncFolder(int folder) { return ::fsync(folder) == 0 || errno == EBADF || errno == EINVAL || errno == EROFS; }

// Gives an unnamed file (O_TMPFILE) a name in folder, one that makeName
// makes and no entry has yet. Throws SystemError.
QByteArray LinkUnnamed(int fd, int folder, const std::function<QByteArray()>& makeName) {
  // A link is made through the process's own view of the file: linking by
  // its descriptor alone (AT_EMPTY_PATH) takes a privilege.
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray name = makeName();
    if (::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0) return name;
    if (errno != EEXIST) throw SystemError{errno};
  }
  throw SystemError{EEXIST};
}

// The full path of the file as the system finds it: its folder with every
// link and ".." resolved, so that a person can tell which file it was.
QByteArray SystemPath(const Target& target) {
  char* resolved = ::realpath(target.Folder.constData(), nullptr);
  if (!resolved) return FilePath(target.Folder + '/' + target.Name).Absolute().Bytes();
  QByteArray folder(resolved);
  std::free(resolved);
  return (folder.endsWith('/') ? folder : folder + '/') + target.Name;
}

// A copy of a file's old content, kept while the file is written over.
struct Backup {
  Descriptor Folder;
  QByteArray Name;
  QByteArray Path;  // where it is, as the messages show it
  void Remove() const { ::unlinkat(Folder.Get(), Name.constData(), 0); }
};

// A synced copy of content in the folder under a name that makeName makes,
// with the folder synced too, so that the copy outlasts a power loss. Where
// the filesystem has unnamed files, it is named only once it is whole: a
// kill while it is written leaves no part of it to be taken for a copy.
// Empty when it could not be made, with error set to why.
QByteArray WriteBackupIn(int folder, const std::function<QByteArray()>& makeName, const QByteArray& content,
                         int& error) {
  QByteArray name;
  try {
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#endif
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      name = makeName();
      fd = ::openat(folder, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) {
        name.clear();
        throw SystemError{errno};
      }
    }
    if (fd < 0) {
      name.clear();
      throw SystemError{EEXIST};
    }
    Descriptor backup(fd);
    errno = 0;
    if (!WriteContent(fd, WholeContent(content)) || ::fdatasync(fd) != 0) throw SystemError{errno == 0 ? EIO : errno};
    if (name.isEmpty()) name = LinkUnnamed(fd, folder, makeName);
    if (backup.Close() != 0 || !SyncFolder(folder)) throw SystemError{errno};
    return name;
  } catch (const SystemError& failure) {
    if (!name.isEmpty()) ::unlinkat(folder, name.constData(), 0);
    error = failure.Error;
    return {};
  }
}

// The folder of the user's temporary files: $TMPDIR, else /tmp.
QByteArray TemporaryFolder() {
  const QByteArray folder = qgetenv("TMPDIR");
  return folder.isEmpty() ? QByteArrayLiteral("/tmp") : folder;
}

// A synced copy of the file's old content, kept while the file is written
// over: beside it where its folder takes one, else in the user's temporary
// folder under the file's full path made a name. Throws SystemError with
// why the first place tried refused, when neither takes it: the old
// content is not written over with no copy of it kept.
Backup MakeBackup(int folder, const Target& target, const QByteArray& content) {
  const QByteArray path = SystemPath(target);
  int firstError = 0;
  if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0) {
    const QByteArray name = WriteBackupIn(
        folder, [&] { return BackupFileName(target.Name, UniqueNamePart()); }, content, firstError);
    if (!name.isEmpty()) {
      return Backup{Descriptor(::fcntl(folder, F_DUPFD_CLOEXEC, 0)), name, path.left(path.lastIndexOf('/') + 1) + name};
    }
  }
  const QByteArray temporaries = TemporaryFolder();
  Descriptor other(::open(temporaries.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int error = other.Get() < 0 ? errno : 0;
  if (other.Get() >= 0) {
    const QByteArray name = WriteBackupIn(
        other.Get(), [&] { return TemporaryFolderBackupName(path, UniqueNamePart()); }, content, error);
    if (!name.isEmpty()) {
      return Backup{std::move(other), name, FilePath(temporaries + '/' + name).Absolute().Bytes()};
    }
  }
  throw SystemError{firstError != 0 ? firstError : error};
}

}  // namespace

void FailWritesPastTheFileSizeLimit() {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  ::sigaction(SIGXFSZ, &ignored, nullptr);
}

namespace {

// Writes data over the file itself, keeping its every name, owner, mode and
// attribute. The old content is read first and kept in memory and in a
// synced backup (MakeBackup); a write that fails puts the old content back.
// The backup goes once the new content is synced, or once the old is back;
// where that fails too, the message names the backup that holds it.
void WriteInPlace(int folder, const Target& target, const FileContent& content, const QString& shownName,
                  const std::function<EFCreateError(int)>& cannotCreate,
                  const std::function<EFCreateError(mode_t)>& notAFile) {
  Descriptor file(::openat(folder, target.Name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) throw cannotCreate(errno);
  struct stat opened {};
  if (::fstat(file.Get(), &opened) != 0) throw cannotCreate(errno);
  // The name may have been given to something else since it was looked at.
  if (!S_ISREG(opened.st_mode)) throw notAFile(opened.st_mode);
  QByteArray old;
  if (!ReadToEnd(file.Get(), old)) throw cannotCreate(errno);
  std::optional<Backup> backup;
  try {
    backup.emplace(MakeBackup(folder, target, old));
  } catch (const SystemError& failure) {
    throw cannotCreate(failure.Error);
  }
  auto oldContentKept = [&] {
    return EWriteError(message::OldContentKeptIn(shownName, FilePath(backup->Path).Shown()));
  };
  // What the content throws as it is made, or a write that stops, ends
  // with the old content put back.
  auto putBack = [&] {
    if (!WriteWhole(file.Get(), WholeContent(old))) throw oldContentKept();
    backup->Remove();
  };
  bool written = false;
  try {
    written = WriteWhole(file.Get(), content);
  } catch (...) {
    putBack();
    throw;
  }
  if (!written) {
    putBack();
    throw EWriteError(message::StreamWriteError());
  }
  if (file.Close() != 0) throw oldContentKept();
  backup->Remove();
}

// ReplaceFileContents with the kind of temporary file asked for.
void Replace(const FilePath& fileName, const FileContent& content, for_tests::TemporaryFiles temporaries) {
  const QString shownName = fileName.Absolute().Shown();
  auto cannotCreateBecause = [&](const QString& reason) {
    return EFCreateError(message::CannotCreateFile(shownName, reason));
  };
  auto cannotCreate = [&](int error) { return cannotCreateBecause(SystemReason(error)); };
  auto writeError = [] { return EWriteError(message::StreamWriteError()); };

  Target target;
  int folderFd = -1;
  try {
    target = FindTarget(fileName.Bytes());
    // Renaming over a device, a named pipe or a socket would put an
    // ordinary file in its place: only files are replaced.
    if (target.Exists && !S_ISREG(target.Status.st_mode))
      throw cannotCreateBecause(NotARegularFile(target.Status.st_mode));
    // Renaming over the file would get past its write protection, and a
    // read-only filesystem should be named as the reason.
    if (target.Exists &&
        ::faccessat(AT_FDCWD, (target.Folder + '/' + target.Name).constData(), W_OK, AT_EACCESS) != 0) {
      throw SystemError{errno};
    }
    // Opened for reading where it may be, so that it can be synced.
    folderFd = ::open(target.Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) folderFd = ::open(target.Folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) throw SystemError{errno};
  } catch (const SystemError& failure) {
    throw cannotCreate(failure.Error);
  }
  const Descriptor folder(folderFd);
  auto writeInPlace = [&] {
    WriteInPlace(folder.Get(), target, content, shownName, cannotCreate,
                 [&](mode_t mode) { return cannotCreateBecause(NotARegularFile(mode)); });
  };
  if (target.Exists && MustWriteInPlace(folder.Get(), target)) {
    writeInPlace();
    return;
  }
  // What the new file is to have of the old one: read from the file itself
  // where it may be read, as it is now.
  OldFile old;
  if (target.Exists) {
    old.Path = target.Folder + '/' + target.Name;
    old.Status = target.Status;
    old.File = Descriptor(
        ::openat(folder.Get(), target.Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (old.File.Get() >= 0 && ::fstat(old.File.Get(), &old.Status) != 0) throw cannotCreate(errno);
    if (!S_ISREG(old.Status.st_mode)) throw cannotCreateBecause(NotARegularFile(old.Status.st_mode));
  }
  RemoveLeftoverTemporaries(folder.Get());

  // A replaced file's content stays private until its own mode is set.
  QByteArray temporaryName;
  int fd = -1;
  try {
    fd = CreateTemporary(folder.Get(), target, target.Exists ? 0600 : 0666, temporaries, temporaryName);
  } catch (const SystemError& failure) {
    throw cannotCreate(failure.Error);
  }
  Descriptor file(fd);
  // Held until the rename, so that no other save takes the temporary for a
  // killed one's (a folder shared between machines may hold it under a
  // process number that means nothing here).
  ::flock(file.Get(), LOCK_EX | LOCK_NB);
  auto removeTemporary = [&] {
    if (!temporaryName.isEmpty()) ::unlinkat(folder.Get(), temporaryName.constData(), 0);
  };
  // Where the new file cannot be the old one's equal, the old file is
  // written in place instead: before any content is written, and again
  // once it is, since a write may clear the set-user-ID bits and file
  // capabilities.
  auto keptAll = [&] { return !target.Exists || KeepWhatTheFileHas(file.Get(), old); };
  if (!keptAll()) {
    removeTemporary();
    writeInPlace();
    return;
  }
  bool written = false;
  try {
    written = WriteContent(file.Get(), content);
  } catch (...) {
    removeTemporary();  // the content could not be made
    throw;
  }
  if (!written) {
    removeTemporary();
    throw writeError();
  }
  if (!keptAll()) {
    removeTemporary();
    writeInPlace();
    return;
  }
  // The owner, mode and attributes are synced with the content.
  if (::fsync(file.Get()) != 0) {
    removeTemporary();
    throw writeError();
  }
  if (temporaryName.isEmpty()) {
    // An unnamed file gets a temporary name first: a link cannot replace.
    try {
      temporaryName = LinkUnnamed(file.Get(), folder.Get(), [&] {
        return TemporaryFileName(target.Name, TemporaryHostName(), ::getpid(), UniqueNamePart());
      });
    } catch (const SystemError& failure) {
      throw cannotCreate(failure.Error);
    }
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
  // The content was synced before the rename; a late failure that only the
  // close reports (some network filesystems) still means it was not written.
  if (file.Close() != 0) throw writeError();
  // The rename itself lasts only once the folder is synced.
  if (!SyncFolder(folder.Get())) throw writeError();
}

}  // namespace

void ReplaceFileContents(const FilePath& fileName, const QByteArray& data) {
  Replace(fileName, WholeContent(data), for_tests::TemporaryFiles::UnnamedWhereSupported);
}

void ReplaceFileContents(const FilePath& fileName, const FileContent& content) {
  Replace(fileName, content, for_tests::TemporaryFiles::UnnamedWhereSupported);
}

void for_tests::ReplaceFileContents(const FilePath& fileName, const QByteArray& data, TemporaryFiles temporaries) {
  Replace(fileName, WholeContent(data), temporaries);
}
