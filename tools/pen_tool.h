// The freehand pen: a chain of one-pixel segments through every reported point.
#pragma once

#include "tools/tool_controls.h"

void PenPress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y);
void PenMove(TCanvas& canvas, std::int32_t X, std::int32_t Y);
