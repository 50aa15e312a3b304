// The pointer dispatch: hands each press, move and release on the image
// area to the step of the chosen tool, in a fixed order of tests.
#pragma once

#include "widgets/mouse.h"
#include "tools/tool_controls.h"

// A press on the image area (the palette grid's presses never come here).
void PointerPress(const ToolControls& controls, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
void PointerMove(const ToolControls& controls, TShiftState Shift, std::int32_t X, std::int32_t Y);
void PointerRelease(const ToolControls& controls, TMouseButton Button, TShiftState Shift, std::int32_t X,
                    std::int32_t Y);
