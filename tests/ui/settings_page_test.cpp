// The SETTINGS page drawn in headless frames and driven through ImGui's mouse input, its
// widgets found by their labels.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "app_fixture.h"
#include "config/ini_document.h"
#include "page_window.h"
#include "ui/setting_rows.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::FoundText;
using testing::PageWindow;
using testing::rgb;
using testing::ScreenProbe;
using testing::write_text;

// The arrow button (▶ or ◀) on the row of a label.
FoundText arrow_on_row(const ScreenProbe& probe, std::string_view label, std::string_view arrow) {
  FoundText row = probe.only(label);
  // A match counts as beside the label when their vertical spans overlap, however far apart they
  // lie across the row.
  for (const FoundText& found : probe.find(arrow)) {
    if (found.min.y < row.max.y && found.max.y > row.min.y) return found;
  }
  ADD_FAILURE() << "no " << arrow << " beside " << label << ": " << probe.all_text();
  // After recording the failure, an empty result is returned so the caller can go on.
  return {};
}

std::string row_line(const ScreenProbe& probe, std::string_view label) {
  FoundText row = probe.only(label);
  // Four pixels of slack above and below take in the arrows and the value, which may sit a little
  // higher or lower than the label's text.
  return probe.line_between(row.min.y - 4, row.max.y + 4);
}

struct SettingsPage : ::testing::Test {
  AppFixture fixture;
  PageWindow window;
  LauncherApp app = fixture.create();

  void SetUp() override {
    // Without the overlay, clicks reach the page's own widgets.
    app.busy = false;  // no check overlay above the page
    app.tab = Tab::SETTINGS;
    // Settling the frames before any probe gives the layout time to reach a stable state.
    window.settle(app);
  }
  void click_arrow(std::string_view label, std::string_view arrow) {
    window.click_at(app, arrow_on_row(window.probe(), label, arrow).centre());
  }
  // The file is reloaded on every call, so each check sees what the last click actually wrote.
  std::optional<std::string> config(const char* section, const char* key) {
    return IniDocument::load(fixture.game / "config.ini").get(section, key);
  }
};

TEST_F(SettingsPage, ShowsTheTitleTheSaveButtonAndEveryRowAsLabelLeftArrowValueRightArrow) {
  ScreenProbe probe = window.probe();
  FoundText title = probe.only("FSR 3.1 & PC GRAPHICS SETTINGS");
  EXPECT_EQ(title.colour, rgb(0xff8a1c));
  EXPECT_EQ(title.font->FontSize, 17);
  FoundText save = probe.only("Save to config.ini");
  EXPECT_GT(save.min.x, 800) << "the save button sits at the right end of the title row";
  EXPECT_LT(save.min.y, title.max.y);
  EXPECT_EQ(save.colour, rgb(0xb4b4b4));
  // Two pixels left of the text lies the button's own fill.
  EXPECT_EQ(probe.fill_at({save.min.x - 2, save.centre().y}), rgb(0x3c3c3c));
  // Under the pointer the button's text brightens.
  ImGui::GetIO().MousePos = save.centre();
  window.settle(app);
  EXPECT_EQ(window.probe().only("Save to config.ini").colour, rgb(0xf0f0f0));
  // Moving the pointer away stops the hover colour from leaking into the row checks below.
  window.move_mouse_away(app);
  probe = window.probe();

  // The list scrolls: check the rows on show, then scroll down for the rest.
  GameConfig defaults = app.game_config;
  // A row visible both before and after the scroll is checked only once.
  std::vector<size_t> seen;
  for (int pass = 0; pass < 2; ++pass) {
    probe = window.probe();
    for (size_t row = 0; row < kSettingRowCount; ++row) {
      std::string label(setting_label(row));
      std::vector<FoundText> found = probe.find(label);
      if (found.empty() || std::find(seen.begin(), seen.end(), row) != seen.end()) continue;
      seen.push_back(row);
      std::string value = setting_value_text(defaults, row);
      EXPECT_EQ(row_line(probe, label), label + " \u25C0 " + value + " \u25B6") << row;
      EXPECT_EQ(found[0].colour, rgb(0xffffff)) << label;
      EXPECT_EQ(found[0].font->FontSize, 14.5f) << label;
      FoundText shown = probe.find(value).back();
      EXPECT_EQ(shown.colour, rgb(0x38bdf8)) << value;
    }
    // Only the first pass scrolls, by twenty wheel steps over the list, to bring the remaining
    // rows into view.
    if (pass == 0) window.scroll(app, probe.only("Resolution").centre(), -20);
  }
  // Between the two passes, every row must have been on screen at least once.
  EXPECT_EQ(seen.size(), kSettingRowCount) << window.probe().all_text();
}

