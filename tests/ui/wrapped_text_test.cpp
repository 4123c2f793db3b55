// Wrapping a text into lines: the lines match Dear ImGui's own wrapping of the same text,
// and a new width or a new text wraps again.

#include "ui/wrapped_text.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "page_window.h"
#include "ui/fonts.h"

namespace vellomar {
namespace {

// Each line holds byte offsets into the wrapped text, with end one past its last byte, so the
// difference is the length to cut out.
std::vector<std::string> line_texts(const WrappedText& wrapped, std::string_view text) {
  std::vector<std::string> lines;
  for (const WrappedText::Line& line : wrapped.lines)
    lines.emplace_back(text.substr(line.begin, line.end - line.begin));
  return lines;
}

TEST(WrapText, BreaksAtLineBreaksAndWordsAsDearImGuiWrapsTheWholeText) {
  // The window must stay alive for the whole test, since the font pointer below comes from its
  // context.
  testing::PageWindow window;  // a context with the window's fonts
  const ImFont& font = *window_font(kBodyTextSize);
  struct Case {
    const char* name;
    std::string text;
    float width;
  };
  const Case cases[] = {
      {"one short line", "Night reflections fixed.", 400},
      {"words wrapped",
       "Fixes the night-time reflections on Big Surf Island and the junkyard switch", 150},
      {"line breaks, an empty line, a closing break", "First fix.\n\nSecond fix.\nThird.\n", 400},
      {"carriage returns", "First fix.\r\nSecond fix.\r\n", 400},
      {"a word longer than the line", "Supercalifragilisticexpialidocious fix", 60},
      {"runs of spaces where a line wraps", "alpha beta     gamma delta epsilon zeta", 70},
  };
  // Every case wraps into a fresh WrappedText, so no lines carry over from an earlier case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrappedText wrapped;
    wrap_text(wrapped, font, c.text, c.width);
    ImVec2 whole = font.CalcTextSizeA(font.FontSize, FLT_MAX, c.width, c.text.c_str(),
                                      c.text.c_str() + c.text.size());
    // Dear ImGui's height for the whole text wrapped at the same width is one font height per
    // line, so the line counts must agree.
    EXPECT_EQ(static_cast<float>(wrapped.lines.size()) * font.FontSize, whole.y);
    // Every line fits, but for a single word too long for any line; none holds a break.
    for (std::string line : line_texts(wrapped, c.text)) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
      // Spaces where a line wraps may stay at its end; they are trimmed before measuring, and an
      // all-space line becomes empty.
      line.erase(line.find_last_not_of(' ') + 1);
      // A line with no inner space is a single word that may be wider than any line, as in the
      // 60-wide case, so only lines with a space are held to the width.
      if (line.find(' ') != std::string::npos) {
        EXPECT_LE(font.CalcTextSizeA(font.FontSize, FLT_MAX, 0, line.c_str()).x, c.width) << line;
      }
    }
  }
}

TEST(WrapText, WrapsAgainForANewWidthOrANewText) {
  testing::PageWindow window;
  const ImFont& font = *window_font(kBodyTextSize);
  const std::string text = "alpha beta gamma delta epsilon zeta eta theta";
  WrappedText wrapped;
  wrap_text(wrapped, font, text, 1000);
  EXPECT_EQ(line_texts(wrapped, text), std::vector<std::string>{text});

  // The same object is wrapped again at a narrower width; its lines must be rebuilt, not kept from
  // the wide wrap.
  wrap_text(wrapped, font, text, 90);
  std::vector<std::string> narrow = line_texts(wrapped, text);
  ASSERT_GT(narrow.size(), 2u);
  // The first line starts with the whole first word and the space after it, so the break falls
  // after that word.
  EXPECT_EQ(narrow.front().substr(0, 6), "alpha ");
  // The last line ends with the last word, so nothing at the end of the text is dropped.
  EXPECT_EQ(narrow.back().substr(narrow.back().size() - 5), "theta");

  const std::string other = "one two";
  // A different text in the same object must leave no lines or offsets from the previous text.
  wrap_text(wrapped, font, other, 90);
  EXPECT_EQ(line_texts(wrapped, other), std::vector<std::string>{"one two"});
}

}  // namespace
}  // namespace vellomar
