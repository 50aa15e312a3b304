/*
 * Points the standard error descriptor at /dev/null for the outermost hold and restores it
 * afterwards, with one process-wide lock held throughout.
 */
#include "formats/standard_error_held.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::recursive_mutex& Holding() {
  static std::recursive_mutex holding;
  return holding;
}
thread_local int depth = 0;  // this thread's holds, one inside another
}  // namespace

StandardErrorHeld::StandardErrorHeld() : lock_(Holding()) {
  if (depth++ > 0) return;
  std::fflush(stderr);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) return;
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0 && ::dup2(nowhere, STDERR_FILENO) < 0) {
    ::close(saved_);
    // Tells the destructor there is nothing to restore.
    saved_ = -1;
  }
  ::close(nowhere);
}

StandardErrorHeld::~StandardErrorHeld() {
  if (--depth > 0) return;
  if (saved_ < 0) return;
  // Text still buffered from the hold must go to /dev/null, before the descriptor is switched
  // back.
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}
