/*
 * Raw stick readings pass through scale_axis, which flips vertical axes and clamps to -1..1, and
 * then through filter_axis, which compares them with the last reported value.
 */
#include "platform/gamepad_axis.h"

#include <algorithm>
#include <cmath>

namespace vellomar::platform {

float scale_axis(int16_t raw, AxisOrientation orientation) {
  float value = static_cast<float>(raw) / 32767.0f;
  if (orientation == AxisOrientation::Vertical) value = -value;
  // -32768 divides to about -1.00003, and the clamp makes it exactly -1, so filter_axis treats it
  // as an end.
  return std::clamp(value, -1.0f, 1.0f);
}

std::optional<float> filter_axis(float scaled, float last_reported) {
  float value = std::fabs(scaled) <= kAxisDeadZone ? 0.0f : scaled;
  if (value == last_reported) return std::nullopt;
  bool at_rest_or_end = value == 0.0f || std::fabs(value) == 1.0f;
  if (!at_rest_or_end && std::fabs(value - last_reported) < kAxisChangeThreshold) {
    return std::nullopt;
  }
  return value;
}

}  // namespace vellomar::platform
