/*
 * Runs LauncherApp::update in headless ImGui frames on a 1020 by 680 display and clicks widgets by
 * label through ImGui mouse state. The constructor creates and owns the ImGui context, and the
 * destructor destroys it. Every frame starts with an empty FrameContext, while close_requested_
 * keeps any close request seen by an earlier frame.
 */
#include "page_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/fonts.h"

namespace vellomar::testing {

PageDriver::PageDriver(LauncherApp& app) : app_(app) {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = {1020, 680};
  load_window_fonts(io, 1.0f);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // ImGui needs the font atlas built before the first NewFrame, and asking for its pixel data
  // builds it.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  // Boxes size themselves from the frame before: one frame to settle.
  frame();
}

PageDriver::~PageDriver() {
  ImGui::DestroyContext(context_);
}

void PageDriver::frame(ImVec2 mouse, bool pressed) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = mouse;
  io.MouseDown[0] = pressed;
  io.DeltaTime = 1.0f / 30;
  last_frame_ = FrameContext{};
  ImGui::NewFrame();
  app_.update(last_frame_);
  ImGui::Render();
  // Latched with ||, so a later frame without a request cannot clear it.
  close_requested_ = close_requested_ || last_frame_.close_requested;
}

// The first frame lets the widget under the point become hovered. The press in the second frame
// and the release in the third are what ImGui reports as a click.
void PageDriver::click_at(ImVec2 point) {
  frame(point, false);
  frame(point, true);
  frame(point, false);
}

void PageDriver::click(std::string_view label) {
  frame();
  FoundText found = probe().only(label);
  click_at(found.centre());
}

void PageDriver::click_on_line_of(std::string_view line_mark, std::string_view label) {
  frame();
  ScreenProbe drawn;
  FoundText mark = drawn.only(line_mark);
  for (const FoundText& candidate : drawn.find(label)) {
    // The same 4 px rule decides which candidate shares the mark's line.
    if (std::abs(candidate.centre().y - mark.centre().y) < 4) {
      click_at(candidate.centre());
      return;
    }
  }
  ADD_FAILURE() << "no " << label << " on the line of " << line_mark << "\n" << drawn.all_text();
}

}  // namespace vellomar::testing
