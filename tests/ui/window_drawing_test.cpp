// The window's frame drawn without a display: tab buttons clicked by their labels, the
// panels' fills, the status and hint lines, the busy overlay and the fonts' coverage, all read
// from what Dear ImGui would draw.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "headless_window.h"
#include "ui/fonts.h"
#include "ui/widgets.h"
#include "ui/window_texts.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::HeadlessWindow;

// A settled window: the first frame measures the panels, the second draws them in place.
LauncherApp settled_app(AppFixture& fixture, HeadlessWindow& window,
                        const std::function<void(LauncherApp&)>& change = {}) {
  LauncherApp app = fixture.create();
  if (change) change(app);
  window.frame(app);
  window.frame(app);
  return app;
}

ImVec2 inside(const testing::DrawnText& text) {
  return ImVec2(text.top_left.x + 3, text.top_left.y + 5);
}

// A text that only the page of the tab shows, with its size.
struct PageMark {
  std::string text;
  float size;
};
PageMark page_mark(Tab tab) {
  switch (tab) {
    case Tab::PLAY:
      return {"ACTIVE DRIVER: You (Default)", 18};
    case Tab::PROFILES:
      return {"MULTI-USER SAVE SLOTS & LICENSE NAMES", 17};
    case Tab::SETTINGS:
      return {"FSR 3.1 & PC GRAPHICS SETTINGS", 17};
    case Tab::UPDATES:
      return {"UPDATES & STEAM LAUNCH OPTIONS", 17};
  }
  return {};
}

TEST(WindowHeader, EachTabButtonShowsItsPageAndFocusesItsFirstRow) {
  AppFixture fixture;
  HeadlessWindow window;
  LauncherApp app = settled_app(fixture, window);
  for (Tab target : {Tab::PROFILES, Tab::UPDATES, Tab::SETTINGS, Tab::PLAY, Tab::PLAY}) {
    std::string label(tab_name(target));
    SCOPED_TRACE(label);
    app.focus = 3;
    std::optional<testing::DrawnText> button = window.find_text(label, 14);
    ASSERT_TRUE(button);
    window.click(app, inside(*button));
    EXPECT_EQ(app.tab, target);
    EXPECT_EQ(app.focus, 0u);  // also when the tab was already shown
    window.frame(app);
    EXPECT_TRUE(window.find_text(page_mark(target).text, page_mark(target).size));
  }
}

TEST(WindowHeader, TheSelectedTabIsOrangeWithBlackTextAndTheOthersDark) {
  AppFixture fixture;
  HeadlessWindow window;
  LauncherApp app = settled_app(fixture, window, [](LauncherApp& a) { a.tab = Tab::SETTINGS; });
  for (Tab each : kTabs) {
    std::string label(tab_name(each));
    SCOPED_TRACE(label);
    std::optional<testing::DrawnText> text = window.find_text(label, 14);
    ASSERT_TRUE(text);
    bool selected = each == Tab::SETTINGS;
    EXPECT_EQ(text->colour, rgb(selected ? 0x000000 : 0xffffff));
    EXPECT_EQ(window.fill_at(inside(*text)), rgb(selected ? 0xff8a1c : 0x161b26));
  }
  // The brand beside them.
  std::optional<testing::DrawnText> brand = window.find_text("VELLOMAR", 26);
  ASSERT_TRUE(brand);
  EXPECT_EQ(brand->colour, rgb(0xff8a1c));
  std::optional<testing::DrawnText> line = window.find_text(
      "Burnout Paradise PC \u2022 Big Surf Island \u2022 DLC \u2022 FSR 3.1", 12.5f);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->colour, rgb(0x9baac3));
}

