#include "updater/update_check.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "config/build_settings.h"
#include "updater/installed_runtime.h"
#include "updater/launcher_artifact.h"
#include "updater/version_compare.h"

namespace vellomar {
namespace {

// Reads the manifest while the body streams. A time limit that ran out is reported as it is;
// anything else, a body cut short or one larger than any manifest included, is a body that is
// not a manifest.
Result<ReleaseManifest> read_manifest(platform::HttpResponse& response) {
  uint64_t received = 0;
  platform::JsonByteSource body = [&](char* buffer, size_t capacity) -> Result<size_t> {
    // One byte beyond the limit is enough to know the body is too large.
    capacity = static_cast<size_t>(std::min<uint64_t>(capacity, kRecordSizeLimit + 1 - received));
    Result<size_t> count = response.read(buffer, capacity);
    if (!count) return count;
    received += *count;
    if (received > kRecordSizeLimit) {
      return fail("the body is larger than " + std::to_string(kRecordSizeLimit) +
                  " bytes, more than any release manifest");
    }
    return count;
  };
  Result<ReleaseManifest> manifest = ReleaseManifest::deserialize(body);
  if (manifest) return manifest;
  if (response.timed_out()) return fail("Invalid update manifest JSON: " + manifest.error());
  return fail("Invalid update manifest JSON: Failed to read JSON: " + manifest.error());
}

}  // namespace

bool runtime_update_needed(const ArtifactInfo& manifest_runtime,
                           const std::optional<InstalledRuntimeState>& state,
                           bool game_executable_present) {
  if (!state || !game_executable_present) return true;
  if (version_is_newer(manifest_runtime.version, state->version)) return true;
  const std::string& expected = manifest_runtime.sha256;
  return !expected.empty() && !equals_ignoring_ascii_case(expected, state->sha256);
}

Result<UpdateCheck> check_for_updates(std::string_view manifest_url,
                                      const std::filesystem::path& game_dir,
                                      const HttpAgentTestOptions& test_options) {
  platform::HttpClient client = build_http_agent(HttpUse::update_check, test_options);
  Result<platform::HttpResponse> response = client.get(manifest_url);
  if (!response) return fail("Failed to reach update server: " + response.error());
  Result<ReleaseManifest> manifest = read_manifest(*response);
  if (!manifest) return fail(manifest.error());

  UpdateCheck check;
  check.manifest = std::move(manifest.value());
  const std::optional<ArtifactInfo>& launcher = launcher_artifact(check.manifest.launcher);
  check.launcher_update_available =
      launcher && version_is_newer(launcher->version, kLauncherVersion);

  std::optional<InstalledRuntimeState> state = read_runtime_state(game_dir);
  if (state) {
    check.installed_runtime = state->version;
  } else {
    check.installed_runtime = game_executable_present(game_dir) ? "0.0.0" : "none";
  }
  // The executable is looked at again: it may have gone since.
  check.runtime_update_available =
      runtime_update_needed(check.manifest.runtime, state, game_executable_present(game_dir));
  return check;
}

}  // namespace vellomar
