#pragma once

#include <optional>
#include <string_view>

#include "updater/release_manifest.h"

namespace vellomar {

// The manifest key of the launcher build for the platform this program runs on
// ("linux_x64" or "windows_x64").
std::string_view launcher_artifact_key();

// The launcher build of a release that belongs to this platform, if the release has one.
// Installing another platform's build over this launcher would destroy it.
const std::optional<ArtifactInfo>& launcher_artifact(const LauncherArtifacts& artifacts);

}  // namespace vellomar