TEST_F(SettingsPage, AnArrowFocusesItsRowStepsTheValueAndSavesAtOnce) {
  click_arrow("Frame Rate Limit", "\u25B6");
  // Focus moves to the clicked row's index, and the value steps once, from the defaults to 30.
  EXPECT_EQ(app.focus, 5u);
  EXPECT_EQ(app.game_config.max_fps, 30);
  EXPECT_EQ(config("Graphics", "MaxFPS"), "30");
  EXPECT_EQ(app.status, "Settings saved to config.ini");
  EXPECT_FALSE(app.status_is_error);
  EXPECT_EQ(row_line(window.probe(), "Frame Rate Limit"), "Frame Rate Limit \u25C0 30 FPS \u25B6");

  // One step back on this row gives 1600 x 900, and it is saved as separate Width and Height keys.
  click_arrow("Resolution", "\u25C0");
  EXPECT_EQ(app.focus, 3u);
  EXPECT_EQ(config("Display", "Width"), "1600");
  EXPECT_EQ(config("Display", "Height"), "900");
  EXPECT_EQ(row_line(window.probe(), "Resolution"), "Resolution \u25C0 1600 x 900 \u25B6");

  // The focused card is lit; the others keep the plain card.
  ScreenProbe probe = window.probe();
  FoundText focused = probe.only("Resolution");
  FoundText plain = probe.only("Frame Rate Limit");
  EXPECT_EQ(probe.fill_at({focused.min.x - 4, focused.centre().y}), rgb(0x212c40));
  EXPECT_EQ(probe.fill_at({plain.min.x - 4, plain.centre().y}), rgb(0x161b26));
  // An orange outline around the focused card lies within 20 pixels of its label. The plain card
  // has none, even within 10.
  EXPECT_TRUE(probe.fill_box(rgb(0xff8a1c), focused.min.y - 20, focused.max.y + 20));
  EXPECT_FALSE(probe.fill_box(rgb(0xff8a1c), plain.min.y - 10, plain.max.y + 10));

  // The last rows lie below the fold.
  window.scroll(app, focused.centre(), -20);
  click_arrow("Adaptive Triggers", "\u25C0");
  EXPECT_EQ(app.focus, 14u);
  EXPECT_EQ(config("AdaptiveTriggers", "Preset"), "Standard");
  EXPECT_EQ(row_line(window.probe(), "Adaptive Triggers"),
            "Adaptive Triggers \u25C0 Standard \u25B6");
}

TEST_F(SettingsPage, AFailedSaveShowsItsErrorWithTheNewValueOnScreen) {
  write_text(fixture.game / "config.ini", "[Graphics]\r\nFsrMode=0\r\n");
  std::filesystem::permissions(fixture.game / "config.ini", std::filesystem::perms(0444));
  // The click steps the mode from the 0 written above while config.ini is read-only.
  click_arrow("AMD FSR 3.1 Mode", "\u25C0");
  EXPECT_EQ(app.status, "Failed saving config.ini: " + testing::access_denied_text());
  EXPECT_TRUE(app.status_is_error);
  // The row shows the stepped value even though the save failed.
  EXPECT_EQ(row_line(window.probe(), "AMD FSR 3.1 Mode"),
            "AMD FSR 3.1 Mode \u25C0 Ultra Perf (3.0x) \u25B6");
  EXPECT_EQ(
      window.probe().only("Failed saving config.ini: " + testing::access_denied_text()).colour,
      rgb(0xf87171));
  // The config.ini failure stops the save before launcher.json, so the file is never created.
  EXPECT_FALSE(std::filesystem::exists(fixture.dir / "launcher.json"));
}

TEST_F(SettingsPage, TheSaveButtonWritesBothFilesOrSaysWhichFailed) {
  // The button saves the defaults as they stand, so sharpness is written as 50.
  window.click(app, "Save to config.ini");
  EXPECT_EQ(app.status, "Settings saved to config.ini");
  EXPECT_EQ(config("Graphics", "FsrSharpness"), "50");
  EXPECT_TRUE(std::filesystem::exists(fixture.dir / "launcher.json"));
  // Unlike the arrows, the button does not move the focus off the first row.
  EXPECT_EQ(app.focus, 0u);

  // The first click created launcher.json, so only the second click can run into the read-only
  // file.
  std::filesystem::permissions(fixture.dir / "launcher.json", std::filesystem::perms(0444));
  window.click(app, "Save to config.ini");
  EXPECT_EQ(app.status, "Failed saving launcher.json: " + testing::access_denied_text());
  EXPECT_TRUE(app.status_is_error);
}

}  // namespace
}  // namespace vellomar
