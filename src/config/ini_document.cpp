#include "config/ini_document.h"

#include <limits>

#include "base/decimal.h"
#include "base/text.h"
#include "platform/files.h"

namespace vellomar {
namespace {

IniSection* find_section(std::vector<IniSection>& sections, std::string_view name) {
  for (IniSection& section : sections) {
    if (equals_ignoring_ascii_case(section.name, name)) return &section;
  }
  return nullptr;
}

IniEntry* find_entry(IniSection& section, std::string_view key) {
  for (IniEntry& entry : section.entries) {
    if (equals_ignoring_ascii_case(entry.key, key)) return &entry;
  }
  return nullptr;
}

// The lines of the text: split at LF, a CR right before the LF going with it. A final LF
// starts no further line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::optional<int32_t> parse_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::optional<uint64_t> magnitude = parse_decimal_digits(text);
  // One more than INT32_MAX is allowed for the negative end.
  const uint64_t limit = uint64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
  if (!magnitude || *magnitude > limit) return std::nullopt;
  int64_t value = static_cast<int64_t>(*magnitude);
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

IniDocument IniDocument::load(const std::filesystem::path& path) {
  Result<std::string> bytes = platform::read_file(path);
  if (!bytes || !is_valid_utf8(*bytes)) return {};
  return parse(*bytes);
}

IniDocument IniDocument::parse(std::string_view text) {
  IniDocument document;
  std::string current_section;
  for (std::string_view raw_line : split_lines(text)) {
    std::string_view line = trim_unicode_whitespace(raw_line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current_section = trim_unicode_whitespace(line.substr(1, line.size() - 2));
      if (find_section(document.sections, current_section) == nullptr) {
        document.sections.push_back(IniSection{current_section, {}});
      }
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    document.set(current_section, trim_unicode_whitespace(line.substr(0, equals)),
                 trim_unicode_whitespace(line.substr(equals + 1)));
  }
  return document;
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
  for (const IniSection& candidate : sections) {
    if (!equals_ignoring_ascii_case(candidate.name, section)) continue;
    for (const IniEntry& entry : candidate.entries) {
      if (equals_ignoring_ascii_case(entry.key, key)) return entry.value;
    }
  }
  return std::nullopt;
}

int32_t IniDocument::get_i32(std::string_view section, std::string_view key,
                             int32_t fallback) const {
  std::optional<std::string> value = get(section, key);
  if (!value) return fallback;
  return parse_i32(*value).value_or(fallback);
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  IniSection* target = find_section(sections, section);
  if (target == nullptr) {
    sections.push_back(
        IniSection{std::string(section), {IniEntry{std::string(key), std::string(value)}}});
    return;
  }
  if (IniEntry* entry = find_entry(*target, key)) {
    entry->value = value;
  } else {
    target->entries.push_back(IniEntry{std::string(key), std::string(value)});
  }
}

std::string IniDocument::to_text() const {
  std::string text;
  auto render = [&](const IniSection& section) {
    if (!section.name.empty()) text += "[" + section.name + "]\r\n";
    for (const IniEntry& entry : section.entries)
      text += entry.key + "=" + entry.value + "\r\n";
  };
  // Keys of the unnamed section have no header of their own, so they must come first: written
  // after another section they would belong to that section on the next load.
  for (const IniSection& section : sections) {
    if (section.name.empty()) render(section);
  }
  for (const IniSection& section : sections) {
    if (!section.name.empty()) render(section);
  }
  return text;
}

}  // namespace vellomar
