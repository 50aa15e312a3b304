// The process's address space, and a limit on it, for the tests of what
// the editor does when the system gives no more memory. A sanitizer's own
// mappings need more than such a limit leaves: tests that set one skip
// under a sanitizer.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

// The bytes of address space the process holds now.
inline std::uint64_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    std::uint64_t kilobytes = 0;
    if (key == "VmSize:" && status >> kilobytes) return kilobytes * 1024;
  }
  return 0;
}

// Whether the system holds a process to a lowered address-space limit:
// an emulator may take the limit without applying it. Tried in a child
// that asks for 64 MiB with room for 32 MiB.
inline bool AddressSpaceLimitHolds() {
  const std::uint64_t inUse = AddressSpaceInUse();
  if (inUse == 0) return false;
  const rlimit limit{inUse + (std::uint64_t{32} << 20), RLIM_INFINITY};
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(1);
    void* room = mmap(nullptr, std::size_t{64} << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    _exit(room == MAP_FAILED ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Lets the process take at most more bytes of address space beyond what it
// holds now; false when the limit could not be set.
inline bool LimitAddressSpace(std::uint64_t more) {
  const std::uint64_t inUse = AddressSpaceInUse();
  const rlimit limit{inUse + more, RLIM_INFINITY};
  return inUse != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}
