#pragma once

// The release notes' scrolling area on UPDATES as the last frame drew it. While the notes are
// too long for the page they are a focus stop of their own beside the page's three rows, and
// the keyboard or the gamepad scrolls them a page at a time.

#include <cstdint>
#include <optional>

namespace vellomar {

// The value of `focus` on UPDATES while the notes have it: beyond the rows 0..2, which keep
// their meaning.
inline constexpr uint64_t kNotesStop = 3;

struct NotesView {
  // The notes do not fit the page even with the focus on them: they are a stop.
  bool is_stop = false;
  // Of the scrolling area as last drawn: how far it is scrolled and can be, how high it is
  // and how high one line is (all 0 when no area was drawn).
  float offset = 0;
  float max_offset = 0;
  float height = 0;
  float line_height = 0;
  // Where navigation asked the area to scroll to, for the next frame to apply.
  std::optional<float> scroll_to;
};

}  // namespace vellomar
