#pragma once

// The record of the runtime installed in a game folder (.vellomar-runtime.json).

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellomar {

inline constexpr const char* kRuntimeStateFileName = ".vellomar-runtime.json";

// The largest release manifest or runtime state file that is read. Either is a few kilobytes;
// the JSON reader holds a value's bytes several times over while it reads them, so a larger
// text (a server that never stops sending white space, an endless changelog) is refused as it
// arrives instead of growing the launcher's memory without bound.
inline constexpr uint64_t kRecordSizeLimit = 1024 * 1024;

struct InstalledRuntimeState {
  std::string version;       // the installed runtime artifact's version
  std::string sha256;        // the digest the manifest announced for it, exactly as given
  std::string installed_at;  // RFC 3339, UTC

  static constexpr std::string_view expecting = "struct InstalledRuntimeState";
  static constexpr size_t field_count = 3;

  // Reads the record from a whole document by the strict record rules.
  static Result<InstalledRuntimeState> deserialize(std::string_view json);

  bool operator==(const InstalledRuntimeState&) const = default;
};

// The state file's text: five lines ("{", the three members in field order, "}") with a
// two-space indent and no line feed after the last. Fails only on text that is not UTF-8.
Result<std::string> runtime_state_to_json(const InstalledRuntimeState& state);

}  // namespace vellomar
