// The UPDATES page: what is installed, what the last check found, the update commands, and a
// card on the launch options the program accepts.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text.h"
#include "config/build_settings.h"
#include "ui/fonts.h"
#include "ui/launcher_app.h"
#include "ui/layout.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "ui/wrapped_text.h"

namespace vellomar {
namespace {

constexpr uint32_t kOrange = 0xff8a1c;
constexpr uint32_t kValueBlue = 0x38bdf8;
constexpr uint32_t kNotesColour = 0xbec8dc;
constexpr uint32_t kFocusOutline = 0xff8a1c;  // a focused card's
// The notes' scrolling area is never lower than this, however small the window.
constexpr float kMinimumNoteLines = 4;
// Its scroll bar is wide enough to take with the mouse, and its grab never shorter than three
// lines, however long the notes.
constexpr float kNotesScrollbarWidth = 18;
constexpr float kNotesGrabLines = 3;

// Draws only the lines in sight, all of one height, in an area `height` high that the wheel
// and navigation scroll; notes the area's state for navigation.
void draw_notes_area(LauncherApp& app, const std::string& notes, float height) {
  NotesView& view = app.notes_view;
  const float line_height = ImGui::GetTextLineHeight();
  const float lines = static_cast<float>(app.release_notes.lines.size());
  // Stated rather than measured from the lines drawn, which rounds differently near the end.
  ImGui::SetNextWindowContentSize({0, lines * line_height});
  // Notes read to their end stay there when the area changes height (it gives up room while
  // the direct-boot box has the focus), so their last line stays in sight. The same notes
  // had the same extent, which Dear ImGui rounds down to a whole point.
  const bool were_at_end = view.height > 0 && view.offset >= view.max_offset - 0.5f &&
                           std::abs(view.max_offset + view.height - lines * line_height) < 1;
  if (!view.scroll_to && were_at_end && height != view.height) view.scroll_to = lines * line_height;
  if (view.scroll_to) ImGui::SetNextWindowScroll({-1, *view.scroll_to});
  view.scroll_to.reset();
  // Both are read while the area begins, where its scroll bar is drawn and dragged.
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, kNotesScrollbarWidth);
  // The grab's smoothed edge takes half a point at either end.
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, std::ceil(kNotesGrabLines * line_height) + 1);
  ImGui::BeginChild("release_notes", {0, height}, false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
  ImGui::PopStyleVar(2);
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(app.release_notes.lines.size()), line_height);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      // Each line where a wrapped text would put it, one line height (not rounded, as the
      // layout rounds the advance after an item) below the one before: the scrolling counts
      // in these heights.
      ImGui::SetCursorPosY(static_cast<float>(i) * line_height);
      const WrappedText::Line& line = app.release_notes.lines[static_cast<size_t>(i)];
      ImGui::TextUnformatted(notes.data() + line.begin, notes.data() + line.end);
    }
  }
  view.offset = ImGui::GetScrollY();
  view.max_offset = ImGui::GetScrollMaxY();
  view.height = ImGui::GetWindowHeight();
  view.line_height = line_height;
  ImGui::EndChild();
  if (app.focus == kNotesStop) {
    // The outline of a focused card, in the status card's margin around the area.
    const ImVec2 gap{4, 4};
    ImGui::GetWindowDrawList()->AddRect(
        {ImGui::GetItemRectMin().x - gap.x, ImGui::GetItemRectMin().y - gap.y},
        {ImGui::GetItemRectMax().x + gap.x, ImGui::GetItemRectMax().y + gap.y}, rgb(kFocusOutline),
        8, 0, 2);
  }
}

