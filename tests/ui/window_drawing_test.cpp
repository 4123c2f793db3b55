// The window's frame drawn without a display: tab buttons clicked by their labels, the
// panels' fills, the status and hint lines, the busy overlay and the fonts' coverage, all read
// from what Dear ImGui would draw.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "headless_window.h"
#include "screen_probe.h"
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

// The advance of a text in the proportional font of `size`, between frames.
float width_in(std::string_view text, float size) {
  return window_font(size)
      ->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size())
      .x;
}

// The length of `text` up to the character (with the blanks before it) that follows the first
// `length` bytes.
size_t through_next_character(const std::string& text, size_t length) {
  while (length < text.size() && text[length] == ' ')
    ++length;
  do
    ++length;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80);
  return std::min(length, text.size());
}

TEST(WindowFooter, ALongStatusIsCutLeftOfTheHintsAndShownWholeUnderTheMouse) {
  const std::string offline =
      "Offline / update check skipped (Failed to reach update server: Connection Failed: Failed "
      "to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server)";
  // Two- and three-byte characters only: a cut between bytes would split one.
  std::string accents;
  for (int i = 0; i < 30; ++i)
    accents += "\u00E9\u2014\u00FC\u2022";
  const std::string widest_pad(30, 'W');  // its first 22 characters lead the hints
  struct Case {
    ImVec2 window;
    std::string status;
    std::optional<std::string> pad;
    bool playstation;
    bool cut;
  };
  const Case cases[] = {
      {{840, 560}, "Offline: no network", widest_pad, true, false},
      {{840, 560}, "Runtime update failed: disk full", widest_pad, true, true},
      {{840, 560}, offline, std::nullopt, false, true},
      {{840, 560}, offline, widest_pad, true, true},
      {{840, 560}, accents, widest_pad, true, true},
      {{1020, 680}, offline, "Xbox Controller", false, true},
      {{1020, 680}, accents, std::nullopt, false, true},
      {{1280, 800}, "Runtime update failed: disk full", std::nullopt, true, false},
      {{1920, 1080}, offline, widest_pad, true, false},
  };
  const float gap = 8;      // the theme's space between items
  const float margin = 20;  // the footer's side margin
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window.x << " wide, " << c.status.size()
                                      << " bytes, pad " << c.pad.value_or("none"));
    AppFixture fixture;
    HeadlessWindow window(c.window);
    LauncherApp app = settled_app(fixture, window, [&](LauncherApp& a) {
      a.gamepad.pad_name = c.pad;
      a.gamepad.is_playstation = c.playstation;
      a.status = "Ready";
    });
    std::string hint_line = hint_line_text(c.pad, c.playstation);
    std::optional<testing::DrawnText> hints = window.find_text(hint_line, 12);
    ASSERT_TRUE(hints);
    EXPECT_LE(hints->bottom_right.x, c.window.x - margin);  // whole, inside the footer's margin

    app.status = c.status;
    app.status_is_error = true;
    window.frame(app);
    std::optional<testing::DrawnText> moved = window.find_text(hint_line, 12);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->top_left.x, hints->top_left.x);  // the hints keep their place
    EXPECT_EQ(moved->top_left.y, hints->top_left.y);

    ImGuiIO& io = ImGui::GetIO();
    if (!c.cut) {
      std::optional<testing::DrawnText> whole = window.find_text(c.status, 13);
      ASSERT_TRUE(whole);
      EXPECT_EQ(whole->colour, rgb(0xf87171));
      EXPECT_LT(whole->bottom_right.x, hints->top_left.x);
      // Nothing is hidden, so the mouse brings no tooltip.
      io.MousePos = inside(*whole);
      window.frame(app);
      window.frame(app);
      ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
      EXPECT_TRUE(tooltip == nullptr || !tooltip->Active);
      continue;
    }

    EXPECT_FALSE(window.find_text(c.status, 13));
    // Which start of the status is drawn before "..." at the row's left edge? Blanks draw
    // nothing, so a start ending in one looks like the start without it.
    std::vector<size_t> drawn_lengths;
    std::optional<testing::DrawnText> cut;
    for (size_t length = 1; length < c.status.size(); ++length) {
      if (c.status[length - 1] == ' ') continue;
      std::optional<testing::DrawnText> found =
          window.find_text(c.status.substr(0, length) + "...", 13);
      if (!found || found->top_left.x > margin + 4) continue;
      drawn_lengths.push_back(length);
      cut = found;
    }
    ASSERT_EQ(drawn_lengths.size(), 1u);
    size_t length = drawn_lengths[0];
    EXPECT_NE(static_cast<unsigned char>(c.status[length]) & 0xC0, 0x80)
        << "cut inside a character at byte " << length;
    EXPECT_EQ(cut->colour, rgb(0xf87171));
    EXPECT_LT(cut->bottom_right.x, hints->top_left.x - gap / 2);
    // Cut at the last character that fits: the next one would not have.
    std::string next = c.status.substr(length, through_next_character(c.status, length) - length);
    EXPECT_LT(hints->top_left.x - cut->bottom_right.x, gap + width_in(next, 13) + 3);

    // Under the mouse, the whole text shows in a tooltip inside the window.
    io.MousePos = inside(*cut);
    window.frame(app);
    window.frame(app);
    std::optional<testing::DrawnText> whole = window.find_text(c.status, 13);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->colour, rgb(0xf87171));
    ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tooltip, nullptr);
    EXPECT_GE(tooltip->Pos.x, 0);
    EXPECT_GE(tooltip->Pos.y, 0);
    EXPECT_LE(tooltip->Pos.x + tooltip->Size.x, c.window.x);
    EXPECT_LE(tooltip->Pos.y + tooltip->Size.y, c.window.y);
  }
}

