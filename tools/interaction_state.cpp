/*
 * Defines the single copy of the gesture state that presses, moves and releases share, and its
 * common reset.
 */
#include "tools/interaction_state.h"

std::int32_t StartX = 0;
std::int32_t StartY = 0;
std::int32_t LineEndX = 0;
std::int32_t LineEndY = 0;
TRect MarkRect;
TRect SourceRect;
bool Dragging = false;
bool Selected = false;
bool Moving = false;

void ResetInteractionState() {
  StartX = StartY = LineEndX = LineEndY = 0;
  MarkRect = SourceRect = TRect{};
  Dragging = Selected = Moving = false;
}
