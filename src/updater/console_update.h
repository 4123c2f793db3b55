#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "updater/progress_sink.h"

namespace vellomar {

// Prints each progress report as its own line on standard error ("[vellomar]  78% ..."); a
// missing or closed stream drops the line.
class ConsoleProgressSink : public ProgressSink {
 public:
  void report(std::string_view text, float fraction) override;
};

// The updater of the runs without a window: checks the manifest and installs at most one
// update, the launcher first (then starts the new launcher with this process's arguments),
// otherwise the runtime, writing "[vellomar] " lines to standard error as it goes. Gives
// true when a new launcher process was started, so the caller must leave the rest to it.
// Errors are the failing step's own text, without a line of their own.
Result<bool> run_console_update(std::string_view manifest_url,
                                const std::filesystem::path& game_dir);

}  // namespace vellomar
