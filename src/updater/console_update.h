#pragma once

#include <filesystem>
#include <optional>
#include <string>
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

// What a console update that went through did about the launcher.
struct ConsoleUpdateOutcome {
  // A new launcher process was started; the caller must leave the rest to it.
  bool restarted = false;
  // The launcher update was installed, but the new launcher could not be started: the
  // system's reason. The caller says so and ends with a failure instead of going on with the
  // old build, which is no longer installed.
  std::optional<std::string> restart_failure;
};

// The updater of the runs without a window: checks the manifest and installs at most one
// update, the launcher first (then starts the new launcher with this process's arguments),
// otherwise the runtime, writing "[vellomar] " lines to standard error as it goes. Errors are
// the failing step's own text, without a line of their own.
Result<ConsoleUpdateOutcome> run_console_update(std::string_view manifest_url,
                                                const std::filesystem::path& game_dir);

// The error line for a launcher update whose new launcher could not be started.
std::string restart_failure_line(std::string_view reason);

}  // namespace vellomar
