// The UPDATES page drawn in headless frames and driven through ImGui's mouse input.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "app_fixture.h"
#include "page_window.h"
#include "ui/fonts.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::FoundText;
using testing::PageWindow;
using testing::read_text;
using testing::rgb;
using testing::ScreenProbe;
using testing::update_check;

struct UpdatesPage : ::testing::Test {
  AppFixture fixture;
  PageWindow window;
  LauncherApp app = fixture.create();

  void SetUp() override {
    app.busy = false;  // the start check is over
    app.worker_rx.reset();
    app.tab = Tab::UPDATES;
  }
  // The texts of the window from the page title on, in drawing order.
  std::string page_text() {
    std::string all = window.probe().all_text();
    size_t start = all.find("UPDATES & STEAM LAUNCH OPTIONS");
    return start == std::string::npos ? all : all.substr(start);
  }
  // Where the check box of the direct-boot card is.
  ImVec2 check_box() {
    window.move_mouse_away(app);  // a hovered box is drawn lighter
    ScreenProbe probe = window.probe();
    FoundText label = probe.only("Default Skip Launcher (Direct Boot)");
    std::optional<ImRect> box = probe.fill_box(rgb(0x3c3c3c), label.min.y - 12, label.max.y + 12);
    EXPECT_TRUE(box) << "no check box beside the label";
    return box ? box->GetCenter() : ImVec2{};
  }
};

TEST_F(UpdatesPage, BeforeAnyCheckTheStatusCardHasThreeLines) {
  app.prefs.manifest_url = "https://mirror.example.net/bp/latest.json";
  window.frame(app);
  window.frame(app);
  ScreenProbe probe = window.probe();
  FoundText title = probe.only("UPDATES & STEAM LAUNCH OPTIONS");
  EXPECT_EQ(title.colour, rgb(0xff8a1c));
  EXPECT_EQ(title.font->FontSize, 17);
  EXPECT_EQ(page_text().substr(0, page_text().find(" | Check for Updates")),
            "UPDATES & STEAM LAUNCH OPTIONS | Installed Launcher: v1.0.0 | Installed Game "
            "Runtime: not installed | Update Feed: https://mirror.example.net/bp/latest.json");
  FoundText feed = probe.only("Update Feed: https://mirror.example.net/bp/latest.json");
  EXPECT_EQ(feed.colour, rgb(0x8c8c8c));
  EXPECT_EQ(probe.fill_at({feed.min.x - 6, feed.centre().y}), rgb(0x161b26));
  EXPECT_GT(feed.min.y, title.max.y);
}

TEST_F(UpdatesPage, TheLastCheckAddsTheLatestRuntimeLineAndTheReleaseNotesWhenThereAreAny) {
  const std::string notes =
      "Fixes the night-time reflections on Big Surf Island, restores the junkyard car switch, "
      "adds the Immersive trigger preset and makes the FSR sharpness slider respond on every "
      "frame instead of after a restart.";
  struct Case {
    UpdateCheck check;
    std::string changelog;
    std::string latest;
  };
  const Case cases[] = {
      {update_check("2.1.0", true), notes, "Latest Runtime: v2.1.0 (Update available)"},
      {update_check("2.0.0", false, "1.1.0"), "", "Latest Runtime: v2.0.0 (Up to date)"},
  };
  for (const Case& c : cases) {
    app.last_check = c.check;
    app.last_check->manifest.changelog = c.changelog;
    app.runtime_label = "2.0.0";
    window.frame(app);
    window.frame(app);
    ScreenProbe probe = window.probe();
    FoundText latest = probe.only(c.latest);
    EXPECT_EQ(latest.colour, rgb(0x38bdf8));
    EXPECT_GT(latest.min.y, probe.only("Update Feed: " + app.prefs.manifest_url).max.y);
    std::string text = page_text();
    size_t after_latest = text.find(c.latest) + c.latest.size();
    if (c.changelog.empty()) {
      EXPECT_EQ(text.substr(after_latest, 20), " | Check for Updates") << text;
      continue;
    }
    // The notes follow in full, wrapped over several lines inside the card.
    std::vector<const testing::FoundGlyph*> note_glyphs;
    for (const testing::FoundGlyph& glyph : probe.glyphs())
      if (glyph.colour == rgb(0xbec8dc)) note_glyphs.push_back(&glyph);
    std::string drawn;
    for (const testing::FoundGlyph* glyph : note_glyphs)
      drawn += static_cast<char>(glyph->codepoint);
    std::string expected = notes;
    std::erase(expected, ' ');
    EXPECT_EQ(drawn, expected);
    ASSERT_FALSE(note_glyphs.empty());
    EXPECT_GT(note_glyphs.front()->min.y, latest.max.y);
    EXPECT_GT(note_glyphs.back()->min.y, note_glyphs.front()->max.y) << "not wrapped";
    for (const testing::FoundGlyph* glyph : note_glyphs)
      EXPECT_EQ(probe.fill_at({glyph->max.x + 1, glyph->max.y - 1}), rgb(0x161b26))
          << "a note glyph outside the status card";
  }
}

