// The SETTINGS page: fifteen game settings, each stepped through its choices and saved at once.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/launcher_app.h"
#include "ui/setting_rows.h"
#include "ui/widgets.h"

namespace vellomar {
namespace {

constexpr unsigned kOrange = 0xff8a1c;
constexpr unsigned kValueBlue = 0x38bdf8;

struct StepRequest {
  uint64_t row;
  int32_t step;
};

// The title on the left, the save button at the right end of the row.
void draw_settings_header(LauncherApp& app) {
  ImFont* title_font = font_of_size(17);
  const char* title = "FSR 3.1 & PC GRAPHICS SETTINGS";
  const char* save_label = "Save to config.ini";
  RowItem title_item{title_font->CalcTextSizeA(title_font->FontSize, FLT_MAX, 0, title),
                     [&] { colored_label(title, title_font, rgb(kOrange)); }};
  // draw_save_settings_button: saves at once, while the page is drawn.
  RowItem save_item{button_size(save_label), [&] {
                      if (standard_button(save_label)) app.save_settings();
                    }};
  draw_row({&title_item, 1}, {&save_item, 1});
}

// ◀ value ▶ at the right end of the row; a click focuses the row and records the step.
void draw_value_stepper(uint64_t row, const std::string& value, uint64_t& focus,
                        std::optional<StepRequest>& request, std::vector<RowItem>& items) {
  ImFont* value_font = font_of_size(14.5f);
  static constexpr const char* kForward = " \u25B6 ";
  static constexpr const char* kBack = " \u25C0 ";
  items.push_back({button_size(kForward), [&focus, &request, row] {
                     if (standard_button(kForward)) {
                       focus = row;
                       request = StepRequest{row, +1};
                     }
                   }});
  items.push_back({value_font->CalcTextSizeA(value_font->FontSize, FLT_MAX, 0, value.c_str()),
                   [value_font, &value] { colored_label(value, value_font, rgb(kValueBlue)); }});
  items.push_back({button_size(kBack), [&focus, &request, row] {
                     if (standard_button(kBack)) {
                       focus = row;
                       request = StepRequest{row, -1};
                     }
                   }});
}

void draw_settings_row(LauncherApp& app, uint64_t row, std::optional<StepRequest>& request) {
  ImFont* label_font = font_of_size(14.5f);
  const std::string label(setting_label(row));
  const std::string value = setting_value_text(app.game_config, row);
  ImGui::PushID(static_cast<int>(row));
  card_frame(app.focus == row, [&] {
    RowItem label_item{label_font->CalcTextSizeA(label_font->FontSize, FLT_MAX, 0, label.c_str()),
                       [&] { colored_label(label, label_font, rgb(kStrongText)); }};
    std::vector<RowItem> stepper;
    draw_value_stepper(row, value, app.focus, request, stepper);
    draw_row({&label_item, 1}, stepper);
  });
  ImGui::PopID();
}

void draw_settings_list(LauncherApp& app, std::optional<StepRequest>& request) {
  ImGui::BeginChild("settings_list");
  for (uint64_t row = 0; row < kSettingRowCount; ++row) {
    draw_settings_row(app, row, request);
    add_space(4);
  }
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
