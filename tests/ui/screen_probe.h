#pragma once

// Reads a rendered Dear ImGui frame back from its draw data, without any graphics card: which
// texts were drawn where and in which colour, and which fill lies under a point. Tests find
// widgets by their visible label this way instead of by coordinates.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellomar::testing {

struct FoundGlyph {
  unsigned codepoint = 0;
  ImVec2 min, max;  // on screen, after clipping to its draw command
  ImU32 colour = 0;
  const ImFont* font = nullptr;
};

struct FoundText {
  std::string text;  // the needle as searched for
  ImVec2 min, max;   // the box around its glyphs
  ImU32 colour = 0;  // of its first glyph
  const ImFont* font = nullptr;
  ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
};

class ScreenProbe {
 public:
  // Reads the frame last rendered by the current context (ImGui::GetDrawData()): the glyphs
  // on screen, leaving out those that a solid fill drawn later covers.
  ScreenProbe();

  // Every place where the text's characters other than spaces were drawn one after another
  // (spaces are not drawn) as a whole text, not as a piece of a longer one, in drawing order.
  std::vector<FoundText> find(std::string_view text) const;

  // The one place where the text was drawn; a test failure when there is not exactly one.
  FoundText only(std::string_view text) const;

  // The colour of the topmost untextured triangle that covers the point (ignoring text).
  std::optional<ImU32> fill_at(ImVec2 point) const;

  // The box around every untextured triangle of the colour whose centre lies on the band
  // between two heights; nothing when there is none.
  std::optional<ImRect> fill_box(ImU32 colour, float top, float bottom) const;

  // The texts drawn on the band between two heights, left to right, with a space wherever
  // two glyphs stand apart: how a line of the window reads.
  // Only glyphs between `left` and `right` count, when those are given (a dialog's line).
  std::string line_between(float top, float bottom, float left = -FLT_MAX,
                           float right = FLT_MAX) const;

  // Every glyph, for failure messages.
  std::string all_text() const;

  const std::vector<FoundGlyph>& glyphs() const { return glyphs_; }

 private:
  struct Triangle {
    ImVec2 a, b, c;
    ImVec4 clip;
    ImU32 colour;
    size_t order;  // in drawing order among glyphs and fills
  };
  bool stands_alone(size_t first, size_t last) const;
  void hide_covered_glyphs(const std::vector<size_t>& glyph_order);

  std::vector<FoundGlyph> glyphs_;
  std::vector<Triangle> fills_;
};

// 0xRRGGBB as Dear ImGui packs an opaque colour.
inline ImU32 rgb(unsigned hex) {
  return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 0xFF);
}

// "#rrggbbaa" for failure messages.
std::string colour_text(ImU32 colour);

}  // namespace vellomar::testing
