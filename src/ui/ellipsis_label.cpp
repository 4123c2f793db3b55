#include "ui/ellipsis_label.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "ui/widgets.h"

namespace vellomar {
namespace {

constexpr std::string_view kEllipsis = "...";

// Where each character of `text` ends, stepping as Dear ImGui does when it draws the text, so
// a cut never lands inside a character it would draw.
std::vector<size_t> character_ends(std::string_view text) {
  std::vector<size_t> ends;
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const char* at = begin; at < end;) {
    unsigned int c = 0;
    at += std::max(1, ImTextCharFromUtf8(&c, at, end));
    ends.push_back(static_cast<size_t>(std::min(at, end) - begin));
  }
  return ends;
}

}  // namespace

std::string ellipsis_text(std::string_view text, float size, float width) {
  if (text_extent(text, size).x <= width) return std::string(text);
  auto fits = [&](size_t length) {
    std::string cut(text.substr(0, length));
    cut += kEllipsis;
    return text_extent(cut, size).x <= width;
  };
  if (!fits(0)) return "";
  // A longer start is never narrower, so the longest one that fits is found by halving.
  std::vector<size_t> ends = character_ends(text);
  auto first_too_wide =
      std::partition_point(ends.begin(), ends.end(), [&](size_t end) { return fits(end); });
  size_t length = first_too_wide == ends.begin() ? 0 : *(first_too_wide - 1);
  return std::string(text.substr(0, length)) + std::string(kEllipsis);
}

void ellipsis_label(std::string_view text, float size, uint32_t colour, float width) {
  std::string shown = ellipsis_text(text, size, width);
  colored_label(shown, size, colour);
  if (shown == text || !ImGui::IsItemHovered()) return;
  // Wrapped so that the tooltip of a very long text still fits in the window.
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  float padding = ImGui::GetStyle().WindowPadding.x;
  float wrap = std::min(text_extent(text, size).x, viewport->WorkSize.x - 4 * padding);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(wrap, 1.0f));
  colored_label(text, size, colour);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

}  // namespace vellomar
