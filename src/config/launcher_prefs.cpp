/*
 * Reads and writes launcher.json. read_prefs reads the file up to a size cap, checks that it is
 * UTF-8 and runs it through PrefsReader, which fills a LauncherPrefs directly from the JSON
 * reader's events. load_launcher_prefs turns any failure into the defaults and reports whether a
 * regular file was refused, so a caller can move it aside with keep_rejected_launcher_prefs before
 * save_launcher_prefs writes launcher_prefs_to_json's text in one step. resolve_game_dir picks the
 * game folder from the command line, the saved preference or the launcher folder.
 */
#include "config/launcher_prefs.h"

#include <optional>

#include "base/text.h"
#include "config/build_settings.h"
#include "platform/durable_storage.h"
#include "platform/file_status.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/json_events.h"
#include "platform/paths.h"
#include "platform/utf8_path.h"

namespace vellomar {
namespace {

using platform::JsonValue;

// The order here is the field order everywhere: on_key looks names up by it, an array root fills
// field i from element i, and value() indexes its flag and text tables by it, so all of these must
// change together.
constexpr const char* kFieldNames[] = {"skip_launcher", "auto_update", "skip_videos",
                                       "manifest_url",  "wine_binary", "game_dir"};
constexpr size_t kFieldCount = std::size(kFieldNames);
constexpr size_t kFirstTextField = 3;  // the three flags come first

std::optional<size_t> field_index(const std::string& name) {
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (name == kFieldNames[i]) return i;
  }
  return std::nullopt;
}

// Reads the fields straight from the reader's events, keeping nothing of the members it skips,
// so a file of many values costs no more memory than a small one. A value is either a flag, a
// text, or something else (null, a number, an array, an object); the wrong kind for its field
// rejects the file, as does anything that is not one object or array.
class PrefsReader final : public platform::JsonEventSink {
 public:
  // Starts at the defaults, so a field the file leaves out keeps its default.
  LauncherPrefs prefs;

  bool on_null() override { return value(nullptr, nullptr); }
  bool on_bool(bool flag) override { return value(&flag, nullptr); }
  bool on_negative_integer(int64_t) override { return value(nullptr, nullptr); }
  bool on_unsigned_integer(uint64_t) override { return value(nullptr, nullptr); }
  bool on_float(double, std::string_view) override { return value(nullptr, nullptr); }
  bool on_string(std::string&& text) override { return value(nullptr, &text); }
  bool on_start_object() override { return open(false); }
  bool on_key(std::string&& name) override {
    // Keys of nested objects never pick a field; their values are skipped by depth in value(), so
    // a stale field_ is harmless there.
    if (depth_ != 1) return true;
    field_ = field_index(name);
    if (!field_) return true;
    // A known name given twice rejects the file, while an unknown name clears field_ so that its
    // value is passed over.
    if (seen_[*field_]) return false;
    seen_[*field_] = true;
    return true;
  }
  bool on_end_object() override { return close(); }
  bool on_start_array() override { return open(true); }
  bool on_end_array() override { return close(); }
  std::string stop_reason() const override { return "not launcher preferences"; }

 private:
  // The root only records its kind. A nested container counts as one value of its parent, so under
  // a known field it is the wrong kind and rejects, and in an array root it uses up an element
  // slot.
  bool open(bool array) {
    if (depth_ == 0) {
      root_is_array_ = array;
    } else if (!value(nullptr, nullptr)) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  // A value at any depth: only those directly inside the root count.
  bool value(const bool* flag, std::string* text) {
    // A bare scalar root, such as the text true, lands here with nothing open.
    if (depth_ == 0) return false;  // the root is no object or array
    if (depth_ > 1) return true;
    if (root_is_array_) {
      // In an array root the position chooses the field: the third element sets skip_videos, and a
      // seventh rejects the file.
      if (elements_ == kFieldCount) return false;
      field_ = elements_++;
    }
    if (!field_) return true;  // a member of another name
    size_t index = *field_;
    // Indices 0 to 2 need a flag: "skip_launcher": "yes" arrives with flag null and rejects the
    // file.
    if (index < kFirstTextField) {
      if (flag == nullptr) return false;
      bool* fields[] = {&prefs.skip_launcher, &prefs.auto_update, &prefs.skip_videos};
      *fields[index] = *flag;
      return true;
    }
    if (text == nullptr) return false;
    // Subtracting kFirstTextField maps indices 3 to 5 onto 0 to 2, so game_dir (5) lands in slot
    // 2.
    std::string* fields[] = {&prefs.manifest_url, &prefs.wine_binary, &prefs.game_dir};
    *fields[index - kFirstTextField] = std::move(*text);
    return true;
  }

  size_t depth_ = 0;
  bool root_is_array_ = false;
  size_t elements_ = 0;
  std::optional<size_t> field_;
  bool seen_[kFieldCount] = {};
};

std::optional<LauncherPrefs> read_prefs(const std::filesystem::path& path) {
  Result<std::string> text = platform::read_file(path, kLauncherPrefsMaxBytes);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  PrefsReader reader;
  // The fields filled so far are dropped when the reader stops, so a half-read file never yields a
  // mix of its values and the defaults.
  if (!platform::read_json_events(*text, reader)) return std::nullopt;
  return std::move(reader.prefs);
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

LauncherPrefs load_launcher_prefs(const std::filesystem::path& path, bool* rejected) {
  std::optional<LauncherPrefs> prefs = read_prefs(path);
  // A folder in the file's place, or a link that leads nowhere, holds nothing to keep.
  if (rejected != nullptr) *rejected = !prefs && platform::is_regular_file(path);
  return prefs.value_or(LauncherPrefs{});
}

std::filesystem::path rejected_launcher_prefs_path(const std::filesystem::path& path) {
  std::filesystem::path kept = path;
  // Appends to the whole name rather than replacing the extension: launcher.json becomes
  // launcher.json.bad.
  kept += ".bad";
  return kept;
}

Result<void> keep_rejected_launcher_prefs(const std::filesystem::path& path) {
  if (!platform::entry_exists(path)) return {};
  std::filesystem::path kept = rejected_launcher_prefs_path(path);
  if (Result<void> renamed = platform::rename_replace(path, kept); !renamed) {
    return fail(platform::path_display_text(path.filename()) + " could not be kept as " +
                platform::path_display_text(kept.filename()) + ": " + renamed.error());
  }
  // The folder is flushed after the rename so that the move is recorded before the caller writes a
  // new launcher.json in its place.
  return platform::flush_folder(path.parent_path());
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
  // The command-line folder is taken untrimmed and without checking that it exists, unlike the
  // preferred folder below.
  if (cli_game_dir) return platform::path_from_utf8(*cli_game_dir);
  std::string_view trimmed = trim_unicode_whitespace(preferred_game_dir);
  if (!trimmed.empty()) {
    std::filesystem::path preferred = platform::path_from_utf8(trimmed);
    if (platform::is_directory(preferred)) return preferred;
  }
  return platform::launcher_folder();
}

}  // namespace vellomar
