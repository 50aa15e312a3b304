// The straight line: a rubber line in the inverting pen mode while the
// pointer is dragged, then the final line to the release point.
#pragma once

#include "tools/tool_controls.h"

void LinePress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y);
void LineMove(TCanvas& canvas, std::int32_t X, std::int32_t Y);
void LineRelease(TCanvas& canvas, std::int32_t X, std::int32_t Y);
