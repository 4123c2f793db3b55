#include "updater/progress_texts.h"

#include <gtest/gtest.h>

#include "updater/console_progress_line.h"

namespace vellomar {
namespace {

constexpr uint64_t kMiB = 1048576;

TEST(RuntimeProgress, DownloadTextsRoundMebibytesToOneDecimalHalvesToEven) {
  struct Case {
    uint64_t received;
    uint64_t total;
    const char* text;
    float fraction;
  };
  const Case cases[] = {
      {kMiB, 4 * kMiB, "Downloading runtime v1.2.3 (1.0 MB / 4.0 MB)...", 0.225f},
      {0, 4 * kMiB, "Downloading runtime v1.2.3 (0.0 MB / 4.0 MB)...", 0.05f},
      {4 * kMiB, 4 * kMiB, "Downloading runtime v1.2.3 (4.0 MB / 4.0 MB)...", 0.75f},
      {kMiB * 3 / 2, kMiB * 15 / 4, "Downloading runtime v1.2.3 (1.5 MB / 3.8 MB)...", 0.33f},
      // Worked out in 32-bit floats step by step; in 64-bit arithmetic it would come out one
      // unit in the last place lower (0x1.fd34bep-4).
      {131072, 1234567, "Downloading runtime v1.2.3 (0.1 MB / 1.2 MB)...", 0x1.fd34c0p-4f},
      // No announced length: no total in the text and a fixed fraction.
      {kMiB / 4, 0, "Downloading runtime v1.2.3 (0.2 MB)...", 0.35f},
      {kMiB * 3 / 4, 0, "Downloading runtime v1.2.3 (0.8 MB)...", 0.35f},
      {uint64_t{1} << 40, 0, "Downloading runtime v1.2.3 (1048576.0 MB)...", 0.35f},
  };
  for (const Case& c : cases) {
    ProgressStep step = runtime_download_progress("1.2.3", c.received, c.total);
    EXPECT_EQ(step.text, c.text);
    EXPECT_EQ(step.fraction, c.fraction) << c.text;
  }
}

TEST(RuntimeProgress, FixedStepsAndExtractionFractions) {
  ProgressStep started = runtime_download_started("1.2.3");
  EXPECT_EQ(started.text, "Downloading runtime v1.2.3...");
  EXPECT_FLOAT_EQ(started.fraction, 0.05f);
  ProgressStep installed = runtime_installed("1.2.3");
  EXPECT_EQ(installed.text, "Runtime v1.2.3 installed!");
  EXPECT_EQ(installed.fraction, 1.0f);
  EXPECT_EQ(kExtractingRuntimeText, "Extracting runtime files...");
  EXPECT_FLOAT_EQ(kExtractionStartFraction, 0.78f);

  // 0.93 and 0.98 as 32-bit arithmetic reaches them: one unit in the last place below the
  // floats nearest to those decimals, which 64-bit arithmetic would give.
  EXPECT_EQ(extraction_fraction(3, 4), 0x1.dc28f4p-1f);
  EXPECT_EQ(extraction_fraction(4, 4), 0x1.f5c28ep-1f);
  EXPECT_EQ(extraction_fraction(5, 10), 0.88f);
  EXPECT_EQ(extraction_fraction(1, 1), 0x1.f5c28ep-1f);
  EXPECT_EQ(extraction_fraction(1, 0), 0x1.f5c28ep-1f);  // an empty count divides by 1
}

TEST(LauncherProgress, TextsAndFractions) {
  ProgressStep started = launcher_download_started("2.0.0");
  EXPECT_EQ(started.text, "Downloading launcher v2.0.0...");
  EXPECT_FLOAT_EQ(started.fraction, 0.1f);

  struct Case {
    uint64_t received;
    uint64_t total;
    float fraction;
  };
  // 1000 of 1000 comes to 0.9 in 32-bit steps only to within one unit in the last place.
  for (const Case& c :
       {Case{0, 1000, 0.1f}, Case{500, 1000, 0.5f}, Case{1000, 1000, 0x1.cccccep-1f},
        Case{2, 3, 0x1.444446p-1f}, Case{123456, 0, 0.5f}}) {
    ProgressStep step = launcher_download_progress("2.0.0", c.received, c.total);
    EXPECT_EQ(step.text, "Downloading launcher v2.0.0...");
    EXPECT_EQ(step.fraction, c.fraction) << c.received << " of " << c.total;
  }

  ProgressStep ready = launcher_ready("2.0.0");
  EXPECT_EQ(ready.text, "Launcher v2.0.0 ready \xe2\x80\x94 restarting...");
  EXPECT_EQ(ready.fraction, 1.0f);
}

TEST(ConsoleProgressLine, PercentInThreePlacesRoundedHalvesToEven) {
  struct Case {
    float fraction;
    const char* line;
  };
  const Case cases[] = {
      {0.0f, "[vellomar]   0% step"},  {0.05f, "[vellomar]   5% step"},
      {0.1f, "[vellomar]  10% step"},  {0.78f, "[vellomar]  78% step"},
      {1.0f, "[vellomar] 100% step"},  {0.235f, "[vellomar]  24% step"},  // 23.5
      {0.35f, "[vellomar]  35% step"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console_progress_line("step", c.fraction), c.line);
  }
  // 1 MiB of 4 MiB announced runtime bytes comes to 22.5 per cent exactly.
  ProgressStep quarter = runtime_download_progress("1.2.3", kMiB, 4 * kMiB);
  EXPECT_EQ(console_progress_line(quarter.text, quarter.fraction),
            "[vellomar]  22% Downloading runtime v1.2.3 (1.0 MB / 4.0 MB)...");
}

}  // namespace
}  // namespace vellomar
