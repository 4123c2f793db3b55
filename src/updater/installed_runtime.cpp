/*
 * Reads the game folder's runtime state file in two ways: strictly through
 * InstalledRuntimeState::deserialize, and leniently when only a string `version` is needed for the
 * label. Both go through state_file_text, which drops files that cannot be read within
 * kRecordSizeLimit or are not UTF-8.
 */
#include "updater/installed_runtime.h"

#include "base/text.h"
#include "platform/files.h"
#include "platform/json.h"

namespace vellomar {
namespace {

std::optional<std::string> state_file_text(const std::filesystem::path& game_dir) {
  Result<std::string> text =
      platform::read_file(game_dir / kRuntimeStateFileName, kRecordSizeLimit);
  // Any read error or invalid UTF-8 yields nothing, the same as a missing file.
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return std::move(text.value());
}

std::optional<std::string> lenient_version(const std::string& text) {
  Result<platform::JsonValue> document = platform::parse_json(text);
  if (!document || document->kind != platform::JsonValue::Kind::Object) return std::nullopt;
  const platform::JsonValue* version = nullptr;
  for (const auto& [name, value] : document->members) {
    // There is no break, so with a repeated `version` the last one wins.
    if (name == "version") version = &value;
  }
  if (version == nullptr || version->kind != platform::JsonValue::Kind::String) return std::nullopt;
  return version->text;
}

}  // namespace

bool game_executable_present(const std::filesystem::path& game_dir) {
  std::filesystem::path executable = game_dir / kGameExecutableName;
  return platform::path_exists(executable) && !platform::is_directory(executable);
}

std::optional<InstalledRuntimeState> read_runtime_state(const std::filesystem::path& game_dir) {
  std::optional<std::string> text = state_file_text(game_dir);
  if (!text) return std::nullopt;
  Result<InstalledRuntimeState> state = InstalledRuntimeState::deserialize(*text);
  if (!state) return std::nullopt;
  return std::move(state.value());
}

std::string installed_runtime_label(const std::filesystem::path& game_dir) {
  if (std::optional<std::string> text = state_file_text(game_dir)) {
    if (std::optional<std::string> version = lenient_version(*text)) return *version;
  }
  // Also reached when the file exists but has no string version, e.g. a damaged record beside the
  // executable reads "installed (untracked)".
  return game_executable_present(game_dir) ? "installed (untracked)" : "not installed";
}

}  // namespace vellomar
