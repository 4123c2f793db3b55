#include "config/ini_document.h"

#include <limits>
#include <unordered_map>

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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Names hashed and compared as look-ups compare them, ignoring ASCII case, without copies.
struct NameHash {
  size_t operator()(std::string_view name) const {
    uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (char c : name) {
      hash ^= static_cast<unsigned char>(ascii_lower(c));
      hash *= 1099511628211u;
    }
    return static_cast<size_t>(hash);
  }
};

struct NameEqual {
  bool operator()(std::string_view left, std::string_view right) const {
    return equals_ignoring_ascii_case(left, right);
  }
};

// A name's position in the document (a section) or in its section (a key). The names are
// views into the text being parsed, which stays where it is while sections and entries are
// appended and their vectors move.
using NameIndex = std::unordered_map<std::string_view, size_t, NameHash, NameEqual>;

// The next line of the text, split at LF, a CR right before the LF going with it. A final LF
// starts no further line.
std::string_view next_line(std::string_view& rest) {
  size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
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
  if (!bytes) return {};
  return parse(*bytes);
}

IniDocument IniDocument::parse(std::string_view text) {
  IniDocument document;
  if (text.starts_with(kByteOrderMark)) {
    document.byte_order_mark = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  // Each line finds its section and an earlier key of the same name through these indexes
  // rather than by scanning, so a file of many keys loads in time that grows with its size.
  NameIndex section_at;
  std::vector<NameIndex> key_at;  // one per section, in document order
  auto section_named = [&](std::string_view name) {
    auto [found, added] = section_at.try_emplace(name, document.sections.size());
    if (added) {
      document.sections.push_back(IniSection{std::string(name), {}});
      key_at.emplace_back();
    }
    return found->second;
  };
  // Keys before any header go to the unnamed section, made when the first of them comes.
  std::optional<size_t> current;
  for (std::string_view rest = text; !rest.empty();) {
    std::string_view line = trim_unicode_whitespace(next_line(rest));
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = section_named(trim_unicode_whitespace(line.substr(1, line.size() - 2)));
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!current) current = section_named("");
    std::string_view key = trim_unicode_whitespace(line.substr(0, equals));
    std::string_view value = trim_unicode_whitespace(line.substr(equals + 1));
    // A repeated key keeps its first place and letter case and takes the later value.
    std::vector<IniEntry>& entries = document.sections[*current].entries;
    auto [found, added] = key_at[*current].try_emplace(key, entries.size());
    if (added) {
      entries.push_back(IniEntry{std::string(key), std::string(value)});
    } else {
      entries[found->second].value = value;
    }
  }
  return document;
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
  for (const IniSection& candidate : sections) {
    if (!equals_ignoring_ascii_case(candidate.name, section)) continue;
    for (const IniEntry& entry : candidate.entries) {
      if (!equals_ignoring_ascii_case(entry.key, key)) continue;
      if (!is_valid_utf8(entry.value)) return std::nullopt;
      return entry.value;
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
  if (byte_order_mark) text = kByteOrderMark;
  auto render = [&](const IniSection& section) {
    if (!section.name.empty()) text.append("[").append(section.name).append("]\r\n");
    for (const IniEntry& entry : section.entries)
      text.append(entry.key).append("=").append(entry.value).append("\r\n");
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
