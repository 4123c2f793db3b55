// The header (brand and tab bar), the footer (status line and controller hints) and the busy
// overlay.

#include <imgui.h>

#include <algorithm>

#include "base/text.h"
#include "ui/ellipsis_label.h"
#include "ui/fonts.h"
#include "ui/launcher_app.h"
#include "ui/widgets.h"
#include "ui/window_strips.h"
#include "ui/window_texts.h"

namespace vellomar {
namespace {

constexpr uint32_t kOrange = 0xff8a1c;
const ImVec2 kTabButtonSize(104, 36);
constexpr float kTabTextSize = 14;

// Places the next item so that a block of `height` sits centred in a row of `row_height`
// starting at `row_top`.
void centre_vertically(float row_top, float row_height, float height) {
  ImGui::SetCursorPosY(row_top + (row_height - height) / 2);
}

void draw_brand() {
  ImGui::BeginGroup();
  colored_label("VELLOMAR", 26, kOrange);
  colored_label("Burnout Paradise PC \u2022 Big Surf Island \u2022 DLC \u2022 FSR 3.1", 12.5f,
                0x9baac3);
  ImGui::EndGroup();
}

float tab_button_width(Tab tab) {
  float padding = ImGui::GetStyle().FramePadding.x;
  return std::max(kTabButtonSize.x, text_extent(tab_name(tab), kTabTextSize).x + 2 * padding);
}

float brand_height() {
  return text_extent("VELLOMAR", 26).y + ImGui::GetStyle().ItemSpacing.y +
         text_extent("B", 12.5f).y;
}

}  // namespace

float header_row_height() {
  return std::max(brand_height(), kTabButtonSize.y);
}

float footer_row_height() {
  return std::max(text_extent("X", 13).y, text_extent("X", 12).y);
}

void LauncherApp::draw_header() {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImVec2 brand = ImVec2(0, brand_height());
  float row_height = header_row_height();
  float row_top = ImGui::GetCursorPosY();
  float left = ImGui::GetCursorPosX();

  centre_vertically(row_top, row_height, brand.y);
  draw_brand();

  // The tab bar fills the row from its right edge: PLAY, PROFILES, SETTINGS, UPDATES.
  float width = 0;
  for (Tab each : kTabs)
    width += tab_button_width(each);
  width += style.ItemSpacing.x * 3;
  float right = left + ImGui::GetContentRegionAvail().x;
  float x = std::max(left, right - width);
  for (Tab each : kTabs) {
    bool selected = tab == each;
    ImGui::SetCursorPos(ImVec2(x, row_top + (row_height - kTabButtonSize.y) / 2));
    std::string label(tab_name(each));
    if (colored_button(label.c_str(), kTabTextSize, selected ? kOrange : 0x161b26,
                       selected ? 0x000000 : 0xffffff, 6, kTabButtonSize)) {
      tab = each;
      focus = 0;
    }
    x += tab_button_width(each) + style.ItemSpacing.x;
  }
  ImGui::SetCursorPosY(row_top + row_height);
  ImGui::Dummy(ImVec2(0, 0));
}

void LauncherApp::draw_footer() {
  std::string hints = hint_line_text(gamepad.pad_name, gamepad.is_playstation);
  // The status may carry texts from outside (a server's answer, a system error): shown on the
  // footer's one line.
  const std::string shown_status = one_line_text(status);
  float status_height = text_extent(shown_status, 13).y;
  ImVec2 hints_size = text_extent(hints, 12);
  float row_height = footer_row_height();
  float row_top = ImGui::GetCursorPosY();
  float left = ImGui::GetCursorPosX();
  float right = left + ImGui::GetContentRegionAvail().x;

  // The hints keep their place at the row's right edge; the status gets the room left of them
  // and is cut to it, with the whole text under the mouse.
  float hints_left = std::max(left, right - hints_size.x);
  float status_room = hints_left - ImGui::GetStyle().ItemSpacing.x - left;
  centre_vertically(row_top, row_height, status_height);
  ellipsis_label(shown_status, 13, status_is_error ? 0xf87171 : 0x94d2bd, status_room);
  ImGui::SetCursorPos(ImVec2(hints_left, row_top + (row_height - hints_size.y) / 2));
  colored_label(hints, 12, 0xa0afc8);
  ImGui::SetCursorPosY(row_top + row_height);
  ImGui::Dummy(ImVec2(0, 0));
}

void draw_busy_progress(std::string_view progress_text, float progress) {
  // One line, whatever the manifest's version holds.
  colored_label(one_line_text(progress_text), kBodyTextSize, 0x38bdf8);
  std::string caption = busy_percent_text(progress);
  float width = std::max(96.0f, ImGui::GetContentRegionAvail().x);
  ImGui::ProgressBar(busy_bar_fraction(progress), ImVec2(width, 0), caption.c_str());
}

void LauncherApp::draw_page(FrameContext& frame) {
  if (busy) {
    framed_box("##busy", BoxStyle{.fill = 0x182234, .rounding = 8, .margin = ImVec2(12, 12)},
               [this] { draw_busy_progress(progress_text, progress); });
    ImGui::Dummy(ImVec2(0, 10));
  }
  switch (tab) {
    case Tab::PLAY:
      draw_play_page(frame);
      break;
    case Tab::PROFILES:
      draw_profiles_page();
      break;
    case Tab::SETTINGS:
      draw_settings_page();
      break;
    case Tab::UPDATES:
      draw_updates_page();
      break;
  }
}

}  // namespace vellomar
