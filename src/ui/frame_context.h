#pragma once

// What the window's runner hands the application in each frame: the keys pressed in it, the
// gamepad events that arrived since the last frame, and the two requests the application
// can make back (the next repaint, closing the window).

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "ui/gamepad.h"

namespace vellomar {

// The keys the window reacts to. Enter stands for both Enter keys.
enum class Key : uint8_t {
  Escape,
  Enter,
  Space,
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  Q,
  E,
  PageUp,
  PageDown,
  F2,
  F5,
};

struct FrameContext {
  // Key presses of this frame in arrival order, the system's key repeats included.
  std::vector<Key> key_presses;
  // Gamepad events not yet taken, oldest first; taken through GamepadContext::next_event.
  std::deque<GamepadEvent> gamepad_events;

  // The earliest repaint asked for in this frame, counted from the frame's start.
  std::optional<std::chrono::milliseconds> repaint_after;
  // Set when the window is to close at the end of this frame.
  bool close_requested = false;

  void request_repaint_after(std::chrono::milliseconds delay) {
    if (!repaint_after || delay < *repaint_after) repaint_after = delay;
  }
  void close_window() { close_requested = true; }
  bool key_pressed(Key key) const {
    for (Key pressed : key_presses)
      if (pressed == key) return true;
    return false;
  }
};

}  // namespace vellomar
