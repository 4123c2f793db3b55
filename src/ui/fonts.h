#pragma once

// The window's fonts: DejaVu Sans at every size the window uses and DejaVu Sans Mono, built
// into the executable. Sizes are logical points; the atlas holds them times the display scale.

struct ImFont;
struct ImGuiIO;

namespace vellomar {

// Body text, and the default font of every window.
inline constexpr float kBodyTextSize = 12.5f;
inline constexpr float kMonospaceTextSize = 12.0f;

// Fills the atlas of `io` with one entry per size and makes the body size the default. Call
// once, before the first frame; `scale` is the display's pixels per point.
void load_window_fonts(ImGuiIO& io, float scale);

// The proportional font of a size loaded by load_window_fonts (the nearest one otherwise).
ImFont* window_font(float points);
ImFont* monospace_font();

}  // namespace vellomar
