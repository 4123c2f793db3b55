/*
 * Each record type gets a layout that binds its JSON member names, and whether each one is
 * required, to its own fields. The strict reader is handed these layouts. Nested records, the
 * launcher builds and the runtime artifact, have layouts of their own.
 */
#include "updater/release_manifest.h"

#include "updater/strict_record_reader.h"

namespace vellomar {

// Size and filename may be absent; version, url and sha256 must appear.
RecordLayout record_layout(ArtifactInfo& record) {
  return {ArtifactInfo::expecting,
          {{"version", true, &record.version},
           {"url", true, &record.url},
           {"sha256", true, &record.sha256},
           {"size", false, &record.size},
           {"filename", false, &record.filename}}};
}

RecordLayout record_layout(LauncherArtifacts& record) {
  return {LauncherArtifacts::expecting,
          {{"linux_x64", false, &record.linux_x64}, {"windows_x64", false, &record.windows_x64}}};
}

RecordLayout record_layout(ReleaseManifest& record) {
  return {ReleaseManifest::expecting,
          {{"schema", true, &record.schema},
           {"updated_at", true, &record.updated_at},
           {"changelog", false, &record.changelog},
           {"launcher", true, &record.launcher},
           {"runtime", true, &record.runtime}}};
}

Result<ArtifactInfo> ArtifactInfo::deserialize(std::string_view json) {
  return read_strict<ArtifactInfo>(json);
}

Result<LauncherArtifacts> LauncherArtifacts::deserialize(std::string_view json) {
  return read_strict<LauncherArtifacts>(json);
}

Result<ReleaseManifest> ReleaseManifest::deserialize(std::string_view json) {
  return read_strict<ReleaseManifest>(json);
}

// The reader fills `manifest` in place through the layout's field pointers. A failed read passes
// on only its error text.
Result<ReleaseManifest> ReleaseManifest::deserialize(const platform::JsonByteSource& source) {
  ReleaseManifest manifest;
  if (Result<void> read = read_strict_record(source, record_layout(manifest)); !read)
    return fail(read.error());
  return manifest;
}

}  // namespace vellomar
