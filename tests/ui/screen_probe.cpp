/*
 * Rebuilds what a rendered Dear ImGui frame shows from its draw data alone. The constructor maps
 * each visible atlas glyph's top-left texture coordinate to its codepoint and font. It then walks
 * every draw command, taking matching six-index quads as glyphs and other triangles with non-zero
 * alpha as fills, and numbers both in one drawing order. hide_covered_glyphs then drops glyphs
 * lying under a fully opaque fill drawn later. The queries only read glyphs_ and fills_, so a
 * probe describes the frame rendered before it was built and must be rebuilt after each new
 * ImGui::Render.
 */
#include "ui/screen_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace vellomar::testing {
namespace {

// What a texture coordinate in the atlas stands for: the codepoint and the font whose glyph was
// baked there.
struct GlyphSource {
  unsigned codepoint;
  const ImFont* font;
};

// Writes 1 to 4 UTF-8 bytes chosen by the codepoint's range. For example, 0xE9 is below 0x800, so
// it becomes 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void append_utf8(std::string& out, unsigned codepoint) {
  if (codepoint < 0x80) {
    out += static_cast<char>(codepoint);
  } else if (codepoint < 0x800) {
    out += static_cast<char>(0xC0 | (codepoint >> 6));
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else if (codepoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codepoint >> 12));
    out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codepoint >> 18));
    out += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
  }
}

