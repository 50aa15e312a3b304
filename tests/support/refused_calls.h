// System calls that fail, for the tests of what the editor does when the
// system refuses it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Makes the given system calls fail with EPERM in this process from now
// on, through a seccomp filter, which cannot be taken back: for a child.
// Empty when done, else why not (qemu's user emulation takes no filters).
inline std::string RefuseSystemCalls(std::initializer_list<long> calls) {
#if defined(__x86_64__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
  return "no system call filter for this processor";
#endif
  std::vector<sock_filter> program{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const long call : calls) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    return std::string("no system call filter here: ") + std::strerror(errno);
  }
  // Each call is refused before its arguments are looked at: a descriptor
  // of -1 gives EPERM, not EBADF (an emulator may run the filter on calls
  // of its own processor's numbers instead).
  for (const long call : calls) {
    if (::syscall(call, -1, 0, 0, 0, 0) != -1 || errno != EPERM) return "the system call filter does not hold here";
  }
  return {};
}

// Whether system calls can be refused here, tried in a child.
inline bool SystemCallsCanBeRefused() {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) ::_exit(RefuseSystemCalls({SYS_getppid}).empty() ? 0 : 1);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
