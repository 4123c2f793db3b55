#include "page_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vellomar::testing {

PageDriver::PageDriver(LauncherApp& app) : app_(app) {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = {1020, 680};
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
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
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
  if (app_.tab == Tab::PLAY) app_.draw_play_page(last_frame_);
  if (app_.tab == Tab::PROFILES) app_.draw_profiles_page();
  ImGui::End();
  if (app_.pending_delete) {
    bool remove = false;
    bool cancel = false;
    ImGui::SetNextWindowPos({io.DisplaySize.x / 2, io.DisplaySize.y / 2}, ImGuiCond_Always,
                            {0.5f, 0.5f});
    ImGui::Begin("CONFIRM DELETE SAVE", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize);
    app_.draw_delete_dialog(*app_.pending_delete, &remove, &cancel);
    ImGui::End();
    if (remove) {
      app_.confirm_delete();
    } else if (cancel) {
      app_.pending_delete.reset();
    }
  }
  ImGui::Render();
  close_requested_ = close_requested_ || last_frame_.close_requested;
}

void PageDriver::click_at(ImVec2 point) {
  frame(point, false);
  frame(point, true);
  frame(point, false);
}

void PageDriver::click(std::string_view label) {
  frame();
  DrawnText found = probe().only(label);
  click_at(found.centre());
}

void PageDriver::click_on_line_of(std::string_view line_mark, std::string_view label) {
  frame();
  ScreenProbe drawn;
  DrawnText mark = drawn.only(line_mark);
  for (const DrawnText& candidate : drawn.find(label)) {
    if (std::abs(candidate.centre().y - mark.centre().y) < 4) {
      click_at(candidate.centre());
      return;
    }
  }
  ADD_FAILURE() << "no " << label << " on the line of " << line_mark << "\n" << drawn.all_text();
}

}  // namespace vellomar::testing
