// The eraser: 18 x 18 squares of the background colour at every reported
// point, inside a 20 x 20 dotted marker that follows the pointer.
#pragma once

#include "tools/tool_controls.h"

void EraserPress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y);
void EraserMove(TCanvas& canvas, std::int32_t X, std::int32_t Y);
void EraserRelease(TCanvas& canvas);
