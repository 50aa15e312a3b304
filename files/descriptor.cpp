/*
 * Owns a file descriptor, with -1 standing for none, and reads through one: ReadToEnd grows its
 * buffer and has ReadFromFile fill the new part, taking a short count as the end of the file.
 */
#include "files/descriptor.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int Descriptor::Close() {
  const int result = ::close(fd_);
  // Cleared even when close fails, so the destructor cannot close a number the system may since
  // have given to another file.
  fd_ = -1;
  return result;
}

std::optional<std::size_t> ReadFromFile(int fd, std::span<char> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // Pieces of at most 1 GiB: some systems refuse larger single reads.
    const std::size_t piece = std::min(bytes.size() - filled, std::size_t{1} << 30);
    const ssize_t got = ::read(fd, bytes.data() + filled, piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

bool ReadToEnd(int fd, QByteArray& content) {
  for (;;) {
    const qsizetype had = content.size();
    // Grows by what it holds, at least 64 KiB at a time.
    const qsizetype more = std::max<qsizetype>(had, qsizetype{1} << 16);
    content.resize(had + more);
    const std::optional<std::size_t> got =
        ReadFromFile(fd, std::span(content.data() + had, static_cast<std::size_t>(more)));
    if (!got) {
      // Kept across resize, which may change errno before the caller reads it.
      const int error = errno;
      content.resize(had);
      errno = error;
      return false;
    }
    content.resize(had + static_cast<qsizetype>(*got));
    // From empty content, a 100000-byte file takes two rounds: 65536 bytes fill the first, 34464
    // of 65536 end the second.
    if (static_cast<qsizetype>(*got) < more) return true;
  }
}
