/*
 * Picks, from the compile-time target platform, the manifest key and the artifact slot of the
 * launcher build for this system: Windows gets windows_x64, every other target linux_x64.
 */
#include "updater/launcher_artifact.h"

#include "platform/target_platform.h"

namespace vellomar {

std::string_view launcher_artifact_key() {
  return platform::kTargetPlatform == platform::TargetPlatform::Windows ? "windows_x64"
                                                                        : "linux_x64";
}

const std::optional<ArtifactInfo>& launcher_artifact(const LauncherArtifacts& artifacts) {
  return platform::kTargetPlatform == platform::TargetPlatform::Windows ? artifacts.windows_x64
                                                                        : artifacts.linux_x64;
}

}  // namespace vellomar
