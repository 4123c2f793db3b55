#include "platform/wide_text.h"

#include <cstdint>

namespace vellomar::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point from the front of `text`, which it leaves after it; U+FFFD for an invalid,
// overlong or cut-off sequence, which then takes only its first byte.
char32_t take_code_point(std::string_view& text) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(0);
  size_t length = lead < 0x80             ? 1
                  : (lead & 0xE0) == 0xC0 ? 2
                  : (lead & 0xF0) == 0xE0 ? 3
                  : (lead & 0xF8) == 0xF0 ? 4
                                          : 0;
  if (length == 1) {
    text.remove_prefix(1);
    return lead;
  }
  bool valid = length != 0 && text.size() >= length;
  char32_t point = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t i = 1; valid && i < length; ++i) {
    valid = (byte(i) & 0xC0) == 0x80;
    point = (point << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // An encoded surrogate is let through on its own: it is how utf8_from_wide keeps a lone
  // one, so that a name the system handed out comes back as the same name.
  if (!valid || point < kSmallest[length] || point > 0x10FFFF) {
    text.remove_prefix(1);
    return kReplacement;
  }
  text.remove_prefix(length);
  return point;
}

void append_utf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

}  // namespace

std::wstring wide_from_utf8(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  while (!text.empty()) {
    char32_t point = take_code_point(text);
    if (point >= 0x10000 && point <= 0x10FFFF) {
      point -= 0x10000;
      wide.push_back(static_cast<wchar_t>(0xD800 | (point >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 | (point & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(point));
    }
  }
  return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t unit = static_cast<char32_t>(text[i]) & 0xFFFF;
    bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < text.size()) {
      char32_t next = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(utf8, unit);
  }
  return utf8;
}

}  // namespace vellomar::platform
