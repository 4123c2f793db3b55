#pragma once

// The window's runner: owns SDL, the OpenGL context and Dear ImGui, and runs the frame loop on
// the calling thread until the window closes.

#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"
#include "ui/frame_context.h"

namespace vellomar {

struct WindowOptions {
  std::string title;
  int width = 0;  // inner size in logical points
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  uint32_t background = 0x000000;  // 0xRRGGBB where the application draws nothing
};

// What runs in every frame; it owns the application it updates.
using FrameUpdate = std::function<void(FrameContext& frame)>;
// Builds the application once the window exists, before the first frame.
using AppCreator = std::function<FrameUpdate()>;

// Opens the window, calls `create` exactly once, then runs frames until the window is closed
// by the user, by SIGINT or SIGTERM, or by the application. Between frames it sleeps until
// input arrives or the repaint the application asked for is due. An error (SDL's own
// description) when the window or its OpenGL context cannot be made, or when SDL would fall
// back to a driver that shows nothing while no SDL_VIDEODRIVER asks for it.
Result<void> run_window(const WindowOptions& options, const AppCreator& create);

}  // namespace vellomar
