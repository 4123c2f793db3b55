#pragma once

// The launcher's reader and writer of INI text (config.ini, slot.ini). Sections and keys keep
// the order and letter case in which they first appeared; look-ups ignore ASCII letter case.
// Comments and blank lines are not kept, so a load and save drops them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellomar {

struct IniEntry {
  std::string key;
  std::string value;

  bool operator==(const IniEntry&) const = default;
};

struct IniSection {
  std::string name;  // empty for keys that stand before any header
  std::vector<IniEntry> entries;

  bool operator==(const IniSection&) const = default;
};

struct IniDocument {
  std::vector<IniSection> sections;

  // Reads a whole file. Never fails: a missing or unreadable file, a folder, or bytes that
  // are not UTF-8 give an empty document.
  static IniDocument load(const std::filesystem::path& path);

  // Parses INI text. Bytes that are not UTF-8 are kept as they are (white space is trimmed
  // up to them), so a merge into such a file loses none of its keys.
  static IniDocument parse(std::string_view text);

  // The value of the first matching key in the first section that holds it.
  std::optional<std::string> get(std::string_view section, std::string_view key) const;

  // The value read as a whole decimal signed 32-bit number; `fallback` when the key is
  // missing or its value is anything else.
  int32_t get_i32(std::string_view section, std::string_view key, int32_t fallback) const;

  // Replaces an existing value in place (keeping the stored key's case), or appends the key
  // to its section, or appends a new section holding it.
  void set(std::string_view section, std::string_view key, std::string_view value);

  // "[name]" and "key=value" lines, each ending in CRLF, nothing else.
  std::string to_text() const;

  bool operator==(const IniDocument&) const = default;
};

}  // namespace vellomar