// A manifest whose runtime version holds line breaks (the check accepts it), and a pad whose
// system name holds some: the footer's status and hints and the busy box's text each keep to
// their one line, the breaks shown as spaces; the cut status shows whole, on one line too,
// under the mouse.
TEST(WindowFooter, TextsFromOutsideKeepToTheFootersLineAndTheBusyBoxs) {
  std::string version = "3.0.0";
  for (int i = 1; i <= 10; ++i)
    version += "\n" + std::to_string(i);
  const std::string shown_version = "3.0.0 1 2 3 4 5 6 7 8 9 10";
  // Narrower than the launcher asks for, so the status is cut: a window manager may do that.
  const ImVec2 size{720, 560};
  AppFixture fixture;
  HeadlessWindow window(size);
  LauncherApp app = settled_app(fixture, window, [](LauncherApp& a) {
    a.gamepad.pad_name = "Pro\nController\r\nWWWWWWWWWW";
    a.busy = false;
  });
  std::optional<ImRect> plain_footer =
      testing::ScreenProbe().fill_box(rgb(0x0E121C), size.y / 2, size.y);
  ASSERT_TRUE(plain_footer);

  FrameContext frame;
  app.apply_worker_message(CheckDone{testing::update_check(version, true)}, frame);
  ASSERT_EQ(app.status, "Update available: runtime v" + version);
  app.start_update();  // the runtime's download
  ASSERT_TRUE(app.busy);
  window.frame(app);
  window.frame(app);
  testing::ScreenProbe probe;

  // The footer: as high as with any status, every glyph in it on one line.
  std::optional<ImRect> footer = probe.fill_box(rgb(0x0E121C), size.y / 2, size.y);
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->Min.y, plain_footer->Min.y);
  float top = FLT_MAX;
  float bottom = -FLT_MAX;
  for (const testing::FoundGlyph& glyph : probe.glyphs()) {
    if (glyph.max.y <= footer->Min.y) continue;
    top = std::min(top, glyph.min.y);
    bottom = std::max(bottom, glyph.max.y);
  }
  EXPECT_LT(bottom - top, 16) << probe.line_between(footer->Min.y, size.y);
  EXPECT_LE(bottom, footer->Max.y);
  EXPECT_TRUE(window.find_text("Pad: Pro Controller  WWWWWW  |  ", 12))
      << probe.line_between(footer->Min.y, size.y);

  // The busy box: one line of text above its bar, the breaks read as spaces.
  std::optional<ImRect> box = probe.fill_box(rgb(0x182234), 0, size.y / 2);
  ASSERT_TRUE(box);
  testing::FoundText progress = probe.only("Downloading runtime v" + shown_version + "...");
  EXPECT_LT(progress.max.y - progress.min.y, 16);
  EXPECT_EQ(probe.line_between(progress.min.y, progress.max.y, box->Min.x, box->Max.x),
            "Downloading runtime v" + shown_version + "...");
  EXPECT_LT(box->GetHeight(), 80) << "a box of one line and the bar";

  // The status is cut; under the mouse its whole one-line text shows in a tooltip.
  const std::string shown_status = "Update available: runtime v" + shown_version;
  std::optional<testing::DrawnText> cut = window.find_text("Update available:", 13);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(testing::ScreenProbe().find(shown_status).empty());
  ImGui::GetIO().MousePos = inside(*cut);
  window.frame(app);
  window.frame(app);
  ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
  ASSERT_TRUE(tooltip != nullptr && tooltip->Active);
  testing::ScreenProbe hovered;
  testing::FoundText whole = hovered.only(shown_status);
  EXPECT_GE(whole.min.y, tooltip->Pos.y);
  EXPECT_LE(whole.max.y, tooltip->Pos.y + tooltip->Size.y);
  EXPECT_LT(tooltip->Size.y, 40) << "a tooltip of one line";
}

