// The process's resident memory, and its peak since it was last set back,
// as the system counts them (/proc/self/status).
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A field of the status in megabytes: "VmRSS:" now, "VmHWM:" at the peak.
inline double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024;
  }
  return 0;
}

// Sets the peak back to what is resident now.
inline void ResetPeakMegabytes() { std::ofstream("/proc/self/clear_refs") << "5"; }
