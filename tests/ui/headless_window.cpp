/*
 * Runs the launcher's Dear ImGui frames with no display, and keeps the last frame's geometry so a
 * test can ask where a text was drawn and which solid colour covers a point. The constructor
 * creates the ImGui context and builds the font atlas. frame() draws one frame and flattens every
 * draw list into one vertex array with absolute indices. find_text and fill_at read only that
 * copy, so they describe the most recent frame, and click drives three frames to move, press and
 * release the mouse.
 */
#include "headless_window.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>

#include "ui/fonts.h"

namespace vellomar::testing {
namespace {

// Equal within 1e-6 on each axis; glyph quads and plain fills are told apart only by these float
// texture coordinates.
bool same_uv(ImVec2 a, ImVec2 b) {
  return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f;
}

// The code points of a UTF-8 text (the window's own texts are valid UTF-8).
std::vector<ImWchar> code_points(std::string_view text) {
  std::vector<ImWchar> points;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    unsigned int c = 0;
    // ImTextCharFromUtf8 returns how many bytes it consumed, and the loop advances by exactly that
    // count.
    at += ImTextCharFromUtf8(&c, at, end);
    points.push_back(static_cast<ImWchar>(c));
  }
  return points;
}

// Twice the signed area of the triangle a, b, p: its sign tells which side of the line from a to b
// the point lies on, and zero means on the line. For example, a=(0,0), b=(1,0), p=(0,1) gives 1*1
// - 0*0 = 1.
float edge(ImVec2 a, ImVec2 b, ImVec2 p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

HeadlessWindow::HeadlessWindow(ImVec2 size) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // A null IniFilename keeps ImGui from reading or writing a settings file between tests.
  io.IniFilename = nullptr;
  io.DisplaySize = size;
  io.DeltaTime = 1.0f / 30;
  load_window_fonts(io, 1.0f);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // The atlas has to be built before TexUvWhitePixel holds the white pixel's coordinates that
  // fill_at compares against.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  white_uv_ = io.Fonts->TexUvWhitePixel;
  // With the mouse at -FLT_MAX nothing is hovered until click moves it.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

HeadlessWindow::~HeadlessWindow() {
  ImGui::DestroyContext();
}

FrameContext HeadlessWindow::frame(LauncherApp& app) {
  FrameContext context;
  ImGui::NewFrame();
  app.update(context);
  ImGui::Render();

  vertices_.clear();
  indices_.clear();
  const ImDrawData* data = ImGui::GetDrawData();
  for (int list = 0; list < data->CmdListsCount; ++list) {
    const ImDrawList* drawn = data->CmdLists[list];
    // Each list's indices count from its own vertex buffer, so adding the vertices already copied,
    // plus the command's VtxOffset, makes them index vertices_. For example, after a first list of
    // 40 vertices, index 3 of the second list becomes 43.
    unsigned base = static_cast<unsigned>(vertices_.size());
    vertices_.insert(vertices_.end(), drawn->VtxBuffer.begin(), drawn->VtxBuffer.end());
    for (const ImDrawCmd& command : drawn->CmdBuffer) {
      for (unsigned i = 0; i < command.ElemCount; ++i)
        indices_.push_back(base + command.VtxOffset + drawn->IdxBuffer[command.IdxOffset + i]);
    }
  }
  return context;
}

void HeadlessWindow::click(LauncherApp& app, ImVec2 at) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = at;
  // ImGui sees a press and a release only as changes between frames: first hover at the point,
  // then the button down, then up.
  frame(app);
  io.MouseDown[0] = true;
  frame(app);
  io.MouseDown[0] = false;
  frame(app);
}

std::optional<DrawnText> HeadlessWindow::find_text(std::string_view text, float size) const {
  const ImFont* font = window_font(size);
  std::vector<const ImFontGlyph*> glyphs;
  for (ImWchar c : code_points(text)) {
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
    if (glyph == nullptr) return std::nullopt;  // cannot be drawn in this font at all
    // Invisible glyphs such as a space draw no quad, so they are skipped rather than matched.
    if (glyph->Visible) glyphs.push_back(glyph);
  }
  if (glyphs.empty()) return std::nullopt;
  // Each glyph is one quad of four vertices, top-left first, one quad after the other.
  for (size_t start = 0; start + 4 * glyphs.size() <= vertices_.size(); ++start) {
    bool match = true;
    for (size_t g = 0; g < glyphs.size() && match; ++g) {
      // Vertex 2 of each quad is its bottom-right corner, whose texture coordinates are the
      // glyph's U1 and V1.
      const ImDrawVert& top_left = vertices_[start + 4 * g];
      const ImDrawVert& bottom_right = vertices_[start + 4 * g + 2];
      match = same_uv(top_left.uv, ImVec2(glyphs[g]->U0, glyphs[g]->V0)) &&
              same_uv(bottom_right.uv, ImVec2(glyphs[g]->U1, glyphs[g]->V1));
    }
    // The search steps one vertex at a time, so a text is found wherever its first quad starts;
    // colour and corners come from the first and last matched quads.
    if (match)
      return DrawnText{vertices_[start].pos, vertices_[start].col,
                       vertices_[start + 4 * (glyphs.size() - 1) + 2].pos};
  }
  return std::nullopt;
}

std::optional<ImU32> HeadlessWindow::fill_at(ImVec2 point) const {
  std::optional<ImU32> found;
  // Every three indices form one triangle. Later triangles are drawn over earlier ones, so the
  // last one that matches stands for the topmost fill.
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    const ImDrawVert& a = vertices_[indices_[i]];
    const ImDrawVert& b = vertices_[indices_[i + 1]];
    const ImDrawVert& c = vertices_[indices_[i + 2]];
    // Solid, opaque, single-coloured triangles only: no glyphs, no anti-aliasing fringes.
    if (!same_uv(a.uv, white_uv_) || !same_uv(b.uv, white_uv_) || !same_uv(c.uv, white_uv_))
      continue;
    // The alpha byte must be 0xFF, so translucent fills and anti-aliased edges fade out of the
    // search.
    if (a.col != b.col || a.col != c.col || (a.col >> IM_COL32_A_SHIFT) != 0xFF) continue;
    float ab = edge(a.pos, b.pos, point), bc = edge(b.pos, c.pos, point),
          ca = edge(c.pos, a.pos, point);
    // The point is inside when all three edge values share a sign, which accepts either winding
    // order; a point on an edge counts as inside.
    bool inside = (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
    // All three values being zero only happens for a degenerate triangle with no area, which is
    // not taken as a fill.
    if (inside && (ab != 0 || bc != 0 || ca != 0)) found = a.col;
  }
  return found;
}

}  // namespace vellomar::testing
