/*
 * Ties the installed runtime record to the strict record reader and writes it back out.
 * record_layout names its three members, each required, in field order; deserialize reads through
 * that layout, and runtime_state_to_json encodes each member with the platform's JSON string
 * encoder in the same order.
 */
#include "updater/runtime_state.h"

#include "platform/json.h"
#include "updater/strict_record_reader.h"

namespace vellomar {

RecordLayout record_layout(InstalledRuntimeState& record) {
  return {InstalledRuntimeState::expecting,
          {{"version", true, &record.version},
           {"sha256", true, &record.sha256},
           {"installed_at", true, &record.installed_at}}};
}

Result<InstalledRuntimeState> InstalledRuntimeState::deserialize(std::string_view json) {
  return read_strict<InstalledRuntimeState>(json);
}

Result<std::string> runtime_state_to_json(const InstalledRuntimeState& state) {
  std::string text = "{\n";
  const std::pair<const char*, const std::string*> members[] = {
      {"version", &state.version},
      {"sha256", &state.sha256},
      {"installed_at", &state.installed_at}};
  for (size_t i = 0; i < std::size(members); ++i) {
    Result<std::string> value = platform::to_json_string(*members[i].second);
    if (!value) return fail(value.error());
    text += "  \"";
    text += members[i].first;
    text += "\": ";
    text += *value;
    // For three members, i = 0 and 1 end in a comma and line feed, and i = 2 in a bare line feed.
    text += i + 1 < std::size(members) ? ",\n" : "\n";
  }
  return text + "}";
}

}  // namespace vellomar
