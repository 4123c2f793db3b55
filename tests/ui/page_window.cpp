/*
 * Drives a LauncherApp's real frame body with no window or GPU, through ImGui's own mouse, wheel,
 * text and key input. Each helper sets input on ImGuiIO and then draws the frames that consume it.
 * frame() clears the wheel, Ctrl and every key afterwards, so these last one frame, while the
 * mouse position and button persist. ImGui's clipboard calls read and write the public clipboard
 * string through a user-data pointer to this window.
 */
#include "page_window.h"

#include <gtest/gtest.h>

#include "ui/fonts.h"

namespace vellomar::testing {
namespace {

// The position in this array is the key's KeysDown index through KeyMap: Backspace 0, Enter 1, up
// to A 6.
constexpr ImGuiKey kMappedKeys[] = {ImGuiKey_Backspace, ImGuiKey_Enter, ImGuiKey_Escape,
                                    ImGuiKey_End,       ImGuiKey_Home,  ImGuiKey_V,
                                    ImGuiKey_A};

const char* clipboard_text(void* user_data) {
  return static_cast<PageWindow*>(user_data)->clipboard.c_str();
}

void set_clipboard_text(void* user_data, const char* text) {
  static_cast<PageWindow*>(user_data)->clipboard = text;
}

}  // namespace

PageWindow::PageWindow(ImVec2 size) {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = size;
  io.DeltaTime = 1.0f / 30;
  // -FLT_MAX is ImGui's "no mouse" position, so nothing is hovered until a helper moves the mouse.
  io.MousePos = {-FLT_MAX, -FLT_MAX};
  // Key index i stands for the i-th mapped key.
  for (int i = 0; i < static_cast<int>(std::size(kMappedKeys)); ++i)
    io.KeyMap[kMappedKeys[i]] = i;
  io.ClipboardUserData = this;
  io.GetClipboardTextFn = clipboard_text;
  io.SetClipboardTextFn = set_clipboard_text;
  load_window_fonts(io, 1.0f);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

PageWindow::~PageWindow() {
  ImGui::DestroyContext(context_);
}

void PageWindow::frame(LauncherApp& app) {
  ImGui::NewFrame();
  last_frame = FrameContext{};
  app.update_frame(last_frame);
  ImGui::Render();
  close_requested = close_requested || last_frame.close_requested;
  ImGuiIO& io = ImGui::GetIO();
  // Reset after the frame that consumed them, so one wheel turn or key press is not seen again.
  io.MouseWheel = 0;
  io.KeyCtrl = false;
  for (bool& down : io.KeysDown)
    down = false;
}

void PageWindow::settle(LauncherApp& app) {
  frame(app);
  frame(app);
}

void PageWindow::click_at(LauncherApp& app, ImVec2 point) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = point;
  // Each frame is split from the next by a change of button state: hover, press, release, then a
  // final frame showing the result.
  frame(app);  // hover
  io.MouseDown[0] = true;
  frame(app);
  io.MouseDown[0] = false;
  frame(app);
  frame(app);
}

void PageWindow::move_mouse_away(LauncherApp& app) {
  ImGui::GetIO().MousePos = {-FLT_MAX, -FLT_MAX};
  frame(app);
}

void PageWindow::click(LauncherApp& app, std::string_view label) {
  // ASSERT_FALSE returns from this void method, so nothing is clicked when the label was not
  // found.
  FoundText target = probe().only(label);
  ASSERT_FALSE(target.text.empty()) << "nothing to click for " << label;
  click_at(app, target.centre());
}

void PageWindow::type(LauncherApp& app, std::string_view text) {
  ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
  frame(app);
}

void PageWindow::press_key(LauncherApp& app, ImGuiKey key, bool ctrl) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = ctrl;
  // KeyMap turns the ImGuiKey into its index, e.g. Enter to 1. The first frame sees the key down
  // and clears it, and the second sees it released.
  io.KeysDown[io.KeyMap[key]] = true;
  frame(app);
  frame(app);
}

void PageWindow::scroll(LauncherApp& app, ImVec2 point, float wheel) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = point;
  frame(app);
  // Set after a hover frame so the wheel applies to the window under the point. It is used once
  // and then reset, and the last frame draws the scrolled page.
  io.MouseWheel = wheel;
  frame(app);
  frame(app);
}

}  // namespace vellomar::testing
