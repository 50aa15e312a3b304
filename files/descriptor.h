// An open file's descriptor, closed with its owner, and reading from it.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  int Get() const { return fd_; }
  // Closes now, giving close's own failure (a late write error on some
  // filesystems).
  int Close();

 private:
  int fd_;
};

// Reads from the file's current position until bytes is full or the file
// ends, and gives how many bytes it read; nothing, with errno set, when a
// read fails.
std::optional<std::size_t> ReadFromFile(int fd, std::span<char> bytes);

// Appends the rest of the file, from its current position, to content;
// false, with errno set, when a read fails. Throws std::bad_alloc when
// content cannot grow.
bool ReadToEnd(int fd, QByteArray& content);
