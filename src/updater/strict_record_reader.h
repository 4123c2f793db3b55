#pragma once

// The one reader behind every update-engine record. A record is described by its fields in
// declaration order; the reader fills them from JSON in object form (members in any order,
// unknown members skipped whatever they hold) or array form (values in field order), and
// refuses repeated, missing, mistyped and out-of-range members.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "platform/json_events.h"
#include "updater/release_manifest.h"
#include "updater/runtime_state.h"

namespace vellomar {

// Where a field's value goes; the kind of pointer says which JSON value the field takes.
using FieldSlot = std::variant<std::string*, uint32_t*, uint64_t*, LauncherArtifacts*,
                               ArtifactInfo*, std::optional<ArtifactInfo>*>;

struct RecordField {
  std::string_view name;
  // Otherwise a missing member leaves the field's default. In the array form a value may be
  // left off the end only for fields with a default value, not for an optional launcher build
  // (which is written as null there).
  bool required = true;
  FieldSlot slot;
};

struct RecordLayout {
  std::string_view expecting;  // "struct ArtifactInfo"
  std::vector<RecordField> fields;
};

RecordLayout record_layout(ReleaseManifest& record);
RecordLayout record_layout(LauncherArtifacts& record);
RecordLayout record_layout(ArtifactInfo& record);
RecordLayout record_layout(InstalledRuntimeState& record);

// Fills the record of `layout` from a whole document. On failure the record holds whatever
// was read so far and must be thrown away.
Result<void> read_strict_record(std::string_view json, RecordLayout layout);
Result<void> read_strict_record(const platform::JsonByteSource& source, RecordLayout layout);

// Reads a record type from a whole document.
template <typename Record>
Result<Record> read_strict(std::string_view json) {
  Record record;
  if (Result<void> read = read_strict_record(json, record_layout(record)); !read)
    return fail(read.error());
  return record;
}

}  // namespace vellomar
