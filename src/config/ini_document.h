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
  // The text began with a UTF-8 byte-order mark (older Windows editors write one). It is no
  // part of the first line, so a header there is still a header, and it is written back first.
  bool byte_order_mark = false;

  // Reads a whole file and parses it. Never fails: a missing or unreadable file, or a folder,
  // gives an empty document.
  static IniDocument load(const std::filesystem::path& path);

  // Parses INI text in one pass, however many keys a section holds. Bytes that are not UTF-8
  // are kept as they are (white space is trimmed up to them): one odd byte costs no line, so
  // neither a load nor a merge into such a file loses any of its keys.
  static IniDocument parse(std::string_view text);

  // The value of the first matching key in the first section that holds it. A value that is
  // not UTF-8 counts as missing: no setting can be read from it, though its line is kept.
  std::optional<std::string> get(std::string_view section, std::string_view key) const;

  // The value read as a whole decimal signed 32-bit number; `fallback` when the key is
  // missing or its value is anything else.
  int32_t get_i32(std::string_view section, std::string_view key, int32_t fallback) const;

  // Replaces an existing value in place (keeping the stored key's case), or appends the key
  // to its section, or appends a new section holding it.
  void set(std::string_view section, std::string_view key, std::string_view value);

  // "[name]" and "key=value" lines, each ending in CRLF, nothing else but the byte-order mark
  // the text began with.
  std::string to_text() const;

  bool operator==(const IniDocument&) const = default;
};

}  // namespace vellomar
