// The gesture data the tools keep between pointer events.
#pragma once

#include <cstdint>

#include "raster/types.h"

// One module-level object shared by every tool, so that a gesture begun with
// one tool is seen by the next: the frame tools share one rubber frame, one
// selection and one set of flags, whichever of them left them.
struct InteractionState;
extern InteractionState Interaction;

struct InteractionState {
  // The point of the last press on the image area, set by the dispatch at
  // every press with any button; while a selection moves, the pointer
  // position of its last move. A press on the palette grid leaves it.
  std::int32_t StartX = 0;
  std::int32_t StartY = 0;
  // The far end of the rubber line now on the picture: the press point until
  // the first move.
  std::int32_t LineEndX = 0;
  std::int32_t LineEndY = 0;
  // The dotted frame last drawn: the eraser's marker, the rubber frame or the
  // selection's frame. Drawing it again removes it.
  TRect MarkRect;
  // Where a moving selection started: its pixels come from the snapshot there.
  TRect SourceRect;
  // The three flags of the frame tools: a rubber frame is being dragged, a
  // selection exists, a selection is being moved. A release clears Dragging
  // and Moving whichever tool is chosen; Selected outlives tool changes.
  bool Dragging = false;
  bool Selected = false;
  bool Moving = false;

  // Everything back to its start value: zero and false. For tests that build
  // several windows in one run.
  void Reset() { *this = InteractionState{}; }
};
