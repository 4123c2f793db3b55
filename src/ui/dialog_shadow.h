#pragma once

// The shadow under the dialog windows, which Dear ImGui does not draw: offset (10, 20), blur
// 15, spread 0, black at alpha 96.

#include <span>

struct ImGuiWindow;

namespace vellomar {

// Draws the shadows of the dialogs begun in this frame in a window of their own, which goes
// right below the lowest of the dialogs: above the panels and everything in them. A dialog that
// Dear ImGui still hides while it measures it gets none.
void draw_dialog_shadows(std::span<ImGuiWindow* const> dialogs);

}  // namespace vellomar
