#include "ui/notes_navigation.h"

#include <algorithm>
#include <cmath>

#include "ui/held_direction.h"
#include "ui/navigation.h"

namespace vellomar {
namespace {

// Scroll offsets this close to an end count as at it.
constexpr float kEndTolerance = 0.5f;

void focus_row(LauncherApp& app, uint64_t row) {
  app.focus = row;
  app.reveal_focus = true;
}

// Scrolls by the area's height less one line (at least one line), `direction` -1 up or +1
// down; false when the notes already are at that end.
bool scroll_notes(NotesView& notes, int direction) {
  const bool at_end = direction > 0 ? notes.offset >= notes.max_offset - kEndTolerance
                                    : notes.offset <= kEndTolerance;
  if (at_end || notes.line_height <= 0) return false;
  const float lines = std::floor(notes.height / notes.line_height);
  const float step = std::max(1.0f, lines - 1) * notes.line_height;
  // On a line's top edge, so that Dear ImGui's rounding of the offset to whole points does not
  // add up over many steps. Kept here as well, so a second step in the same frame goes on from
  // this one.
  const float target =
      std::round((notes.offset + direction * step) / notes.line_height) * notes.line_height;
  notes.offset = std::clamp(target, 0.0f, notes.max_offset);
  notes.scroll_to = notes.offset;
  return true;
}

}  // namespace

bool apply_to_notes_stop(LauncherApp& app, NavAction action) {
  if (app.tab != Tab::UPDATES || !app.notes_view.is_stop) return false;
  if (app.focus != kNotesStop) {
    // The notes stand above Check Now: the stop comes between the last row and the first.
    const bool enters = (action == NavAction::Up && app.focus == 0) ||
                        (action == NavAction::Down && app.focus == page_row_count(app.tab) - 1);
    if (enters) focus_row(app, kNotesStop);
    return enters;
  }
  // A step keeps the notes in sight, as moving the focus does.
  app.reveal_focus = true;
  switch (action) {
    case NavAction::Up:
      if (!scroll_notes(app.notes_view, -1)) focus_row(app, page_row_count(app.tab) - 1);
      return true;
    case NavAction::Down:
      if (!scroll_notes(app.notes_view, +1)) focus_row(app, 0);
      return true;
    case NavAction::Left:
    case NavAction::Right:
    case NavAction::Select:
      return true;  // the notes have no value to step and nothing to start
    default:
      return false;
  }
}

std::chrono::milliseconds held_repeat_interval(const LauncherApp& app) {
  const bool on_notes = app.tab == Tab::UPDATES && app.focus == kNotesStop &&
                        !app.name_editor.open && !app.pending_delete;
  return on_notes ? kNotesRepeatInterval : kRepeatInterval;
}

}  // namespace vellomar
