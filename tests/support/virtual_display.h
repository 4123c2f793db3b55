#pragma once

// An X display of the test's own (Xvfb), with screenshots and window lookup through the
// imagemagick and xdotool programs.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellomar::testing {

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, three bytes a pixel

  // 0xRRGGBB at a point of the screen.
  uint32_t pixel(int x, int y) const;
};

// Close to the colour, as the smoothed edges of text are: the channels' distances add up to
// less than the tolerance.
bool near_colour(uint32_t pixel, uint32_t colour, int tolerance = 60);

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class VirtualDisplay {
 public:
  // Starts Xvfb on a display number it picks itself; throws when that fails.
  VirtualDisplay(int width = 1280, int height = 800);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", the value for DISPLAY.
  const std::string& name() const { return name_; }

  Screenshot screenshot() const;
  // The window whose title is exactly `title`, once it is mapped.
  std::optional<WindowGeometry> wait_for_window(const std::string& title,
                                                std::chrono::milliseconds timeout) const;

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace vellomar::testing