TEST(WindowPanels, KeepTheirFillsUnderADialogAndWhateverTheStyleWasBefore) {
  AppFixture fixture;
  HeadlessWindow window;
  LauncherApp app = fixture.create();
  // The very first frame has both bars in place.
  window.frame(app);
  EXPECT_TRUE(window.find_text("VELLOMAR", 26));
  EXPECT_TRUE(window.find_text(app.status, 13));
  window.frame(app);
  EXPECT_EQ(window.fill_at(ImVec2(5, 5)), rgb(0x101520));
  EXPECT_EQ(window.fill_at(ImVec2(5, 676)), rgb(0x0E121C));
  // The page's fill is the window's background, cleared by the runner: nothing drawn over it
  // (below the PLAY page's rows).
  EXPECT_FALSE(window.fill_at(ImVec2(900, 600)));

  // Whatever changed the style, the next frame writes the theme again.
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = ImVec4(1, 1, 1, 1);
  app.name_editor.open = true;
  app.name_editor.slot = 3;
  window.frame(app);
  window.frame(app);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]),
            rgb(0x10141E));

  ImGuiWindow* dialog = ImGui::FindWindowByName("EDIT LICENSE NAME (SLOT 3)");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->Active);
  for (ImGuiWindowFlags flag : {ImGuiWindowFlags_NoMove, ImGuiWindowFlags_NoResize,
                                ImGuiWindowFlags_NoCollapse, ImGuiWindowFlags_NoScrollbar})
    EXPECT_TRUE(dialog->Flags & flag) << flag;
  EXPECT_FALSE(dialog->Flags & ImGuiWindowFlags_NoTitleBar);
  ImVec2 centre(dialog->Pos.x + dialog->Size.x / 2, dialog->Pos.y + dialog->Size.y / 2);
  EXPECT_NEAR(centre.x, 510, 1);
  EXPECT_NEAR(centre.y, 340, 1);
  EXPECT_TRUE(window.find_text("EDIT LICENSE NAME (SLOT 3)", 18));
  EXPECT_EQ(window.fill_at(ImVec2(centre.x, dialog->Pos.y + dialog->Size.y - 3)), rgb(0x10141E));
  EXPECT_EQ(window.fill_at(ImVec2(5, 5)), rgb(0x101520));
  EXPECT_EQ(window.fill_at(ImVec2(5, 676)), rgb(0x0E121C));
  // The page's fill is the window's background, cleared by the runner: nothing drawn over it
  // (below the PLAY page's rows).
  EXPECT_FALSE(window.fill_at(ImVec2(900, 600)));

  // The delete confirmation is drawn after it, and both go with their conditions.
  // Dear ImGui measures a window sized by its content in its first frame and shows it from the
  // next one on.
  app.pending_delete = 2;
  window.frame(app);
  window.frame(app);
  EXPECT_TRUE(window.find_text("CONFIRM DELETE SAVE", 18));
  app.name_editor.open = false;
  app.pending_delete.reset();
  window.frame(app);
  EXPECT_FALSE(window.find_text("CONFIRM DELETE SAVE", 18));
  EXPECT_FALSE(window.find_text("EDIT LICENSE NAME (SLOT 3)", 18));
}

TEST(WindowFooter, StatusColourFollowsTheErrorFlag) {
  AppFixture fixture;
  HeadlessWindow window;
  LauncherApp app = settled_app(fixture, window);
  std::optional<testing::DrawnText> ready = window.find_text(app.status, 13);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->colour, rgb(0x94d2bd));

  app.status = "Runtime update failed: disk full";
  app.status_is_error = true;
  window.frame(app);
  std::optional<testing::DrawnText> failed = window.find_text(app.status, 13);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->colour, rgb(0xf87171));
}

