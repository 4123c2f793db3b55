// The PROFILES page: one card per save slot with its buttons; the requests the buttons record
// are applied after the list.

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "ui/fonts.h"
#include "ui/launcher_app.h"
#include "ui/layout.h"
#include "ui/list_sight.h"
#include "ui/play_summary.h"
#include "ui/row_items.h"
#include "ui/widgets.h"

namespace vellomar {
namespace {

// The card's buttons, right to left: Delete and Duplicate only with a save, Rename always,
// Use Slot only for a slot that is not the active one. `clicked` is indexed use, rename,
// duplicate, delete.
std::vector<RowItem> slot_action_items(const ProfileSlot& slot, bool active, bool* clicked) {
  std::vector<RowItem> items;
  if (slot.has_save) {
    items.push_back(button_item("Delete", &clicked[3]));
    items.push_back(button_item("Duplicate", &clicked[2]));
  }
  items.push_back(button_item("Rename", &clicked[1]));
  if (!active) items.push_back(button_item("Use Slot", &clicked[0]));
  return items;
}

void draw_slot_card(const ProfileSlot& slot, bool active, SlotRequests& requests) {
  bool clicked[4] = {false, false, false, false};
  std::string heading = (active ? "\u25cf ACTIVE " : "  SLOT ") + std::to_string(slot.number);
  const std::string label = one_line_text(slot.label);
  std::string save =
      slot.has_save ? label + " (" + std::to_string(slot.save_size / 1024) + " KB)" : label;
  std::vector<RowItem> buttons = slot_action_items(slot, active, clicked);
  // The name takes what room the rest of the row leaves (even the smallest window leaves room
  // for a few letters), cut with "...": a long name would otherwise run under the save's label
  // and the buttons.
  RowItem left[] = {
      label_item(heading, 15, active ? 0xff8a1c : 0xffffff),
      after_space(label_item("", 15, 0x38bdf8), 10),  // the name, once its room is known
      after_space(label_item(save, kBodyTextSize, 0x9baac3), 10),
  };
  const float room = std::max(row_spare_width(left, buttons), 0.0f);
  left[1] = after_space(ellipsis_item(driver_name(&slot), 15, 0x38bdf8, room), 10);
  draw_row(left, buttons);
  if (clicked[0]) requests.use = slot.number;
  if (clicked[1]) requests.rename = slot.number;
  if (clicked[2]) requests.duplicate = slot.number;
  if (clicked[3]) requests.remove = slot.number;
}

void draw_slot_list(uint64_t active_slot, const std::vector<ProfileSlot>& slots, uint64_t focus,
                    ListRows& rows, SlotRequests& requests) {
  for (size_t i = 0; i < slots.size(); ++i) {
    const ProfileSlot& slot = slots[i];
    ImGui::PushID(static_cast<int>(i));
    card_frame("##slot_card", focus == i,
               [&] { draw_slot_card(slot, slot.number == active_slot, requests); });
    list_row_drawn(rows, focus == i);
    ImGui::PopID();
    add_space(5);
  }
}

// The confirmation's answers, left to right.
void draw_delete_buttons(bool* remove, bool* cancel) {
  if (standard_button("Delete (A / Cross)")) *remove = true;
  ImGui::SameLine();
  if (standard_button("Cancel (B / Circle)")) *cancel = true;
}

}  // namespace

void LauncherApp::draw_profiles_page() {
  colored_label("MULTI-USER SAVE SLOTS & LICENSE NAMES", 17, 0xff8a1c);
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(0xa5b4cd));
  ImGui::PushTextWrapPos(0.0f);  // wrapped at the page's width
  ImGui::TextUnformatted(
      "Each slot stores its own Profile.sav and custom Driver's License name so multiple "
      "players share one PC without overwriting progress.");
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  add_space(10);

  SlotRequests requests;
  ImGui::BeginChild("##slot_list", {0, 0}, false);
  ListRows rows = begin_list_rows(*this, Tab::PROFILES);
  draw_slot_list(game_config.save_slot, slots, focus, rows, requests);
  list_sight = end_list_rows(rows);
  ImGui::EndChild();
  apply_slot_requests(requests);
}

void LauncherApp::draw_delete_dialog(uint64_t number, bool* remove, bool* cancel) {
  ImGui::TextUnformatted(("Delete saved progress in Slot " + std::to_string(number) +
                          "? This removes Profile.sav permanently.")
                             .c_str());
  add_space(10);
  draw_delete_buttons(remove, cancel);
}

}  // namespace vellomar
