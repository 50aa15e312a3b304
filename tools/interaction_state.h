// The gesture data the tools keep between pointer events, as module-level
// variables shared by every tool: zero and false at start.
#pragma once

#include <cstdint>

#include "raster/types.h"

extern std::int32_t StartX;     // the last press point; while a selection moves, its last point
extern std::int32_t StartY;
extern std::int32_t LineEndX;   // the far end of the rubber line now on the picture
extern std::int32_t LineEndY;
extern TRect MarkRect;          // the dotted frame last drawn: eraser marker, rubber or selection frame
extern TRect SourceRect;        // where a moving selection started
extern bool Dragging;           // a rubber frame is being dragged
extern bool Selected;           // a selection exists
extern bool Moving;             // a selection is being moved

// Puts every variable back to its start value (for tests that build several
// windows in one run).
void ResetInteractionState();
