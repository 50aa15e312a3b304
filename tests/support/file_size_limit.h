// Starting a program as a shell does under `ulimit -f`: with a limit on the
// size of the files it writes, and the limit's signal at its default
// disposition, which ends a process that writes past the limit unless the
// process itself ignores the signal.
#pragma once

#include <QProcess>
#include <csignal>
#include <sys/resource.h>

inline void LimitFileSize(QProcess& process, rlim_t bytes) {
  process.setChildProcessModifier([bytes] {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_DFL);
  });
}