TEST(WindowFooter, HintsNameTheButtonsOfTheKnownPad) {
  struct Case {
    std::optional<std::string> pad;
    bool playstation;
    std::string line;
  };
  const std::string xbox = "[A] Select  [B] Back  [X] Edit/Action  [Y] Play  [LB/RB] Tabs";
  const std::string sony =
      "[Cross] Select  [Circle] Back  [Square] Edit/Action  [Triangle] Play  [L1/R1] Tabs";
  const Case cases[] = {
      {std::nullopt, false, xbox},
      {std::nullopt, true, sony},  // a PlayStation pad seen earlier
      {"Xbox Controller", false, "Pad: Xbox Controller  |  " + xbox},
      {"Wireless Controller (DualSense) Edition X", true,
       "Pad: Wireless Controller (D  |  " + sony},
      // Characters, not bytes: the cut never splits one.
      {"\u00C9l\u00E9ment \u2014 manette sans fil de jeu", false,
       "Pad: \u00C9l\u00E9ment \u2014 manette sans  |  " + xbox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(hint_line_text(c.pad, c.playstation), c.line);
    AppFixture fixture;
    HeadlessWindow window;
    LauncherApp app = settled_app(fixture, window, [&](LauncherApp& a) {
      a.gamepad.pad_name = c.pad;
      a.gamepad.is_playstation = c.playstation;
    });
    std::optional<testing::DrawnText> drawn = window.find_text(c.line, 12);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->colour, rgb(0xa0afc8));
    EXPECT_EQ(window.fill_at(inside(*drawn)), rgb(0x0E121C));
  }
}

TEST(BusyOverlay, ShowsTheJobsTextAndItsClampedPercentage) {
  const std::pair<float, const char*> cases[] = {
      {0.2f, "20%"}, {0.999f, "99%"}, {1.3f, "100%"}, {-0.5f, "0%"}, {0.05f, "5%"}, {1.0f, "100%"},
  };
  for (const auto& [progress, caption] : cases) {
    SCOPED_TRACE(caption);
    EXPECT_EQ(busy_percent_text(progress), caption);
    AppFixture fixture;
    HeadlessWindow window;
    LauncherApp app = settled_app(fixture, window, [&](LauncherApp& a) {
      a.progress = progress;
      a.progress_text = "Downloading runtime v2.0.0...";
    });
    ASSERT_TRUE(app.busy);
    std::optional<testing::DrawnText> text =
        window.find_text("Downloading runtime v2.0.0...", kBodyTextSize);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->colour, rgb(0x38bdf8));
    EXPECT_EQ(window.fill_at(inside(*text)), rgb(0x182234));
    EXPECT_TRUE(window.find_text(caption, kBodyTextSize));
  }

  // No job, no box: the page starts with its own content.
  AppFixture fixture;
  HeadlessWindow window;
  LauncherApp idle = settled_app(fixture, window, [](LauncherApp& a) { a.busy = false; });
  EXPECT_FALSE(window.find_text(idle.progress_text, kBodyTextSize));
  std::optional<testing::DrawnText> line = window.find_text("ACTIVE DRIVER: You (Default)", 18);
  ASSERT_TRUE(line);
  EXPECT_EQ(window.fill_at(inside(*line)), rgb(0x141c2c));  // the PLAY page's status card
}

TEST(WindowFonts, HaveEveryCharacterOfTheWindowsTextsAndLatin1) {
  HeadlessWindow window;
  std::vector<ImWchar> needed = {0x2022, 0x2014, 0x25CF, 0x25B6, 0x25C0, 0xFFFD};
  for (ImWchar c = 0x20; c < 0x7F; ++c)
    needed.push_back(c);
  for (ImWchar c = 0xA0; c <= 0xFF; ++c)
    needed.push_back(c);
  std::vector<ImFont*> fonts = {monospace_font()};
  for (float size :
       {9.0f, 12.0f, 12.5f, 13.0f, 14.0f, 14.5f, 15.0f, 16.0f, 17.0f, 18.0f, 20.0f, 22.0f, 26.0f}) {
    ImFont* font = window_font(size);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->FontSize, size) << size;
    fonts.push_back(font);
  }
  for (ImFont* font : fonts) {
    for (ImWchar c : needed)
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr)
          << "U+" << std::hex << c << " at " << font->FontSize;
  }
  EXPECT_EQ(ImGui::GetIO().FontDefault, window_font(kBodyTextSize));
}

}  // namespace
}  // namespace vellomar
