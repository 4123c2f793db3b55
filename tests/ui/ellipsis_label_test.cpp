// The cut of a label to a width, at every width from nothing to the whole text.

#include "ui/ellipsis_label.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include "headless_window.h"
#include "ui/widgets.h"

namespace vellomar {
namespace {

bool starts_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

TEST(EllipsisText, KeepsTheLongestStartOfWholeCharactersThatFitsWithItsDots) {
  testing::HeadlessWindow window;
  // Measuring needs a frame and a window, as when the footer draws.
  ImGui::NewFrame();
  ImGui::Begin("measure");
  const std::string texts[] = {
      "Failed to reach update server: Connection Failed",
      // Two- and three-byte characters, whose bytes a cut must keep together.
      "\u00C9chec \u2014 \u00AB\u00A0mise \u00E0 jour\u00A0\u00BB \u2022 \u00E9\u00E8\u00EA",
      "\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014",
  };
  const float dots = text_extent("...", 13).x;
  for (const std::string& text : texts) {
    float full = text_extent(text, 13).x;
    for (float width = 0; width <= full + 1; width += 0.5f) {
      SCOPED_TRACE(::testing::Message() << text << " in " << width);
      std::string shown = ellipsis_text(text, 13, width);
      if (width >= full) {
        EXPECT_EQ(shown, text);
        continue;
      }
      if (width < dots) {
        EXPECT_EQ(shown, "");
        continue;
      }
      ASSERT_GE(shown.size(), 3u);
      ASSERT_EQ(shown.substr(shown.size() - 3), "...");
      std::string kept = shown.substr(0, shown.size() - 3);
      ASSERT_LT(kept.size(), text.size());
      EXPECT_EQ(text.substr(0, kept.size()), kept);
      EXPECT_TRUE(starts_character(text[kept.size()])) << "cut at byte " << kept.size();
      EXPECT_LE(text_extent(shown, 13).x, width);
      // One more character would not have fitted.
      size_t next = kept.size() + 1;
      while (next < text.size() && !starts_character(text[next]))
        ++next;
      EXPECT_GT(text_extent(text.substr(0, next) + "...", 13).x, width);
    }
  }
  ImGui::End();
  ImGui::EndFrame();
}

}  // namespace
}  // namespace vellomar
