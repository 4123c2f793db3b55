#pragma once

// A long text broken into lines that fit a width, kept between frames: wrapping a megabyte of
// release notes costs far more than drawing the few lines on screen, so it is done again only
// when the text, the width or the font changes. Even comparing a megabyte in every frame would
// double the frame's cost, so the text counts as unchanged while it lies at the same address
// with the same length: whoever changes a text in place gives the wrapping a fresh record.

#include <string_view>
#include <vector>

struct ImFont;

namespace vellomar {

struct WrappedText {
  struct Line {
    size_t begin = 0;  // offsets into the text, the end exclusive
    size_t end = 0;
  };
  const char* text = nullptr;  // where the wrapped text lay, and its length
  size_t length = 0;
  float width = -1;
  const ImFont* font = nullptr;
  std::vector<Line> lines;
};

// Makes `wrapped` hold `text` in lines no wider than `width` in `font` at its own size, unless
// it already does. Lines end at each line break and, within a paragraph, where Dear ImGui's
// own wrapping would end them; the blanks at which a line was wrapped start no new line.
void wrap_text(WrappedText& wrapped, const ImFont& font, std::string_view text, float width);

}  // namespace vellomar