TEST_F(UpdatesPage, CheckNowAndInstallUpdateFocusTheirCardAndStartOnlyWhenIdle) {
  app.last_check = update_check("2.1.0", true);
  app.focus = 2;
  window.frame(app);
  window.frame(app);
  app.busy = true;  // a job runs: the click moves the focus, nothing starts
  window.settle(app);
  window.click(app, "Check Now");
  EXPECT_EQ(app.focus, 0u);
  EXPECT_EQ(fixture.threads->bodies.size(), 1u);  // the start check only

  app.busy = false;
  window.settle(app);
  window.click(app, "Install Update");
  EXPECT_EQ(app.focus, 1u);
  EXPECT_TRUE(app.busy);
  EXPECT_EQ(app.progress_text, "Downloading runtime v2.1.0...");
  EXPECT_EQ(fixture.threads->bodies.size(), 2u);

  app.busy = false;
  app.worker_rx.reset();
  window.settle(app);
  window.click(app, "Check Now");
  EXPECT_TRUE(app.busy);
  EXPECT_EQ(app.progress, 0.2f);
  EXPECT_EQ(fixture.threads->bodies.size(), 3u);
  // The focused card is lit.
  ScreenProbe probe = window.probe();
  FoundText check = probe.only("Check for Updates");
  EXPECT_EQ(probe.fill_at({check.min.x - 4, check.centre().y}), rgb(0x212c40));
  EXPECT_EQ(check.colour, rgb(0xffffff));
  EXPECT_EQ(check.font->FontSize, 15);
}

TEST_F(UpdatesPage, TheDirectBootCheckBoxSavesLauncherJsonAtOnce) {
  window.frame(app);
  window.frame(app);
  const std::string status = app.status;
  window.click_at(app, check_box());
  EXPECT_TRUE(app.prefs.skip_launcher);
  EXPECT_EQ(app.focus, 2u);
  EXPECT_EQ(app.status, status);
  EXPECT_FALSE(app.status_is_error);
  EXPECT_EQ(read_text(fixture.dir / "launcher.json"), launcher_prefs_to_json(app.prefs));
  EXPECT_TRUE(load_launcher_prefs(fixture.dir / "launcher.json").skip_launcher);

  // A launcher.json that cannot be written: the box still turns, the error shows.
  std::filesystem::permissions(fixture.dir / "launcher.json", std::filesystem::perms(0444));
  window.click_at(app, check_box());
  EXPECT_FALSE(app.prefs.skip_launcher);
  EXPECT_EQ(app.status, "Failed saving launcher.json: " + testing::access_denied_text());
  EXPECT_TRUE(app.status_is_error);
  EXPECT_TRUE(load_launcher_prefs(fixture.dir / "launcher.json").skip_launcher);
  EXPECT_EQ(
      window.probe().only("Failed saving launcher.json: " + testing::access_denied_text()).colour,
      rgb(0xf87171));
}

