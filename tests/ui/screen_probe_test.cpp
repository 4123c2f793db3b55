/*
 * Renders one plain 400x300 window with a coloured label and a custom-coloured button in a
 * throwaway ImGui context. Checks that ScreenProbe reads back their text, colour, order, fill and
 * line, then clicks at the found button centre.
 */
#include "ui/screen_probe.h"

#include <gtest/gtest.h>

namespace vellomar::testing {
namespace {

// The probe reads back what a plain frame drew: a label's place and colour, a button's fill,
// and a click at a found label reaching the button.
TEST(ScreenProbe, FindsDrawnTextItsColourAndTheFillBelowIt) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No settings file is read or written by the test.
  io.IniFilename = nullptr;
  io.DisplaySize = {400, 300};
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // The atlas must be built before NewFrame, and its glyph texture coordinates are what the probe
  // matches.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

  int clicks = 0;
  // Feeds the mouse state, then builds and renders one full frame, so each call leaves fresh draw
  // data behind.
  auto frame = [&](ImVec2 mouse, bool down) {
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::Begin("probe", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextColored(ImVec4(0.2f, 0.4f, 0.6f, 1.0f), "Latest Runtime: v2");
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0x1e, 0x5f, 0x41, 0xff));
    if (ImGui::Button("Check Now")) ++clicks;
    ImGui::PopStyleColor();
    ImGui::End();
    ImGui::Render();
  };
  frame({-1, -1}, false);
  // Built after the first Render, so it reads that frame.
  ScreenProbe probe;
  FoundText label = probe.only("Latest Runtime: v2");
  EXPECT_EQ(label.colour, ImGui::GetColorU32(ImVec4(0.2f, 0.4f, 0.6f, 1.0f)));
  FoundText button = probe.only("Check Now");
  EXPECT_GT(button.min.y, label.max.y);
  EXPECT_EQ(probe.fill_at(button.centre()), rgb(0x1e5f41));
  EXPECT_EQ(probe.line_between(label.min.y, label.max.y), "Latest Runtime: v2");
  EXPECT_TRUE(probe.find("Nothing here").empty());

  // The button fires on release over the item: one frame to hover, one to press and one to release
  // give exactly one click.
  frame(button.centre(), false);
  frame(button.centre(), true);
  frame(button.centre(), false);
  EXPECT_EQ(clicks, 1);
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace vellomar::testing