// The notes whole when they leave room for what must stay in the window below the status
// card; longer ones in a scrolling area of whole lines that fills that room. `room` leaves
// room for the three cards; with the focus on the direct-boot box the help card below it
// must fit too. Notes that do not fit `room` become a focus stop.
void draw_release_notes(LauncherApp& app, const std::string& notes, float room) {
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(kNotesColour));
  // Wrapped at the width the area leaves beside its scroll bar, so the lines stay put.
  const float width = ImGui::GetContentRegionAvail().x - kNotesScrollbarWidth;
  wrap_text(app.release_notes, *ImGui::GetFont(), notes, width);
  const float line_height = ImGui::GetTextLineHeight();
  const float height = static_cast<float>(app.release_notes.lines.size()) * line_height;
  app.notes_view.is_stop = height > room;
  const float shown_room = app.focus == 2 ? room - app.help_below_cards : room;
  if (height <= shown_room) {
    ImGui::PushTextWrapPos(0.0f);  // wrap at the card's inner edge
    ImGui::TextUnformatted(notes.c_str());
    ImGui::PopTextWrapPos();
  } else {
    const float lines = std::max(std::floor(shown_room / line_height), kMinimumNoteLines);
    // Up to the next whole point: Dear ImGui cuts an area's height down to one.
    draw_notes_area(app, notes, std::ceil(lines * line_height));
  }
  ImGui::PopStyleColor();
}

// `page_bottom`: the lowest the direct-boot card may reach, as if the page were not scrolled.
void draw_update_status(LauncherApp& app, float page_bottom) {
  const BoxStyle look{.fill = 0x161b26, .rounding = 8, .margin = {14, 14}};
  framed_box("update_status", look, [&] {
    // Texts from the runtime's record, launcher.json and the manifest, each on its line.
    ImGui::Text("Installed Launcher: v%s", kLauncherVersion);
    const std::string runtime = "Installed Game Runtime: " + one_line_text(app.runtime_label);
    ImGui::TextUnformatted(runtime.c_str(), runtime.c_str() + runtime.size());
    const std::string feed = "Update Feed: " + one_line_text(app.prefs.manifest_url);
    ImGui::TextUnformatted(feed.c_str(), feed.c_str() + feed.size());
    if (!app.last_check) return;
    const UpdateCheck& check = *app.last_check;
    add_space(6);
    // Only the runtime counts here: a launcher update alone still reads "Up to date".
    const std::string latest =
        "Latest Runtime: v" + one_line_text(check.manifest.runtime.version) + " (" +
        (check.runtime_update_available ? "Update available" : "Up to date") + ")";
    colored_label(latest, kBodyTextSize, kValueBlue);
    if (check.manifest.changelog.empty()) return;
    add_space(4);
    const float room =
        page_bottom - app.cards_below_status - look.margin.y - ImGui::GetCursorScreenPos().y;
    draw_release_notes(app, check.manifest.changelog, room);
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
  // The page's lower edge inside its margin, just above the footer, moved with the page when
  // the wheel scrolls it (as it may when the help card lies below the footer).
  const float page_bottom = ImGui::GetWindowPos().y + ImGui::GetWindowContentRegionMax().y;
  notes_view.is_stop = false;
  draw_update_status(*this, page_bottom);
  // Notes that now fit, or are gone, leave their stop to Check Now.
  if (focus == kNotesStop && !notes_view.is_stop) focus = 0;
  // When the keys move the focus, the page scrolls (if it has to) to show what has it: the
  // notes from the page's top, a row's card, the direct-boot card with the help card below.
  if (reveal_focus && focus == kNotesStop) ImGui::SetScrollY(0);
  auto reveal_row = [&](uint64_t row) {
    if (reveal_focus && focus == row) scroll_last_item_into_view();
  };
  const float status_bottom = ImGui::GetItemRectMax().y;
  add_space(10);
  bool check = false;
  bool install = false;
  draw_check_card(*this, check);
  reveal_row(0);
  add_space(6);
  draw_install_card(*this, install);
  reveal_row(1);
  add_space(6);
  draw_skip_launcher_card(*this);
  // Independent of the notes, so the notes' room settles after the first frame.
  const float cards_bottom = ImGui::GetItemRectMax().y;
  cards_below_status = cards_bottom - status_bottom;
  add_space(12);
  draw_launch_options_help();
  help_below_cards = ImGui::GetItemRectMax().y - cards_bottom;
  reveal_row(2);
  // Both starts do nothing while a job runs.
  if (check) start_update_check();
  if (install) start_update();
}

}  // namespace vellomar
