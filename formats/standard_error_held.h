// Standard error held shut while Qt decodes a PNG picture. libpng, beneath
// Qt's PNG reader, writes its errors ("libpng error: IHDR: CRC error") to
// standard error itself, past Qt's message handler; the picture still fails
// or opens as it would.
#pragma once

#include <mutex>

// While one lives, what is written to standard error goes nowhere. The
// process has one standard error, so holders on other threads wait; one
// thread may hold it again inside its own hold.
class StandardErrorHeld {
 public:
  StandardErrorHeld();
  ~StandardErrorHeld();
  StandardErrorHeld(const StandardErrorHeld&) = delete;
  StandardErrorHeld& operator=(const StandardErrorHeld&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  int saved_ = -1;  // the real standard error, kept by the outermost hold
};
