#pragma once

#include <cstdint>
#include <optional>

namespace vellomar::platform {

// Which way an axis reading runs before scaling. The system reports stick axes with positive
// meaning right and down; the program wants positive meaning right and up.
enum class AxisOrientation : uint8_t { Horizontal, Vertical };

// A raw stick reading (-32768..32767) scaled to -1..1 with positive meaning right or up.
float scale_axis(int16_t raw, AxisOrientation orientation);

// Readings within this distance of the middle are reported as 0. A quarter of the travel is the
// common guidance for gamepad sticks: a worn stick at rest can sit well off the middle, and
// navigation only counts a stick beyond 0.55, so nothing a user means is lost.
inline constexpr float kAxisDeadZone = 0.24f;

// A change smaller than this, relative to the value last reported, is not reported: sticks
// jitter by a few counts all the time, and each report would wake the window for nothing.
inline constexpr float kAxisChangeThreshold = 0.01f;

// The value to report for a scaled reading, given the value last reported for the same axis
// (0 before the first), or nothing when the change is too small to report. Returning to the
// middle and reaching either end are always reported.
std::optional<float> filter_axis(float scaled, float last_reported);

}  // namespace vellomar::platform
