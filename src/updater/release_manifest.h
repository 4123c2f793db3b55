#pragma once

// The release manifest: what the update server publishes about the current launcher builds
// and the current runtime archive.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/json_events.h"

namespace vellomar {

// One downloadable file of a release.
struct ArtifactInfo {
  std::string version;
  std::string url;     // used as given
  std::string sha256;  // hexadecimal; empty means the download is not verified
  uint64_t size = 0;   // kept, not used
  std::string filename;

  static constexpr std::string_view expecting = "struct ArtifactInfo";
  static constexpr size_t field_count = 5;

  // Reads one record from a whole JSON document by the strict record rules.
  static Result<ArtifactInfo> deserialize(std::string_view json);

  bool operator==(const ArtifactInfo&) const = default;
};

// The launcher builds of a release, one per platform; either may be absent.
struct LauncherArtifacts {
  std::optional<ArtifactInfo> linux_x64;
  std::optional<ArtifactInfo> windows_x64;

  static constexpr std::string_view expecting = "struct LauncherArtifacts";
  static constexpr size_t field_count = 2;

  static Result<LauncherArtifacts> deserialize(std::string_view json);

  bool operator==(const LauncherArtifacts&) const = default;
};

struct ReleaseManifest {
  uint32_t schema = 0;  // kept, never compared
  std::string updated_at;
  std::string changelog;  // the release notes; empty when the manifest has none
  LauncherArtifacts launcher;
  ArtifactInfo runtime;

  static constexpr std::string_view expecting = "struct ReleaseManifest";
  static constexpr size_t field_count = 5;

  // Reads the manifest from a whole document: members in any order, unknown members skipped,
  // a repeated or missing required member refused, only white space after it.
  static Result<ReleaseManifest> deserialize(std::string_view json);
  // The same while the bytes stream in; a failing source gives its own error text.
  static Result<ReleaseManifest> deserialize(const platform::JsonByteSource& source);

  bool operator==(const ReleaseManifest&) const = default;
};

}  // namespace vellomar
