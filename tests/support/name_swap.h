#pragma once

// Another program putting something at a name at the worst moment: right after the platform
// layer has looked at the name, freed it or written the file there, and before it uses it.

#include <atomic>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/name_race_seam.h"

namespace vellomar::testing {

class NameSwap {
 public:
  using Matcher = std::function<bool(const std::filesystem::path&)>;

  // Each time the seam tells of a name `at` takes, `make` creates the replacement beside it,
  // which is then renamed onto it (replacing what is there), `times` times at the most. A
  // rename the system refuses (Windows, while the launcher holds the file there without leave
  // to delete it) is counted as refused, and its replacement removed.
  NameSwap(Matcher at, std::function<void(const std::filesystem::path&)> make, int times = INT_MAX)
      : at_(std::move(at)), make_(std::move(make)), times_(times) {
    platform::watch_name_races([this](const std::filesystem::path& path) {
      if (swaps_ + refusals_ >= times_ || !at_(path)) return;
      std::filesystem::path beside = path;
      beside += ".swap";
      make_(beside);
      std::error_code error;
      std::filesystem::rename(beside, path, error);
      if (error) {
        std::filesystem::remove(beside, error);
        ++refusals_;
      } else {
        ++swaps_;
      }
    });
  }
  NameSwap(std::filesystem::path name, std::function<void(const std::filesystem::path&)> make,
           int times = INT_MAX)
      : NameSwap([name](const std::filesystem::path& path) { return path == name; },
                 std::move(make), times) {}
  ~NameSwap() { platform::watch_name_races({}); }
  NameSwap(const NameSwap&) = delete;
  NameSwap& operator=(const NameSwap&) = delete;

  int swaps() const { return swaps_; }
  int refusals() const { return refusals_; }

 private:
  Matcher at_;
  std::function<void(const std::filesystem::path&)> make_;
  int times_;
  std::atomic<int> swaps_{0};
  std::atomic<int> refusals_{0};
};

// Takes the `n`th time (from 1) the seam tells of `name`: a name the launcher creates and later
// renames is told of at both moments.
inline NameSwap::Matcher nth_time_at(std::filesystem::path name, int n) {
  auto seen = std::make_shared<std::atomic<int>>(0);
  return [name = std::move(name), n, seen](const std::filesystem::path& path) {
    return path == name && ++*seen == n;
  };
}

}  // namespace vellomar::testing
