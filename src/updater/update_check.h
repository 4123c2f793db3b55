#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "updater/http_agent.h"
#include "updater/release_manifest.h"
#include "updater/runtime_state.h"

namespace vellomar {

// The answer of one update check.
struct UpdateCheck {
  ReleaseManifest manifest;
  // The state file's version; else "0.0.0" when the game's executable is there; else "none".
  std::string installed_runtime;
  // The manifest offers this platform's launcher in a version newer than this launcher.
  bool launcher_update_available = false;
  // The runtime in the game folder is missing, untracked, older or of another digest.
  bool runtime_update_available = false;
};

// Fetches the release manifest and compares it with this launcher and the game folder.
// Errors: "Failed to reach update server: {}" and "Invalid update manifest JSON: {}". It ends
// within the check's overall limit (build_http_agent) whatever the server does.
// Nothing is written. `test_options` exist for tests only.
Result<UpdateCheck> check_for_updates(std::string_view manifest_url,
                                      const std::filesystem::path& game_dir,
                                      const HttpAgentTestOptions& test_options = {});

// The runtime is up to date only when the folder tracks a runtime, the game's executable is
// there, the manifest's runtime is not newer, and the manifest gives no digest or the same one
// (ASCII letter case aside).
bool runtime_update_needed(const ArtifactInfo& manifest_runtime,
                           const std::optional<InstalledRuntimeState>& state,
                           bool game_executable_present);

}  // namespace vellomar
