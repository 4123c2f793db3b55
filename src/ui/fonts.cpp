#include "ui/fonts.h"

#include <imgui.h>

#include <cmath>
#include <cstddef>
#include <map>

namespace vellomar::embedded {
extern const unsigned char kDejaVuSans[];
extern const std::size_t kDejaVuSansSize;
extern const unsigned char kDejaVuSansMono[];
extern const std::size_t kDejaVuSansMonoSize;
}  // namespace vellomar::embedded

namespace vellomar {
namespace {

constexpr float kSizes[] = {9, 12, 12.5f, 13, 14, 14.5f, 15, 16, 17, 18, 20, 22, 26};

// Latin-1, the punctuation of the window's own texts (• — … among them),
// the three shapes it uses (● ▶ ◀) and the replacement character that stands for bytes that
// are not UTF-8. Every size gets the same set; text from outside shows what these have. The
// set is kept small because every glyph is rasterised at every size before the first frame.
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x00FF,  // Basic Latin and Latin-1
    0x2010, 0x2027,  // dashes, quotation marks, bullet, ellipsis
    0x2030, 0x203A,  // per mille, primes, angle quotation marks
    0x20AC, 0x20AC,  // euro sign
    0x25B6, 0x25B6,  // ▶
    0x25C0, 0x25C0,  // ◀
    0x25CF, 0x25CF,  // ●
    0xFFFD, 0xFFFD,  // replacement character
    0,
};

struct LoadedFonts {
  std::map<float, ImFont*> proportional;
  ImFont* monospace = nullptr;
};

LoadedFonts& loaded() {
  static LoadedFonts fonts;
  return fonts;
}

ImFont* add_font(ImGuiIO& io, const unsigned char* data, std::size_t size, float pixels) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the data is a static array
  // Sizes are exact and text is drawn on whole pixels, so one sample a pixel is enough.
  config.OversampleH = 1;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  // Dear ImGui's interface takes a non-const pointer but only reads an atlas it does not own.
  return io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data), static_cast<int>(size),
                                        pixels, &config, kGlyphRanges);
}

}  // namespace

void load_window_fonts(ImGuiIO& io, float scale) {
  LoadedFonts& fonts = loaded();
  fonts = {};
  io.Fonts->Clear();
  for (float points : kSizes) {
    fonts.proportional[points] =
        add_font(io, embedded::kDejaVuSans, embedded::kDejaVuSansSize, points * scale);
  }
  fonts.monospace = add_font(io, embedded::kDejaVuSansMono, embedded::kDejaVuSansMonoSize,
                             kMonospaceTextSize * scale);
  io.Fonts->Build();
  // Glyphs are rasterised at the display's pixel size and drawn at their size in points.
  io.FontGlobalScale = 1.0f / scale;
  io.FontDefault = fonts.proportional[kBodyTextSize];
}

ImFont* window_font(float points) {
  const std::map<float, ImFont*>& fonts = loaded().proportional;
  ImFont* nearest = nullptr;
  float best = 0;
  for (const auto& [size, font] : fonts) {
    float distance = std::fabs(size - points);
    if (!nearest || distance < best) {
      nearest = font;
      best = distance;
    }
  }
  return nearest;
}

ImFont* monospace_font() {
  return loaded().monospace;
}

}  // namespace vellomar
