#include "config/launcher_prefs.h"

#include <optional>

#include "base/text.h"
#include "config/build_settings.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/utf8_path.h"

namespace vellomar {
namespace {

using platform::JsonValue;

bool read_bool(const JsonValue& value, bool& field) {
  if (value.kind != JsonValue::Kind::Bool) return false;
  field = value.boolean;
  return true;
}

bool read_text(const JsonValue& value, std::string& field) {
  if (value.kind != JsonValue::Kind::String) return false;
  field = value.text;
  return true;
}

// Reads the field at `index` in declaration order; false when the value has the wrong type.
bool read_field(LauncherPrefs& prefs, size_t index, const JsonValue& value) {
  switch (index) {
    case 0:
      return read_bool(value, prefs.skip_launcher);
    case 1:
      return read_bool(value, prefs.auto_update);
    case 2:
      return read_bool(value, prefs.skip_videos);
    case 3:
      return read_text(value, prefs.manifest_url);
    case 4:
      return read_text(value, prefs.wine_binary);
    case 5:
      return read_text(value, prefs.game_dir);
  }
  return false;
}

constexpr const char* kFieldNames[] = {"skip_launcher", "auto_update", "skip_videos",
                                       "manifest_url",  "wine_binary", "game_dir"};
constexpr size_t kFieldCount = std::size(kFieldNames);

std::optional<size_t> field_index(const std::string& name) {
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (name == kFieldNames[i]) return i;
  }
  return std::nullopt;
}

std::optional<LauncherPrefs> read_prefs(const JsonValue& root) {
  LauncherPrefs prefs;
  if (root.kind == JsonValue::Kind::Object) {
    bool seen[kFieldCount] = {};
    for (const auto& [name, value] : root.members) {
      std::optional<size_t> index = field_index(name);
      if (!index) continue;
      if (seen[*index]) return std::nullopt;
      seen[*index] = true;
      if (!read_field(prefs, *index, value)) return std::nullopt;
    }
    return prefs;
  }
  if (root.kind == JsonValue::Kind::Array) {
    if (root.elements.size() > kFieldCount) return std::nullopt;
    for (size_t i = 0; i < root.elements.size(); ++i) {
      if (!read_field(prefs, i, root.elements[i])) return std::nullopt;
    }
    return prefs;
  }
  return std::nullopt;
}

}  // namespace

std::string LauncherPrefs::default_manifest_url() {
  return kDefaultManifestUrl;
}

std::string default_manifest_host() {
  return kDefaultManifestHost;
}

std::filesystem::path launcher_prefs_path() {
  return platform::launcher_folder() / "launcher.json";
}

LauncherPrefs load_launcher_prefs(const std::filesystem::path& path) {
  Result<std::string> text = platform::read_file(path);
  if (!text || !is_valid_utf8(*text)) return {};
  Result<JsonValue> root = platform::parse_json(*text);
  if (!root) return {};
  return read_prefs(*root).value_or(LauncherPrefs{});
}

std::string launcher_prefs_to_json(const LauncherPrefs& prefs) {
  JsonValue root = JsonValue::make_object();
  root.members.emplace_back("skip_launcher", JsonValue::make_bool(prefs.skip_launcher));
  root.members.emplace_back("auto_update", JsonValue::make_bool(prefs.auto_update));
  root.members.emplace_back("skip_videos", JsonValue::make_bool(prefs.skip_videos));
  root.members.emplace_back("manifest_url", JsonValue::make_string(prefs.manifest_url));
  root.members.emplace_back("wine_binary", JsonValue::make_string(prefs.wine_binary));
  root.members.emplace_back("game_dir", JsonValue::make_string(prefs.game_dir));
  return platform::to_pretty_json(root);
}

Result<void> save_launcher_prefs(const LauncherPrefs& prefs, const std::filesystem::path& path) {
  return platform::write_file_atomic(path, launcher_prefs_to_json(prefs));
}

std::filesystem::path resolve_game_dir(const std::optional<std::string>& cli_game_dir,
                                       const std::string& preferred_game_dir) {
  if (cli_game_dir) return platform::path_from_utf8(*cli_game_dir);
  std::string_view trimmed = trim_unicode_whitespace(preferred_game_dir);
  if (!trimmed.empty()) {
    std::filesystem::path preferred = platform::path_from_utf8(trimmed);
    if (platform::is_directory(preferred)) return preferred;
  }
  return platform::launcher_folder();
}

}  // namespace vellomar
