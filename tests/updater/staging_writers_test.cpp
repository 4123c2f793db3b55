/*
 * Checks how StagingWriters::workers_for_this_machine reads VELLOMAR_EXTRACTION_WORKERS. A plain
 * positive decimal is used as given, capped at kMostWorkers. Unset, zero, signed, padded,
 * suffixed, empty, wordy or over-64-bit text falls back to the core count.
 */
#include "updater/staging_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include "support/scoped_environment.h"

namespace vellomar {
namespace {

TEST(StagingWriters, TheWorkerCountVariableTakesOnlyAPositiveWholeNumber) {
  // The fallback value: hardware_concurrency may report 0, and the clamp lifts that to 1.
  const unsigned per_core =
      std::clamp(std::thread::hardware_concurrency(), 1u, StagingWriters::kMostWorkers);
  struct Case {
    std::optional<std::string> value;
    unsigned expected;
  };
  const Case cases[] = {
      {std::nullopt, per_core},
      {"1", 1},
      {"3", 3},
      {"16", 16},
      {"17", StagingWriters::kMostWorkers},
      {"99999999999999999999999", per_core},  // beyond 64 bits
      {"0", per_core},
      {"-2", per_core},
      {"+4", per_core},
      {" 4", per_core},
      {"4x", per_core},
      {"two", per_core},
      {"", per_core},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    testing::ScopedEnvironment variable("VELLOMAR_EXTRACTION_WORKERS", c.value);
    EXPECT_EQ(StagingWriters::workers_for_this_machine(), c.expected);
  }
}

}  // namespace
}  // namespace vellomar
