// The flood fill: the connected area of the pressed pixel's colour painted
// in the foreground (left button) or background colour (any other).
#pragma once

#include "tools/tool_controls.h"

void FillPress(TCanvas& canvas, const ToolControls& controls, TMouseButton Button, std::int32_t X, std::int32_t Y);
