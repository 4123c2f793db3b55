#include "ui/list_sight.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/widgets.h"

namespace vellomar {

ListRows begin_list_rows(const LauncherApp& app, Tab tab) {
  const ImRect visible = ImGui::GetCurrentWindow()->InnerClipRect;
  ListRows rows;
  rows.sight.tab = tab;
  rows.sight.visible_height = visible.GetHeight();
  rows.visible_top = visible.Min.y;
  rows.visible_bottom = visible.Max.y;
  // A resize moves the list's edges: the focused row is kept in view.
  const std::optional<ListSight>& last = app.list_sight;
  const bool resized =
      last && last->tab == tab && std::abs(last->visible_height - rows.sight.visible_height) > 0.5f;
  rows.reveal = app.reveal_focus || resized;
  return rows;
}

void list_row_drawn(ListRows& rows, bool focused) {
  if (rows.reveal && focused) rows.scroll_ahead = scroll_last_item_into_view();
  if (rows.count < kMaxListRows) {
    rows.tops[rows.count] = ImGui::GetItemRectMin().y;
    rows.bottoms[rows.count] = ImGui::GetItemRectMax().y;
  }
  ++rows.count;
}

ListSight end_list_rows(const ListRows& rows) {
  ListSight sight = rows.sight;
  const float visible_height = rows.visible_bottom - rows.visible_top;
  // Where the rows will be once the scroll asked for in this frame has taken effect; half a
  // point spares the rounding of their edges.
  for (uint64_t row = 0; row < std::min(rows.count, kMaxListRows); ++row) {
    const float top = rows.tops[row] - rows.scroll_ahead;
    const float bottom = rows.bottoms[row] - rows.scroll_ahead;
    const bool top_in_view = top >= rows.visible_top - 0.5f && top < rows.visible_bottom;
    const bool whole = top_in_view && bottom <= rows.visible_bottom + 0.5f;
    // A row taller than the area (a window manager may give the window any size) is seen as
    // far as it can be: from its top, filling the rest of the area.
    const bool from_its_top =
        bottom - top > visible_height && top_in_view && bottom >= rows.visible_bottom - 0.5f;
    if (whole || from_its_top) sight.whole_rows |= uint64_t{1} << row;
  }
  return sight;
}

}  // namespace vellomar