// Spaces draw no quad and so never appear in glyphs_, so they are dropped from the needle before
// it is compared glyph by glyph.
std::vector<unsigned> codepoints_without_spaces(std::string_view text) {
  std::vector<unsigned> out;
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    unsigned c = 0;
    int length = ImTextCharFromUtf8(&c, at, end);
    // A non-positive length still moves on one byte, so the loop always reaches the end.
    at += length > 0 ? length : 1;
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// The clip rectangle is stored as (x1, y1, x2, y2) in x, y, z, w, and the test is half-open: a
// point on the right or bottom edge is outside.
bool inside(ImVec2 p, const ImVec4& clip) {
  return p.x >= clip.x && p.y >= clip.y && p.x < clip.z && p.y < clip.w;
}

// Twice the signed area of o, a, b: its sign tells on which side of the line from o to a the point
// b lies, and it is zero on the line.
float cross(ImVec2 o, ImVec2 a, ImVec2 b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The point is inside, or on an edge, when no two edge tests disagree in sign, which works for
// either winding.
bool in_triangle(ImVec2 p, ImVec2 a, ImVec2 b, ImVec2 c) {
  float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  bool has_negative = d1 < 0 || d2 < 0 || d3 < 0;
  bool has_positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(has_negative && has_positive);
}

// Whether a space (or a gap between two widgets) stands between two glyphs: the pen moved on
// by more than half a space beyond the first glyph's advance.
bool space_between(const FoundGlyph& before, const FoundGlyph& after) {
  // Glyphs of different fonts always count as set apart.
  if (before.font != after.font) return true;
  const ImFont* font = before.font;
  const ImFontGlyph* first = font->FindGlyphNoFallback(static_cast<ImWchar>(before.codepoint));
  const ImFontGlyph* second = font->FindGlyphNoFallback(static_cast<ImWchar>(after.codepoint));
  const ImFontGlyph* space = font->FindGlyphNoFallback(' ');
  // A glyph the font does not know cannot be measured, so it counts as a break.
  if (first == nullptr || second == nullptr) return true;
  // The left edge minus the glyph's X0 offset is the pen position it was drawn from, and adding
  // AdvanceX gives where the next glyph would start with no gap. For example, min.x 100, X0 1 and
  // advance 7 give 106; a next glyph at 108 with X0 1 sits at pen 107, a gap of 1, which is under
  // half of a 4-pixel space.
  float pen_after_first = before.min.x - first->X0 + first->AdvanceX;
  float pen_of_second = after.min.x - second->X0;
  // Without a space glyph, a quarter of the font size stands in for its advance.
  float half_space = (space != nullptr ? space->AdvanceX : font->FontSize / 4) / 2;
  return pen_of_second - pen_after_first > half_space;
}

}  // namespace

// Texture coordinates are compared exactly, because ImGui writes a glyph's U0/V0 straight into the
// first vertex of its quad. Two glyphs sharing one top-left coordinate collide, and the later one
// wins.
ScreenProbe::ScreenProbe() {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  std::map<std::pair<float, float>, GlyphSource> by_uv;
  for (const ImFont* font : atlas->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (glyph.Visible) by_uv[{glyph.U0, glyph.V0}] = {glyph.Codepoint, font};
    }
  }
  const ImDrawData* data = ImGui::GetDrawData();
  // With no rendered frame, the probe stays empty and every search finds nothing.
  if (data == nullptr) return;
  size_t drawn_so_far = 0;          // glyphs and fills, in drawing order
  std::vector<size_t> glyph_order;  // the place of each glyph in that order
  for (int list_index = 0; list_index < data->CmdListsCount; ++list_index) {
    const ImDrawList* list = data->CmdLists[list_index];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // A callback command draws nothing that can be read here.
      if (cmd.UserCallback != nullptr) continue;
      const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vtx = list->VtxBuffer.Data + cmd.VtxOffset;
      unsigned k = 0;
      // Works through the indices three at a time; a trailing incomplete triangle is ignored.
      while (k + 3 <= cmd.ElemCount) {
        const ImDrawVert& first = vtx[idx[k]];
        auto glyph = by_uv.find({first.uv.x, first.uv.y});
        // A glyph quad is four vertices indexed 0,1,2,0,2,3 from the first one, so idx[k+2] is its
        // bottom-right corner. Only indices k+1, k+2 and k+5 are checked against that pattern,
        // together with the atlas lookup of the first vertex's uv.
        if (k + 6 <= cmd.ElemCount && glyph != by_uv.end() && idx[k + 1] == idx[k] + 1 &&
            idx[k + 2] == idx[k] + 2 && idx[k + 5] == idx[k] + 3) {
          const ImDrawVert& last = vtx[idx[k + 2]];
          FoundGlyph drawn;
          drawn.codepoint = glyph->second.codepoint;
          drawn.font = glyph->second.font;
          drawn.colour = first.col;
          // The box is cut to the command's clip rectangle, so a glyph scrolled or clipped
          // entirely out gets an empty box and is dropped without taking an order number.
          drawn.min = {std::max(first.pos.x, cmd.ClipRect.x),
                       std::max(first.pos.y, cmd.ClipRect.y)};
          drawn.max = {std::min(last.pos.x, cmd.ClipRect.z), std::min(last.pos.y, cmd.ClipRect.w)};
          if (drawn.min.x < drawn.max.x && drawn.min.y < drawn.max.y) {
            glyphs_.push_back(drawn);
            glyph_order.push_back(drawn_so_far++);
          }
          // All six indices are consumed even when the glyph was dropped.
          k += 6;
          continue;
        }
        const ImDrawVert& a = vtx[idx[k]];
        const ImDrawVert& b = vtx[idx[k + 1]];
        const ImDrawVert& c = vtx[idx[k + 2]];
        // Shapes use the atlas's white pixel, and thin outlines its baked line textures;
        // anti-aliasing fringes fade out through transparent vertices and are left out.
        auto opaque = [](const ImDrawVert& v) { return (v.col >> IM_COL32_A_SHIFT) != 0; };
        // Only fills kept here take an order number, so glyph_order and Triangle::order share one
        // gap-free sequence.
        if (opaque(a) && opaque(b) && opaque(c))
          fills_.push_back({a.pos, b.pos, c.pos, cmd.ClipRect, a.col, drawn_so_far++});
        k += 3;
      }
    }
  }
  // Runs only after every list is read, because the fill that covers a glyph may belong to a later
  // draw list, such as a popup window.
  hide_covered_glyphs(glyph_order);
}

