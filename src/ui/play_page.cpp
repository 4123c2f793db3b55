// The PLAY page: what a launch will use, the button that starts the game, and the four rows
// players change most often.

#include <imgui.h>

#include "ui/fonts.h"
#include "ui/launcher_app.h"
#include "ui/play_summary.h"
#include "ui/row_layout.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace vellomar {
namespace {

const ImU32 kStrongText = rgb(kStrongTextColour);

ImU32 theme_text_colour() {
  return ImGui::GetColorU32(ImGuiCol_Text);
}

// A row's check box (rightmost) and, to its left, the word for its value; the box is drawn
// first, so the word already shows this frame's click.
std::vector<RowItem> toggle_items(const char* id, bool* value, bool* changed) {
  RowItem word = label_item(*value ? "Enabled" : "Disabled", 0, theme_text_colour());
  word.draw = [value] {
    ImGui::PushStyleColor(ImGuiCol_Text, theme_text_colour());
    ImGui::TextUnformatted(*value ? "Enabled" : "Disabled");
    ImGui::PopStyleColor();
  };
  return {checkbox_item(id, value, changed), word};
}

}  // namespace

void LauncherApp::draw_play_page(FrameContext& frame) {
  const ProfileSlot* active = active_slot_record(slots, game_config.save_slot);
  std::string driver = driver_name(active);

  // The status card.
  framed_box("##play_status",
             {.fill = 0x141c2c,
              .outline = 0x30405c,
              .outline_width = 1,
              .rounding = 10,
              .margin = {18, 18}},
             [&] {
               std::string heading = "ACTIVE DRIVER: " + driver;
               std::string summary = play_summary_line(game_config, slots);
               RowItem title = label_item(heading, 18, rgb(0xffffff));
               RowItem line = label_item(summary, 0, rgb(0xaab9d2));
               float spacing = ImGui::GetStyle().ItemSpacing.y;
               RowItem block{
                   {std::max(title.size.x, line.size.x), title.size.y + spacing + line.size.y},
                   [title, line] {
                     ImGui::BeginGroup();
                     title.draw();
                     line.draw();
                     ImGui::EndGroup();
                   }};
               draw_row({block}, {label_item("Runtime: " + runtime_label, 0, rgb(0x38bdf8))});
             });
  add_vertical_space(14);

  // The button that starts the game; it keeps its highlight while the PLAY row has focus.
  bool focused = focus == 0;
  ButtonLook play_look{.points = 22,
                       .text_colour = rgb(0x000000),
                       .fill = focused ? rgb(0xffa537) : rgb(0xff8a1c),
                       .outline = rgb(0xffffff),
                       .outline_width = focused ? 3.0f : 0.0f,
                       .rounding = 10,
                       .min_size = {ImGui::GetContentRegionAvail().x, 58}};
  if (look_button("\u25b6   PLAY VELLOMAR", play_look)) {
    focus = 0;
    play(frame);
  }
  add_vertical_space(10);

  // Row 1: the active save slot, stepped with the two arrows.
  int32_t slot_step = 0;
  card_frame("##play_slot", focus == 1, [&] {
    bool next = false;
    bool previous = false;
    draw_row({label_item("Save Slot", 16, kStrongText)},
             {button_item("  \u25b6  ", {}, &next),
              label_item("Slot " + std::to_string(game_config.save_slot) + " \u2014 " + driver, 15,
                         rgb(0xff8a1c)),
              button_item("  \u25c0  ", {}, &previous)});
    if (next || previous) {
      focus = 1;
      slot_step = next ? 1 : -1;
    }
  });
  if (slot_step != 0) gamepad_adjust(slot_step);
  add_vertical_space(6);

  // Row 2: the licence name, edited on the on-screen keyboard.
  bool edit_name = false;
  card_frame("##play_name", focus == 2, [&] {
    draw_row({label_item("License Name", 16, kStrongText)},
             {button_item("Edit Name (PC / Controller OSK)", {}, &edit_name),
              label_item(driver, 0, rgb(0x38bdf8))});
  });
  if (edit_name) {
    focus = 2;
    open_name_editor(game_config.save_slot);
  }
  add_vertical_space(6);

  // Rows 3 and 4: launcher.json switches; config.ini is not touched by them.
  struct Toggle {
    uint64_t row;
    const char* label;
    const char* card_id;
    const char* box_id;
    bool* value;
  };
  for (const Toggle& toggle : {Toggle{3, "Auto-Update Before Booting Game", "##play_row3",
                                      "##auto_update", &prefs.auto_update},
                               Toggle{4, "Skip Intro Videos (-skipvideos)", "##play_row4",
                                      "##skip_videos", &prefs.skip_videos}}) {
    bool changed = false;
    card_frame(toggle.card_id, focus == toggle.row, [&] {
      draw_row({label_item(toggle.label, 15, kStrongText)},
               toggle_items(toggle.box_id, toggle.value, &changed));
    });
    if (changed) {
      focus = toggle.row;
      save_launcher_prefs_quietly();
    }
    if (toggle.row == 3) add_vertical_space(6);
  }
}

}  // namespace vellomar
