// The SETTINGS page: fifteen game settings, each stepped through its choices and saved at once.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/fonts.h"
#include "ui/launcher_app.h"
#include "ui/layout.h"
#include "ui/list_sight.h"
#include "ui/setting_rows.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace vellomar {
namespace {

constexpr uint32_t kOrange = 0xff8a1c;
constexpr uint32_t kValueBlue = 0x38bdf8;

struct StepRequest {
  uint64_t row;
  int32_t step;
};

// The title on the left, the save button at the right end of the row.
void draw_settings_header(LauncherApp& app) {
  const char* title = "FSR 3.1 & PC GRAPHICS SETTINGS";
  const char* save_label = "Save to config.ini";
  RowItem title_item{text_extent(title, 17), [&] { colored_label(title, 17, kOrange); }};
  // draw_save_settings_button: saves at once, while the page is drawn.
  RowItem save_item{button_size(save_label), [&] {
                      if (standard_button(save_label)) app.save_settings();
                    }};
  draw_row({&title_item, 1}, {&save_item, 1});
}

// ◀ value ▶ at the right end of the row; a click focuses the row and records the step.
void draw_value_stepper(uint64_t row, const std::string& value, uint64_t& focus,
                        std::optional<StepRequest>& request, std::vector<RowItem>& items) {
  static constexpr const char* kForward = " \u25B6 ";
  static constexpr const char* kBack = " \u25C0 ";
  items.push_back({button_size(kForward), [&focus, &request, row] {
                     if (standard_button(kForward)) {
                       focus = row;
                       request = StepRequest{row, +1};
                     }
                   }});
  items.push_back(
      {text_extent(value, 14.5f), [&value] { colored_label(value, 14.5f, kValueBlue); }});
  items.push_back({button_size(kBack), [&focus, &request, row] {
                     if (standard_button(kBack)) {
                       focus = row;
                       request = StepRequest{row, -1};
                     }
                   }});
}

void draw_settings_row(LauncherApp& app, uint64_t row, std::optional<StepRequest>& request,
                       ListRows& rows) {
  const std::string label(setting_label(row));
  const std::string value = setting_value_text(app.game_config, row);
  ImGui::PushID(static_cast<int>(row));
  card_frame("card", app.focus == row, [&] {
    RowItem label_item{text_extent(label, 14.5f),
                       [&] { colored_label(label, 14.5f, kStrongTextColour); }};
    std::vector<RowItem> stepper;
    draw_value_stepper(row, value, app.focus, request, stepper);
    draw_row({&label_item, 1}, stepper);
  });
  list_row_drawn(rows, app.focus == row);
  ImGui::PopID();
}

void draw_settings_list(LauncherApp& app, std::optional<StepRequest>& request) {
  static_assert(kSettingRowCount <= kMaxListRows);
  ImGui::BeginChild("settings_list");
  ListRows rows = begin_list_rows(app, Tab::SETTINGS);
  for (uint64_t row = 0; row < kSettingRowCount; ++row) {
    draw_settings_row(app, row, request, rows);
    add_space(4);
  }
  app.list_sight = end_list_rows(rows);
  ImGui::EndChild();
}

}  // namespace

void LauncherApp::draw_settings_page() {
  draw_settings_header(*this);
  add_space(8);
  std::optional<StepRequest> request;
  draw_settings_list(*this, request);
  // Applied once the whole list is drawn, so every row of this frame showed the same state.
  if (request) {
    adjust_setting(request->row, request->step);
    save_settings();
  }
}

}  // namespace vellomar