TEST_F(UpdatesPage, TheHelpCardListsTheLaunchOptionsInColumns) {
  window.frame(app);
  window.frame(app);
  ScreenProbe probe = window.probe();
  FoundText heading = probe.only("CLI / Steam Launch Options:");
  EXPECT_EQ(heading.colour, rgb(0xff8a1c));
  EXPECT_EQ(probe.fill_at({heading.min.x - 6, heading.centre().y}), rgb(0x121621));
  const char* lines[] = {
      "--skip-launcher            Boot straight into Burnout Paradise",
      "--auto-update              Update launcher & runtime before booting",
      "--skip-launcher --auto-update   Auto-update silently, then boot",
      "--save-slot 2 --player-name \"Rider\"   Override slot & license name",
  };
  float top = heading.max.y;
  std::vector<FoundText> found;
  for (const char* line : lines) {
    FoundText text = probe.only(line);
    EXPECT_EQ(text.font, monospace_font()) << line;
    EXPECT_GT(text.min.y, top) << line;
    top = text.min.y;
    found.push_back(text);
  }
  // The first two descriptions start in the same column.
  EXPECT_EQ(probe.only("Boot straight into Burnout Paradise").min.x,
            probe.only("Update launcher & runtime before booting").min.x);
}

// Notes of `lines` lines, each "Note N:" and a sentence long enough to wrap at times.
std::string numbered_notes(size_t lines) {
  std::string notes;
  for (size_t i = 1; i <= lines; ++i) {
    notes += "Note " + std::to_string(i) + ": the traffic on the island behaves again";
    if (i % 7 == 0) notes += ", and this entry runs on long enough to be wrapped over two lines";
    notes += ".\n";
  }
  return notes;
}

// The note glyphs of a frame as one text without spaces, top to bottom.
std::string drawn_notes(const ScreenProbe& probe) {
  std::string drawn;
  for (const testing::FoundGlyph& glyph : probe.glyphs())
    if (glyph.colour == rgb(0xbec8dc)) drawn += static_cast<char>(glyph.codepoint);
  return drawn;
}

// The UPDATES page, idle, after a check that found runtime 2.1.0 with these release notes.
LauncherApp updates_with_notes(AppFixture& fixture, const std::string& notes) {
  LauncherApp app = fixture.create();
  app.busy = false;
  app.worker_rx.reset();
  app.tab = Tab::UPDATES;
  app.last_check = update_check("2.1.0", true);
  app.last_check->manifest.changelog = notes;
  return app;
}

// Notes of `count` short lines "Line 1" to "Line N", none wrapped.
std::string line_notes(int count) {
  std::string notes;
  for (int i = 1; i <= count; ++i)
    notes += "Line " + std::to_string(i) + "\n";
  return notes;
}

