// Limits on the size of the files a process writes, as a full disk stops
// writing part-way.
#pragma once

#include <QProcess>
#include <csignal>
#include <sys/resource.h>

// Starts a program as a shell does under `ulimit -f`: with a limit on the
// size of the files it writes, and the limit's signal at its default
// disposition, which ends a process that writes past the limit unless the
// process itself ignores the signal.
inline void LimitFileSize(QProcess& process, rlim_t bytes) {
  process.setChildProcessModifier([bytes] {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_DFL);
  });
}

// Sets a limit on the size of files this process writes while it lives; a
// write past it fails (its signal is ignored) instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};
