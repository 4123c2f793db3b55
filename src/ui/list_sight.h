#pragma once

// Drawing the rows of a page's scrolling list (SETTINGS, PROFILES): the focused row is brought
// into view when navigation asked for it or the list's visible area changed size, and the
// rows the player sees whole (or, taller than the area, from their top) are noted for
// navigation (ListSight). Each call needs a current ImGui frame and runs inside the list's
// scroll area, rows in order from the first.

#include <cstdint>

#include "ui/launcher_app.h"

namespace vellomar {

inline constexpr uint64_t kMaxListRows = 16;

struct ListRows {
  ListSight sight;
  bool reveal = false;    // the focused row is to be brought into view
  float visible_top = 0;  // the list's visible area on screen
  float visible_bottom = 0;
  float scroll_ahead = 0;  // how far down the list scrolls when the next frame starts
  uint64_t count = 0;      // rows drawn so far
  float tops[kMaxListRows] = {};
  float bottoms[kMaxListRows] = {};
};

// Right after the list's scroll area begins.
ListRows begin_list_rows(const LauncherApp& app, Tab tab);
// Right after a row's item; `focused`: the row has the focus.
void list_row_drawn(ListRows& rows, bool focused);
// Before the scroll area ends: the rows that the next frame shows whole.
ListSight end_list_rows(const ListRows& rows);

}  // namespace vellomar
