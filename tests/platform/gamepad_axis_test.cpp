#include "platform/gamepad_axis.h"

#include <gtest/gtest.h>

#include <optional>

namespace vellomar::platform {
namespace {

TEST(ScaleAxis, RunsFromMinusOneToOneWithUpPositive) {
  struct Case {
    int16_t raw;
    AxisOrientation orientation;
    float scaled;
  };
  const Case cases[] = {
      {0, AxisOrientation::Horizontal, 0.0f},
      {32767, AxisOrientation::Horizontal, 1.0f},
      {-32768, AxisOrientation::Horizontal, -1.0f},
      {16384, AxisOrientation::Horizontal, 16384.0f / 32767.0f},
      // The system's vertical axes point down; the program's point up.
      {32767, AxisOrientation::Vertical, -1.0f},
      {-32768, AxisOrientation::Vertical, 1.0f},
      {-16384, AxisOrientation::Vertical, 16384.0f / 32767.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(scale_axis(c.raw, c.orientation), c.scaled) << c.raw;
  }
}

TEST(FilterAxis, ZeroesTheDeadZoneAndDropsTinyChanges) {
  struct Case {
    float scaled;
    float last_reported;
    std::optional<float> reported;
  };
  const Case cases[] = {
      {0.10f, 0.0f, std::nullopt},   // resting a little off the middle
      {-0.24f, 0.0f, std::nullopt},  // the dead zone's edge still counts as the middle
      {0.2f, 0.6f, 0.0f},            // back into the dead zone: the middle is reported
      {0.25f, 0.0f, 0.25f},          // out of the dead zone
      {0.6f, 0.6f, std::nullopt},    // unchanged
      {0.605f, 0.6f, std::nullopt},  // jitter
      {0.595f, 0.6f, std::nullopt},
      {0.62f, 0.6f, 0.62f},  // a real move
      {-0.62f, 0.62f, -0.62f},
      {1.0f, 0.995f, 1.0f},  // the end of the travel is always reported
      {-1.0f, -0.995f, -1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filter_axis(c.scaled, c.last_reported), c.reported)
        << c.scaled << " after " << c.last_reported;
  }
}

TEST(FilterAxis, ASlowMoveIsReportedOnceItAddsUp) {
  // 50 steps of 0.002 each: changes are measured from the value last reported, so the tiny
  // steps add up to a few reports instead of being lost or flooding the queue.
  float reported = 0.5f;
  int reports = 0;
  for (int step = 1; step <= 50; ++step) {
    if (std::optional<float> next = filter_axis(0.5f + 0.002f * step, reported)) {
      reported = *next;
      ++reports;
    }
  }
  EXPECT_GE(reports, 7);
  EXPECT_LE(reports, 10);
  EXPECT_NEAR(reported, 0.6f, kAxisChangeThreshold);
}

}  // namespace
}  // namespace vellomar::platform
