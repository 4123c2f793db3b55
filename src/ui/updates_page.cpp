// The UPDATES page: what is installed, what the last check found, the update commands, and a
// card on the launch options the program accepts.

#include <string>

#include "config/build_settings.h"
#include "ui/fonts.h"
#include "ui/launcher_app.h"
#include "ui/layout.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace vellomar {
namespace {

constexpr uint32_t kOrange = 0xff8a1c;
constexpr uint32_t kValueBlue = 0x38bdf8;

void draw_update_status(const LauncherApp& app) {
  const BoxStyle look{.fill = 0x161b26, .rounding = 8, .margin = {14, 14}};
  framed_box("update_status", look, [&] {
    ImGui::Text("Installed Launcher: v%s", kLauncherVersion);
    ImGui::Text("Installed Game Runtime: %s", app.runtime_label.c_str());
    ImGui::Text("Update Feed: %s", app.prefs.manifest_url.c_str());
    if (!app.last_check) return;
    const UpdateCheck& check = *app.last_check;
    add_space(6);
    // Only the runtime counts here: a launcher update alone still reads "Up to date".
    const std::string latest =
        "Latest Runtime: v" + check.manifest.runtime.version + " (" +
        (check.runtime_update_available ? "Update available" : "Up to date") + ")";
    colored_label(latest, kBodyTextSize, kValueBlue);
    if (check.manifest.changelog.empty()) return;
    add_space(4);
    ImGui::PushStyleColor(ImGuiCol_Text, rgb(0xbec8dc));
    ImGui::PushTextWrapPos(0.0f);  // wrap at the card's inner edge
    ImGui::TextUnformatted(check.manifest.changelog.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  });
}

// A focusable card with a 15 pt label on the left and one control at the right end.
void draw_update_card(uint64_t row, uint64_t& focus, const char* label, const RowItem& control) {
  const std::string id = "update_card_" + std::to_string(row);
  card_frame(id.c_str(), focus == row, [&] {
    RowItem label_item{text_extent(label, 15),
                       [&] { colored_label(label, 15, kStrongTextColour); }};
    draw_row({&label_item, 1}, {&control, 1});
  });
}

void draw_check_card(LauncherApp& app, bool& check) {
  const char* button = "Check Now";
  draw_update_card(0, app.focus, "Check for Updates", {button_size(button), [&] {
                                                         if (standard_button(button)) {
                                                           app.focus = 0;
                                                           check = true;
                                                         }
                                                       }});
}

void draw_install_card(LauncherApp& app, bool& install) {
  const char* button = "Install Update";
  draw_update_card(1, app.focus, "Download & Install Latest Runtime / Launcher",
                   {button_size(button), [&] {
                      if (standard_button(button)) {
                        app.focus = 1;
                        install = true;
                      }
                    }});
}

void draw_skip_launcher_card(LauncherApp& app) {
  const float box = ImGui::GetFrameHeight();
  draw_update_card(2, app.focus, "Default Skip Launcher (Direct Boot)",
                   {{box, box}, [&] {
                      if (ImGui::Checkbox("##skip_launcher", &app.prefs.skip_launcher)) {
                        app.focus = 2;
                        app.save_prefs_after_toggle();
                      }
                    }});
}

void draw_launch_options_help() {
  const BoxStyle look{.fill = 0x121621, .rounding = 8, .margin = {12, 12}};
  framed_box("launch_options_help", look, [] {
    colored_label("CLI / Steam Launch Options:", kBodyTextSize, kOrange);
    // The runs of spaces line the descriptions up in the monospace font.
    static constexpr const char* kLines[] = {
        "--skip-launcher            Boot straight into Burnout Paradise",
        "--auto-update              Update launcher & runtime before booting",
        "--skip-launcher --auto-update   Auto-update silently, then boot",
        "--save-slot 2 --player-name \"Rider\"   Override slot & license name",
    };
    ImGui::PushFont(monospace_font());
    for (const char* line : kLines)
      ImGui::TextUnformatted(line);
    ImGui::PopFont();
  });
}

}  // namespace

void LauncherApp::draw_updates_page() {
  colored_label("UPDATES & STEAM LAUNCH OPTIONS", 17, kOrange);
  add_space(8);
  draw_update_status(*this);
  add_space(10);
  bool check = false;
  bool install = false;
  draw_check_card(*this, check);
  add_space(6);
  draw_install_card(*this, install);
  add_space(6);
  draw_skip_launcher_card(*this);
  add_space(12);
  draw_launch_options_help();
  // Both starts do nothing while a job runs.
  if (check) start_update_check();
  if (install) start_update();
}

}  // namespace vellomar
