#include "ui/wrapped_text.h"

#include <imgui.h>

namespace vellomar {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Adds the lines of one paragraph, [begin, end) of the text, which holds no line break.
void wrap_paragraph(WrappedText& wrapped, const ImFont& font, size_t begin, size_t end) {
  const char* text = wrapped.text;
  if (begin == end) {
    wrapped.lines.push_back({begin, end});
    return;
  }
  size_t at = begin;
  while (at < end) {
    const char* stop = font.CalcWordWrapPositionA(1.0f, text + at, text + end, wrapped.width);
    size_t line_end = static_cast<size_t>(stop - text);
    // A character wider than the line still takes one, whole.
    if (line_end == at) {
      ++line_end;
      while (line_end < end && (static_cast<unsigned char>(text[line_end]) & 0xC0) == 0x80)
        ++line_end;
    }
    wrapped.lines.push_back({at, line_end});
    at = line_end;
    while (at < end && is_blank(text[at]))
      ++at;
  }
}

}  // namespace

void wrap_text(WrappedText& wrapped, const ImFont& font, std::string_view text, float width) {
  if (wrapped.font == &font && wrapped.width == width && wrapped.text == text.data() &&
      wrapped.length == text.size())
    return;
  wrapped.text = text.data();
  wrapped.length = text.size();
  wrapped.width = width;
  wrapped.font = &font;
  wrapped.lines.clear();
  size_t begin = 0;
  while (true) {
    size_t newline = text.find('\n', begin);
    size_t end = newline == std::string_view::npos ? text.size() : newline;
    // A carriage return before the break is not drawn.
    size_t shown_end = end > begin && text[end - 1] == '\r' ? end - 1 : end;
    wrap_paragraph(wrapped, font, begin, shown_end);
    // A break at the very end starts no line of its own, as in Dear ImGui's texts.
    if (newline == std::string_view::npos || newline + 1 == text.size()) break;
    begin = newline + 1;
  }
}

}  // namespace vellomar
