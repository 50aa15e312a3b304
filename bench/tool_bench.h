// The controls the tools read, built outside any window, for benchmarks of
// the pointer dispatch.
#pragma once

#include <array>
#include <memory>

#include "raster/bitmap.h"
#include "widgets/controls.h"
#include "widgets/image.h"
#include "tools/tool_controls.h"

// The controls the tools read, outside any window, with one tool chosen.
class ToolBench {
 public:
  ToolBench(int side, TSpeedButton* ToolControls::*tool) {
    area_.Stretch = true;
    area_.SetBounds(0, 0, 722, 527);
    const bool small = side == 722;
    area_.Picture().SetGraphic(std::make_unique<TBitmap>(side, small ? 527 : side));
    for (TImage* indicator : {&foreground_, &background_}) indicator->SetBounds(0, 0, 25, 25);
    controls.Image1 = &area_;
    controls.Image2 = &foreground_;
    controls.Image3 = &background_;
    controls.Edit1 = &size_;
    controls.Edit2 = &text_;
    std::size_t next = 0;
    for (auto slot : {&ToolControls::SBLine, &ToolControls::SBRectangle, &ToolControls::SBEllipse, &ToolControls::SBPen,
                      &ToolControls::SBErase, &ToolControls::SBRect, &ToolControls::SBFillRec, &ToolControls::SBBrush,
                      &ToolControls::SBText}) {
      controls.*slot = &buttons_[next++];
    }
    (controls.*tool)->SetDown(true);
  }
  ToolControls controls;
  TEdit& Size() { return size_; }
  TEdit& Text() { return text_; }

 private:
  TImage area_, foreground_, background_;
  TEdit size_, text_;
  std::array<TSpeedButton, 9> buttons_;
};
