/*
 * Builds the text and fraction for each progress step. Download and extraction fractions all go
 * through one float helper that maps a share onto a fixed band. Byte counts print with one
 * decimal.
 */
#include "updater/progress_texts.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vellomar {
namespace {

// Sizes are shown in mebibytes though labelled MB: 1572864 bytes prints as 1.5.
constexpr double kBytesPerMebibyte = 1048576.0;

// One decimal, rounded to nearest with exact ties to even (the C library's rounding).
std::string one_decimal(double value) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "%.1f", value);
  return std::string(text, static_cast<size_t>(length));
}

// The steps stay in float and run in this order, so the same counts always give the same fraction.
// For example, 50 of 100 with scale 0.7 and offset 0.05 gives 0.4.
float scaled_share(uint64_t received, uint64_t total, float scale, float offset) {
  float share = static_cast<float>(received) / static_cast<float>(total);
  float scaled = share * scale;
  return scaled + offset;
}

}  // namespace

ProgressStep runtime_download_started(std::string_view version) {
  return {"Downloading runtime v" + std::string(version) + "...", 0.05f};
}

ProgressStep runtime_download_progress(std::string_view version, uint64_t received,
                                       uint64_t total) {
  std::string suffix;
  // With no announced length the bar rests at 0.35, midway through the 0.05 to 0.75 band that a
  // known length sweeps.
  float fraction = 0.35f;
  if (total > 0) {
    suffix = " / " + one_decimal(static_cast<double>(total) / kBytesPerMebibyte) + " MB";
    fraction = scaled_share(received, total, 0.7f, 0.05f);
  }
  std::string text = "Downloading runtime v" + std::string(version) + " (" +
                     one_decimal(static_cast<double>(received) / kBytesPerMebibyte) + " MB" +
                     suffix + ")...";
  return {std::move(text), fraction};
}

float extraction_fraction(uint64_t position, uint64_t entry_count) {
  // A count of 0 is taken as 1, which avoids dividing by zero. Entry 3 of 4 gives about 0.78 +
  // 0.15 = 0.93.
  return scaled_share(position, std::max<uint64_t>(entry_count, 1), 0.2f, kExtractionStartFraction);
}

ProgressStep runtime_installed(std::string_view version) {
  return {"Runtime v" + std::string(version) + " installed!", 1.0f};
}

ProgressStep launcher_download_started(std::string_view version) {
  return {"Downloading launcher v" + std::string(version) + "...", 0.1f};
}

ProgressStep launcher_download_progress(std::string_view version, uint64_t received,
                                        uint64_t total) {
  // A known length sweeps from 0.1 to 0.9. Without one, the bar stays at the midpoint, 0.5.
  float fraction = total > 0 ? scaled_share(received, total, 0.8f, 0.1f) : 0.5f;
  return {"Downloading launcher v" + std::string(version) + "...", fraction};
}

ProgressStep launcher_ready(std::string_view version) {
  return {"Launcher v" + std::string(version) + " ready \u2014 restarting...", 1.0f};
}

}  // namespace vellomar
