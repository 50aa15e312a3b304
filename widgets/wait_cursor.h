// The wait cursor over the whole program while an operation that can take
// long on a large picture runs (Open, Save, rotation, flood fill).
#pragma once

class WaitCursor {
 public:
  WaitCursor();
  // Performs the repaints the operation scheduled at once, before the input
  // that queued up meanwhile is handled, and then gives the cursor back.
  // When a failure ends the operation they are left to the event loop.
  ~WaitCursor();

  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  int failuresBefore_;
};
