#pragma once

// The texts and fractions that the two installations report while they run, kept apart from
// the routines so that the window's messages and the console's lines come from one place.
// Every fraction is a 32-bit float computed step by step in 32-bit arithmetic, so the same
// counts always give the same percentage.

#include <cstdint>
#include <string>
#include <string_view>

namespace vellomar {

struct ProgressStep {
  std::string text;
  float fraction = 0;
};

// Runtime installation.
ProgressStep runtime_download_started(std::string_view version);
// After each downloaded chunk; `total` is 0 when the server announced no length.
ProgressStep runtime_download_progress(std::string_view version, uint64_t received, uint64_t total);
inline constexpr std::string_view kExtractingRuntimeText = "Extracting runtime files...";
inline constexpr float kExtractionStartFraction = 0.78f;
// After the entry at 1-based position `position` of `entry_count`, skipped entries counted.
float extraction_fraction(uint64_t position, uint64_t entry_count);
ProgressStep runtime_installed(std::string_view version);

// Launcher self-update.
ProgressStep launcher_download_started(std::string_view version);
ProgressStep launcher_download_progress(std::string_view version, uint64_t received,
                                        uint64_t total);
ProgressStep launcher_ready(std::string_view version);

}  // namespace vellomar