// glyph_order[g] is the drawing position of glyphs_[g] and lines up with glyphs_ only until this
// method replaces it.
void ScreenProbe::hide_covered_glyphs(const std::vector<size_t>& glyph_order) {
  // A glyph under a solid fill drawn after it (a dialog window over the page, say) is not on
  // screen, so it is no part of any text the probe finds.
  auto solid = [](ImU32 colour) { return (colour >> IM_COL32_A_SHIFT) == 0xFF; };
  std::vector<FoundGlyph> visible;
  for (size_t g = 0; g < glyphs_.size(); ++g) {
    ImVec2 centre{(glyphs_[g].min.x + glyphs_[g].max.x) / 2,
                  (glyphs_[g].min.y + glyphs_[g].max.y) / 2};
    bool covered = false;
    for (const Triangle& t : fills_) {
      // Only fills drawn after the glyph count, and only those with alpha 0xFF; text under a
      // translucent fill still reads.
      if (t.order < glyph_order[g] || !solid(t.colour)) continue;
      // A cheap bounding-box rejection before the exact edge tests.
      if (centre.x < std::min({t.a.x, t.b.x, t.c.x}) ||
          centre.x > std::max({t.a.x, t.b.x, t.c.x}) ||
          centre.y < std::min({t.a.y, t.b.y, t.c.y}) || centre.y > std::max({t.a.y, t.b.y, t.c.y}))
        continue;
      // The centre must also lie inside the fill's clip rectangle, since the clipped-away part of
      // a triangle is not on screen.
      if (inside(centre, t.clip) && in_triangle(centre, t.a, t.b, t.c)) {
        covered = true;
        break;
      }
    }
    if (!covered) visible.push_back(glyphs_[g]);
  }
  glyphs_ = std::move(visible);
}

// first and last are indices into glyphs_, with first <= last. reach is taken from the head's
// font; for example, a 4-pixel space gives 6.
bool ScreenProbe::stands_alone(size_t first, size_t last) const {
  // No other glyph of the same line closer than a space and a half to either end: the match
  // is a whole text, not a piece of a longer one.
  const FoundGlyph& head = glyphs_[first];
  const FoundGlyph& tail = glyphs_[last];
  const ImFontGlyph* space = head.font->FindGlyphNoFallback(' ');
  const float reach = 1.5f * (space != nullptr ? space->AdvanceX : head.font->FontSize / 4);
  for (size_t i = 0; i < glyphs_.size(); ++i) {
    if (i >= first && i <= last) continue;
    const FoundGlyph& other = glyphs_[i];
    // Vertical overlap with the first glyph's box decides what counts as the same line.
    bool same_line = other.min.y < head.max.y && other.max.y > head.min.y;
    if (!same_line) continue;
    // Neighbouring glyphs may overlap a little (kerned pairs such as "PA").
    if (other.min.x < head.min.x && head.min.x - other.max.x < reach) return false;
    if (other.max.x > tail.max.x && other.min.x - tail.max.x < reach) return false;
  }
  return true;
}

std::vector<FoundText> ScreenProbe::find(std::string_view text) const {
  std::vector<unsigned> needle = codepoints_without_spaces(text);
  std::vector<FoundText> found;
  if (needle.empty()) return found;
  // Matching glyphs must be consecutive in drawing order, which ImGui keeps for the characters of
  // one text call.
  for (size_t start = 0; start + needle.size() <= glyphs_.size(); ++start) {
    bool match = true;
    for (size_t i = 0; i < needle.size() && match; ++i) {
      const FoundGlyph& glyph = glyphs_[start + i];
      match = glyph.codepoint == needle[i];
      // One run of text stays on one line and moves right.
      if (match && i > 0) {
        const FoundGlyph& before = glyphs_[start + i - 1];
        // Each glyph must start no further left than its predecessor and overlap it vertically, so
        // a match never continues onto a wrapped line.
        match =
            glyph.min.x >= before.min.x && glyph.min.y < before.max.y && glyph.max.y > before.min.y;
      }
    }
    if (!match || !stands_alone(start, start + needle.size() - 1)) continue;
    // The text is the argument as given, spaces included; the colour and font come from the first
    // glyph, and the box grows below to cover every glyph.
    FoundText hit{std::string(text), glyphs_[start].min, glyphs_[start].max, glyphs_[start].colour,
                  glyphs_[start].font};
    for (size_t i = 1; i < needle.size(); ++i) {
      hit.min = ImMin(hit.min, glyphs_[start + i].min);
      hit.max = ImMax(hit.max, glyphs_[start + i].max);
    }
    found.push_back(hit);
  }
  return found;
}

