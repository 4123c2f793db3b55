#pragma once

// The shadow under the dialog windows, which Dear ImGui does not draw: offset (10, 20), blur
// 15, spread 0, black at alpha 96.

struct ImGuiWindow;

namespace vellomar {

// Draws the shadow of a dialog begun in this frame in a window of its own, which goes right
// below that dialog: above the panels and everything in them, and above a dialog lower down, so
// a dialog over another one stands out from it. A dialog that Dear ImGui still hides while it
// measures it gets none.
void draw_dialog_shadow(ImGuiWindow* dialog);

}  // namespace vellomar
