#pragma once

// The record of the runtime installed in a game folder (.vellomar-runtime.json).

#include <string>
#include <string_view>

#include "base/result.h"

namespace vellomar {

inline constexpr const char* kRuntimeStateFileName = ".vellomar-runtime.json";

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