// EXPECT rather than ASSERT, so the test goes on. It gets a zeroed FoundText when nothing matches,
// and the first match in drawing order when there are several.
FoundText ScreenProbe::only(std::string_view text) const {
  std::vector<FoundText> found = find(text);
  EXPECT_EQ(found.size(), 1u) << "\"" << text << "\" drawn " << found.size()
                              << " times; the frame shows: " << all_text();
  return found.empty() ? FoundText{} : found.front();
}

// Later triangles overwrite earlier ones, so the result is the last-drawn fill covering the point.
// Any fill with non-zero alpha counts, and glyphs are never among fills_.
std::optional<ImU32> ScreenProbe::fill_at(ImVec2 point) const {
  std::optional<ImU32> colour;
  for (const Triangle& t : fills_) {
    if (inside(point, t.clip) && in_triangle(point, t.a, t.b, t.c)) colour = t.colour;
  }
  return colour;
}

// Each triangle is placed by its centroid's height in the half-open band [top, bottom), and the
// boxes of all matches are joined with ImRect::Add.
std::optional<ImRect> ScreenProbe::fill_box(ImU32 colour, float top, float bottom) const {
  std::optional<ImRect> box;
  for (const Triangle& t : fills_) {
    if (t.colour != colour) continue;
    float middle = (t.a.y + t.b.y + t.c.y) / 3;
    if (middle < top || middle >= bottom) continue;
    ImRect r(ImMin(ImMin(t.a, t.b), t.c), ImMax(ImMax(t.a, t.b), t.c));
    if (box)
      box->Add(r);
    else
      box = r;
  }
  return box;
}

// Glyphs are chosen by their centres in half-open ranges. The stable sort by left edge keeps
// drawing order for glyphs that start at the same x.
std::string ScreenProbe::line_between(float top, float bottom, float left, float right) const {
  std::vector<const FoundGlyph*> on_line;
  for (const FoundGlyph& glyph : glyphs_) {
    float middle = (glyph.min.y + glyph.max.y) / 2;
    float centre = (glyph.min.x + glyph.max.x) / 2;
    if (middle >= top && middle < bottom && centre >= left && centre < right)
      on_line.push_back(&glyph);
  }
  std::stable_sort(on_line.begin(), on_line.end(),
                   [](const FoundGlyph* a, const FoundGlyph* b) { return a->min.x < b->min.x; });
  std::string line;
  const FoundGlyph* before = nullptr;
  for (const FoundGlyph* glyph : on_line) {
    if (before != nullptr && space_between(*before, *glyph)) line += ' ';
    append_utf8(line, glyph->codepoint);
    before = glyph;
  }
  return line;
}

// A glyph starting left of the previous one, or at or below its bottom, begins a new line or
// widget and is marked with " | ". Otherwise spacing follows the same rule as line_between.
std::string ScreenProbe::all_text() const {
  std::string text;
  const FoundGlyph* before = nullptr;
  for (const FoundGlyph& glyph : glyphs_) {
    if (before != nullptr && (glyph.min.x < before->min.x || glyph.min.y >= before->max.y))
      text += " | ";
    else if (before != nullptr && space_between(*before, glyph))
      text += ' ';
    append_utf8(text, glyph.codepoint);
    before = &glyph;
  }
  return text;
}

// Channels are printed in R, G, B, A order whatever ImGui's packing order is; 16 bytes hold the
// '#', eight hex digits and the terminator.
std::string colour_text(ImU32 colour) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", (colour >> IM_COL32_R_SHIFT) & 0xFF,
                (colour >> IM_COL32_G_SHIFT) & 0xFF, (colour >> IM_COL32_B_SHIFT) & 0xFF,
                (colour >> IM_COL32_A_SHIFT) & 0xFF);
  return text;
}

}  // namespace vellomar::testing