TEST(UpdatesPageLongNotes, ScrollInsideTheStatusCardWhileTheThreeCardsStayAboveTheFooter) {
  const std::string one_mebibyte = [] {
    std::string notes = numbered_notes(20000);
    notes.resize(1 << 20);
    return notes;
  }();
  struct Case {
    const char* name;
    ImVec2 window_size;
    std::string notes;
  };
  const Case cases[] = {
      {"30 lines, first window size", {1020, 680}, numbered_notes(30)},
      {"30 lines, smallest window", {840, 560}, numbered_notes(30)},
      {"1 MiB, first window size", {1020, 680}, one_mebibyte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fixture;
    LauncherApp app = updates_with_notes(fixture, c.notes);
    PageWindow window(c.window_size);
    window.settle(app);
    window.frame(app);

    ScreenProbe probe = window.probe();
    std::optional<ImRect> footer =
        probe.fill_box(rgb(0x0E121C), c.window_size.y / 2, c.window_size.y);
    ASSERT_TRUE(footer);
    FoundText check = probe.only("Check Now");
    FoundText install = probe.only("Install Update");
    FoundText direct_boot = probe.only("Default Skip Launcher (Direct Boot)");
    for (const FoundText& text : {check, install, direct_boot})
      EXPECT_LT(text.max.y + 11, footer->Min.y) << text.text << " is not above the footer";

    // The notes start at their first line, inside the status card and above the first card,
    // and only a screenful of them is drawn.
    std::string drawn = drawn_notes(probe);
    EXPECT_EQ(drawn.substr(0, 7), "Note1:t");
    EXPECT_LT(drawn.size(), 2000u);
    float lowest_note = 0;
    for (const testing::FoundGlyph& glyph : probe.glyphs())
      if (glyph.colour == rgb(0xbec8dc)) lowest_note = std::max(lowest_note, glyph.max.y);
    EXPECT_LT(lowest_note, probe.only("Check for Updates").min.y - 11);
    EXPECT_EQ(probe.fill_at({probe.only("Installed Launcher: v1.0.0").min.x, lowest_note - 2}),
              rgb(0x161b26));

    // The wheel over the notes moves them on; the cards stay where they were.
    FoundText latest = probe.only("Latest Runtime: v2.1.0 (Update available)");
    window.scroll(app, {latest.min.x + 40, latest.max.y + 30}, -1);
    std::string scrolled = drawn_notes(window.probe());
    EXPECT_NE(scrolled.substr(0, 7), "Note1:t");
    EXPECT_NE(scrolled.find("Note6:"), std::string::npos) << scrolled;
    EXPECT_EQ(window.probe().only("Check Now").min.y, check.min.y);

    // All three cards take clicks.
    window.move_mouse_away(app);
    window.click(app, "Check Now");
    EXPECT_EQ(app.focus, 0u);
    EXPECT_EQ(fixture.threads->bodies.size(), 2u) << "the start check and Check Now";
    app.busy = false;
    app.worker_rx.reset();
    window.settle(app);
    window.click(app, "Install Update");
    EXPECT_EQ(app.focus, 1u);
    EXPECT_EQ(fixture.threads->bodies.size(), 3u);
    app.busy = false;
    app.worker_rx.reset();
    window.settle(app);
    ScreenProbe before_box = window.probe();
    FoundText box_label = before_box.only("Default Skip Launcher (Direct Boot)");
    std::optional<ImRect> box =
        before_box.fill_box(rgb(0x3c3c3c), box_label.min.y - 12, box_label.max.y + 12);
    ASSERT_TRUE(box);
    window.click_at(app, box->GetCenter());
    EXPECT_EQ(app.focus, 2u);
    EXPECT_TRUE(app.prefs.skip_launcher);
  }
}

constexpr unsigned kHeaderFill = 0x101520;
constexpr unsigned kFooterFill = 0x0E121C;
constexpr unsigned kHelpCardFill = 0x121621;
constexpr unsigned kFocusedCardFill = 0x212c40;
constexpr unsigned kFocusOutline = 0xff8a1c;

// One frame in which the key was pressed, and one more for the page's scrolling to show.
void press(PageWindow& window, LauncherApp& app, Key key) {
  FrameContext frame;
  frame.key_presses = {key};
  ImGui::NewFrame();
  app.update_frame(frame);
  ImGui::Render();
  window.frame(app);
}

// The first and the last note line drawn whole, by the number each line ends with ("Line N").
struct WholeLines {
  int first = 0;
  int last = 0;
};

WholeLines whole_note_lines(const ScreenProbe& probe) {
  // A line cut by the area's edge has its glyphs clipped lower than the tallest.
  float full_height = 0;
  for (const testing::FoundGlyph& glyph : probe.glyphs())
    if (glyph.colour == rgb(0xbec8dc) && glyph.codepoint == 'L')
      full_height = std::max(full_height, glyph.max.y - glyph.min.y);
  WholeLines lines;
  bool whole = false;
  int number = 0;
  auto end_line = [&] {
    if (whole && lines.first == 0) lines.first = number;
    if (whole) lines.last = number;
  };
  for (const testing::FoundGlyph& glyph : probe.glyphs()) {
    if (glyph.colour != rgb(0xbec8dc)) continue;
    if (glyph.codepoint == 'L') {
      end_line();
      whole = glyph.max.y - glyph.min.y == full_height;
      number = 0;
    } else if (glyph.codepoint >= '0' && glyph.codepoint <= '9') {
      number = number * 10 + static_cast<int>(glyph.codepoint - '0');
    }
  }
  end_line();
  return lines;
}

// The part of the window between header and footer.
struct PageBand {
  float top = 0;
  float bottom = 0;
};

PageBand page_band(const ScreenProbe& probe, ImVec2 window_size) {
  std::optional<ImRect> header = probe.fill_box(rgb(kHeaderFill), 0, window_size.y / 2);
  std::optional<ImRect> footer = probe.fill_box(rgb(kFooterFill), window_size.y / 2, window_size.y);
  EXPECT_TRUE(header && footer) << "no header or footer drawn";
  if (!header || !footer) return {};
  return {header->Max.y, footer->Min.y};
}

// Where a box lies against the page band: empty when wholly inside, else what is wrong.
std::string out_of_page(PageBand page, std::optional<ImRect> box) {
  if (!box) return "not drawn";
  if (box->Min.y < page.top || box->Max.y > page.bottom)
    return "spans " + std::to_string(box->Min.y) + ".." + std::to_string(box->Max.y) +
           ", the page shows " + std::to_string(page.top) + ".." + std::to_string(page.bottom);
  return "";
}

TEST(UpdatesPageLongNotes, TheKeysAloneReadThemToTheLastLineAndShowTheHelpCardOnTheDirectBootBox) {
  struct Case {
    const char* name;
    ImVec2 window_size;
    int lines;
    bool download_box;
  };
  const Case cases[] = {
      {"2,000 lines, first window size", {1020, 680}, 2000, false},
      {"2,000 lines, first window size, downloading", {1020, 680}, 2000, true},
      {"2,000 lines, smallest window", {840, 560}, 2000, false},
      {"2,000 lines, smallest window, downloading", {840, 560}, 2000, true},
      {"2,000 lines, 900 x 600", {900, 600}, 2000, false},
      {"2,000 lines, 960 x 650, downloading", {960, 650}, 2000, true},
      {"31 lines, smallest window", {840, 560}, 31, false},
      {"31 lines, a tall window", {900, 760}, 31, false},
      {"18 lines, first window size (they fit the cards, not the help card)",
       {1020, 680},
       18,
       false},
      {"5 lines, smallest window, downloading", {840, 560}, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fixture;
    LauncherApp app = updates_with_notes(fixture, line_notes(c.lines));
    app.busy = c.download_box;
    app.progress_text = "Downloading runtime v2.1.0...";
    app.progress = 0.4f;
    PageWindow window(c.window_size);
    window.settle(app);

    // Down from the top line by line, one area less a line a step, until the last line shows
    // whole; then Down goes on to Check Now.
    WholeLines shown = whole_note_lines(window.probe());
    ASSERT_EQ(shown.first, 1);
    const bool notes_stop = shown.last < c.lines;
    if (notes_stop) {
      press(window, app, Key::ArrowUp);
      ASSERT_EQ(app.focus, kNotesStop) << "Up from Check Now does not reach the notes";
      ScreenProbe probe = window.probe();
      const PageBand page = page_band(probe, c.window_size);
      EXPECT_FALSE(probe.fill_box(rgb(kFocusedCardFill), 0, c.window_size.y)) << "a card is lit";
      std::optional<ImRect> outline = probe.fill_box(rgb(kFocusOutline), page.top, page.bottom);
      ASSERT_TRUE(outline) << "the focused notes have no outline";
      EXPECT_LT(outline->Min.y, probe.only("Line 1").min.y);
      EXPECT_GT(outline->Max.y, probe.only("Line " + std::to_string(shown.last)).max.y);
      // Their scroll bar's grab: three lines long at least, and wide enough for a pointer.
      std::optional<ImRect> grab = probe.fill_box(rgb(0x3c3c3c), outline->Min.y, outline->Max.y);
      ASSERT_TRUE(grab);
      EXPECT_GE(grab->GetHeight(), 3 * kBodyTextSize);
      EXPECT_GE(grab->GetWidth(), 10);

      int steps = 0;
      while (shown.last < c.lines && steps++ < c.lines) {
        const WholeLines before = shown;
        press(window, app, Key::ArrowDown);
        ASSERT_EQ(app.focus, kNotesStop);
        shown = whole_note_lines(window.probe());
        ASSERT_GT(shown.last, before.last) << "Down did not scroll the notes";
        if (shown.last < c.lines) {
          EXPECT_EQ(shown.first, before.last) << "not one area less a line";
        } else {
          EXPECT_LE(shown.first, before.last) << "lines skipped at the end";
        }
      }
      EXPECT_EQ(shown.last, c.lines);
      EXPECT_EQ(
          out_of_page(page, window.probe().fill_box(rgb(kFocusOutline), page.top, page.bottom)), "")
          << "the focused notes";
      press(window, app, Key::ArrowDown);
      EXPECT_EQ(app.focus, 0u);
      EXPECT_EQ(whole_note_lines(window.probe()).last, c.lines) << "the notes moved on leaving";
    }

    // The direct-boot box, and the help card below it, wholly in the window.
    press(window, app, Key::ArrowDown);
    press(window, app, Key::ArrowDown);
    ASSERT_EQ(app.focus, 2u);
    ScreenProbe probe = window.probe();
    const PageBand page = page_band(probe, c.window_size);
    EXPECT_EQ(out_of_page(page, probe.fill_box(rgb(kHelpCardFill), 0, 2000)), "")
        << "the help card";
    EXPECT_EQ(out_of_page(page, probe.fill_box(rgb(kFocusedCardFill), 0, 2000)), "")
        << "the direct-boot card";
    // Notes read to their end keep their last line in sight as they give up room.
    if (notes_stop) {
      EXPECT_EQ(whole_note_lines(probe).last, c.lines);
    }
    // Down from the direct-boot box wraps round to the notes when they are a stop (they stay
    // at their end), else to Check Now. Up through the notes back to their top, and Up there
    // wraps round to the direct-boot box.
    press(window, app, Key::ArrowDown);
    if (!notes_stop) {
      EXPECT_EQ(app.focus, 0u);
      continue;
    }
    ASSERT_EQ(app.focus, kNotesStop);
    EXPECT_EQ(whole_note_lines(window.probe()).last, c.lines);
    for (int steps = 0; whole_note_lines(window.probe()).first > 1 && steps < c.lines; ++steps)
      press(window, app, Key::ArrowUp);
    EXPECT_EQ(app.focus, kNotesStop);
    EXPECT_EQ(whole_note_lines(window.probe()).first, 1);
    press(window, app, Key::ArrowUp);
    EXPECT_EQ(app.focus, 2u);
  }
}

TEST(UpdatesPageLongNotes, NotesThatComeToFitAGrownWindowLeaveTheirFocusToCheckNow) {
  AppFixture fixture;
  LauncherApp app = updates_with_notes(fixture, line_notes(30));
  PageWindow window({840, 560});
  window.settle(app);
  press(window, app, Key::ArrowUp);
  ASSERT_EQ(app.focus, kNotesStop);

  ImGui::GetIO().DisplaySize = {1020, 900};
  window.settle(app);
  EXPECT_EQ(whole_note_lines(window.probe()).last, 30);
  EXPECT_EQ(app.focus, 0u);
  ScreenProbe probe = window.probe();
  FoundText check = probe.only("Check for Updates");
  EXPECT_EQ(probe.fill_at({check.min.x - 4, check.centre().y}), rgb(kFocusedCardFill));
  // Up from Check Now then wraps round to the direct-boot box, as without notes.
  press(window, app, Key::ArrowUp);
  EXPECT_EQ(app.focus, 2u);
}

}  // namespace
}  // namespace vellomar