// Line breaks and control characters in what the runtime's record, slot.ini, the system's
// clock and the manifest gave: each text stays on its line on the pages, shown as spaces.
TEST(WindowPages, TextsFromOutsideStayOnTheirLines) {
  struct Case {
    Tab tab;
    std::function<void(LauncherApp&)> change;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {Tab::PLAY,
       [](LauncherApp& app) {
         app.runtime_label = "2.0.0\r\nbeta";
         app.slots[0].license_name = "Kim\nLee";
         app.slots[0].has_save = true;
         app.slots[0].label = "2026-01-01\n12:00";
       },
       {"Runtime: 2.0.0  beta", "ACTIVE DRIVER: Kim Lee", "Slot 1 \u2014 Kim Lee",
        "Save Slot 1 \u2022 Saved (2026-01-01 12:00) \u2022 FSR 3.1: Off \u2022 1920x1080 "
        "Fullscreen"}},
      {Tab::PROFILES,
       [](LauncherApp& app) {
         app.slots[1].license_name = "Ann\u2028Marie";
         app.slots[1].has_save = true;
         app.slots[1].save_size = 2048;
         app.slots[1].label = "2026-01-02\u008512:00";
       },
       {"Ann Marie", "2026-01-02 12:00 (2 KB)"}},
      {Tab::UPDATES,
       [](LauncherApp& app) {
         app.last_check = testing::update_check("3.0.0\n1", true);
         app.runtime_label = "2.0.0\nbeta";
         app.prefs.manifest_url = "http://127.0.0.1:9/\nlatest.json";
       },
       {"Installed Game Runtime: 2.0.0 beta", "Update Feed: http://127.0.0.1:9/ latest.json",
        "Latest Runtime: v3.0.0 1 (Update available)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tab_name(c.tab));
    AppFixture fixture;
    HeadlessWindow window;
    settled_app(fixture, window, [&](LauncherApp& app) {
      app.busy = false;
      app.tab = c.tab;
      c.change(app);
    });
    testing::ScreenProbe probe;
    // Found only where all of a text's characters stand on one line.
    for (const std::string& line : c.lines)
      EXPECT_EQ(probe.find(line).size(), 1u) << line << "; the frame shows: " << probe.all_text();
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
