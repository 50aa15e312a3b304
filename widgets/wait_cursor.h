// The wait cursor over the whole program while an operation that can take
// long on a large picture runs (Open, Save, rotation, flood fill).
#pragma once

class TWaitCursor {
 public:
  TWaitCursor();
  // Performs the repaints the operation scheduled at once, before the input
  // that queued up meanwhile is handled, and then gives the cursor back.
  // When a failure ends the operation they are left to the event loop.
  ~TWaitCursor();

  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  int failuresBefore_;
};
