// The PLAY page: what a launch will use, the button that starts the game, and the four rows
// players change most often.

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "ui/fonts.h"
#include "ui/launcher_app.h"
#include "ui/layout.h"
#include "ui/play_summary.h"
#include "ui/row_items.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace vellomar {
namespace {

constexpr uint32_t kOrange = 0xff8a1c;
constexpr uint32_t kValueBlue = 0x38bdf8;
constexpr const char* kPlayLabel = "\u25b6   PLAY VELLOMAR";
constexpr float kPlayTextSize = 22;
constexpr float kPlayHeight = 58;

// The big orange button: lighter with a white outline while the PLAY row has the focus,
// whatever the pointer does; no outline otherwise. True when clicked.
bool play_button(bool focused) {
  float width = ImGui::GetContentRegionAvail().x;
  ImVec2 text = text_extent(kPlayLabel, kPlayTextSize);
  ImVec2 padding = ImGui::GetStyle().FramePadding;
  ImVec2 size(std::max(width, text.x + 2 * padding.x),
              std::max(kPlayHeight, text.y + 2 * padding.y));
  ImU32 fill = rgb(focused ? 0xffa537 : kOrange);
  ImGui::PushFont(window_font(kPlayTextSize));
  ImGui::PushStyleColor(ImGuiCol_Button, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(0x000000));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 10);
  bool clicked = ImGui::Button(kPlayLabel, size);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(4);
  ImGui::PopFont();
  if (focused) {
    // Inside the button's edge, so the 3 px stroke is not cut by the page's clipping.
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x + 1.5f, min.y + 1.5f),
                                        ImVec2(max.x - 1.5f, max.y - 1.5f), rgb(0xffffff), 10, 0,
                                        3);
  }
  return clicked;
}

// A switch row's check box (rightmost) and, to its left, the word for its value. The box is
// drawn first, so the word already shows this frame's click.
std::vector<RowItem> switch_items(const char* id, bool* value, bool* changed) {
  RowItem word = label_item(*value ? "Enabled" : "Disabled", kBodyTextSize, kLabelColour);
  word.draw = [value] {
    colored_label(*value ? "Enabled" : "Disabled", kBodyTextSize, kLabelColour);
  };
  return {checkbox_item(id, value, changed), word};
}

}  // namespace

void LauncherApp::draw_play_page(FrameContext& frame) {
  const ProfileSlot* active = active_slot_record(slots, game_config.save_slot);
  std::string driver = driver_name(active);

  // The status card: who drives with which save and settings, and the installed runtime.
  BoxStyle status_card{.fill = 0x141c2c,
                       .outline = 0x30405c,
                       .outline_width = 1,
                       .rounding = 10,
                       .margin = {18, 18}};
  framed_box("##play_status", status_card, [&] {
    RowItem title = label_item("ACTIVE DRIVER: " + driver, 18, 0xffffff);
    RowItem line = label_item(play_summary_line(game_config, slots), kBodyTextSize, 0xaab9d2);
    float spacing = ImGui::GetStyle().ItemSpacing.y;
    RowItem block{{std::max(title.size.x, line.size.x), title.size.y + spacing + line.size.y}, [&] {
                    ImGui::BeginGroup();
                    title.draw();
                    line.draw();
                    ImGui::EndGroup();
                  }};
    RowItem runtime =
        label_item("Runtime: " + one_line_text(runtime_label), kBodyTextSize, kValueBlue);
    draw_row({&block, 1}, {&runtime, 1});
  });
  add_space(14);

  if (play_button(focus == 0)) {
    focus = 0;
    play(frame);
  }
  add_space(10);

  // Row 1: the active save slot, stepped with the two arrows.
  int32_t slot_step = 0;
  card_frame("##play_slot", focus == 1, [&] {
    bool next = false;
    bool previous = false;
    RowItem label = label_item("Save Slot", 16, kStrongTextColour);
    std::string value = "Slot " + std::to_string(game_config.save_slot) + " \u2014 " + driver;
    RowItem right[] = {button_item("  \u25b6  ", &next), label_item(value, 15, kOrange),
                       button_item("  \u25c0  ", &previous)};
    draw_row({&label, 1}, right);
    if (next || previous) {
      focus = 1;
      slot_step = next ? 1 : -1;
    }
  });
  if (slot_step != 0) gamepad_adjust(slot_step);
  add_space(6);

  // Row 2: the licence name, edited on the on-screen keyboard.
  bool edit_name = false;
  card_frame("##play_name", focus == 2, [&] {
    RowItem label = label_item("License Name", 16, kStrongTextColour);
    RowItem right[] = {button_item("Edit Name (PC / Controller OSK)", &edit_name),
                       label_item(driver, kBodyTextSize, kValueBlue)};
    draw_row({&label, 1}, right);
  });
  if (edit_name) {
    focus = 2;
    open_name_editor(game_config.save_slot);
  }
  add_space(6);

  // Rows 3 and 4: switches kept in launcher.json; config.ini is not touched by them.
  struct Switch {
    uint64_t row;
    const char* label;
    const char* card_id;
    const char* box_id;
    bool* value;
  };
  const Switch switches[] = {
      {3, "Auto-Update Before Booting Game", "##play_auto_update", "##auto_update",
       &prefs.auto_update},
      {4, "Skip Intro Videos (-skipvideos)", "##play_skip_videos", "##skip_videos",
       &prefs.skip_videos},
  };
  for (const Switch& each : switches) {
    if (each.row == 4) add_space(6);
    bool changed = false;
    card_frame(each.card_id, focus == each.row, [&] {
      RowItem label = label_item(each.label, 15, kStrongTextColour);
      std::vector<RowItem> right = switch_items(each.box_id, each.value, &changed);
      draw_row({&label, 1}, right);
    });
    if (changed) {
      focus = each.row;
      save_prefs_after_toggle();
    }
  }
}

}  // namespace vellomar
