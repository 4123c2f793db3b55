/*
 * Helpers that click PageWindow content by its visible text. Each draws a fresh frame first, so
 * the probe reads current positions, then passes the found centre to the window's own click
 * methods.
 */
#include "page_clicks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellomar::testing {

void click_label(PageWindow& window, LauncherApp& app, std::string_view label) {
  window.frame(app);
  window.click(app, label);
}

void click_on_line_of(PageWindow& window, LauncherApp& app, std::string_view line_mark,
                      std::string_view label) {
  window.frame(app);
  ScreenProbe drawn = window.probe();
  FoundText mark = drawn.only(line_mark);
  for (const FoundText& candidate : drawn.find(label)) {
    // Texts share a line when their centres are under 4 px apart vertically; the first such match
    // in find's order is clicked.
    if (std::abs(candidate.centre().y - mark.centre().y) < 4) {
      window.click_at(app, candidate.centre());
      return;
    }
  }
  ADD_FAILURE() << "no " << label << " on the line of " << line_mark << "\n" << drawn.all_text();
}

}  // namespace vellomar::testing
