/*
 * Decodes UTF-8 one sequence at a time, and the public helpers are all built on that one decoder.
 * Validation walks it forward, and the display forms put U+FFFD in place of each malformed byte.
 * For one-line text, line breaks and controls also become spaces. Trimming walks forward from the
 * start, and backwards from the end by finding where the last sequence begins and decoding it
 * again. The ASCII helpers fold only A to Z and leave every other byte as it is.
 */
#include "base/text.h"

#include <cstdint>

namespace vellomar {
namespace {

// Decodes one UTF-8 sequence at `at`; gives the code point and its length, or length 0.
struct Decoded {
  uint32_t code_point = 0;
  size_t length = 0;
};

// Precondition: at < text.size(); every caller's loop bound or the backward search guarantees this
// before calling.
Decoded decode_at(std::string_view text, size_t at) {
  auto byte = [&](size_t index) { return static_cast<uint8_t>(text[index]); };
  uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  uint32_t code_point = 0;
  uint32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    // Keeps the payload bits of the lead byte; `minimum` rejects overlong forms, e.g. C0 80
    // decodes to 0, which is below 0x80 and fails.
    length = 2, code_point = lead & 0x1Fu, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0Fu, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07u, minimum = 0x10000;
  } else {
    return {};
  }
  // A sequence cut short by the end of the text fails here instead of reading past the end.
  if (at + length > text.size()) return {};
  for (size_t i = 1; i < length; ++i) {
    uint8_t next = byte(at + i);
    if ((next & 0xC0) != 0x80) return {};
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  if (code_point < minimum || code_point > 0x10FFFF) return {};
  // UTF-16 surrogate code points are not valid in UTF-8 even when encoded in proper form.
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return {};
  return {code_point, length};
}

bool is_white_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool breaks_line_or_controls(uint32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Length of the UTF-8 sequence ending at `end` (exclusive), or 0 when none is there.
size_t sequence_length_before(std::string_view text, size_t end) {
  size_t start = end;
  // Steps back at most four bytes and stops at the first byte that is not a continuation
  // (10xxxxxx). Example: "é" is C3 A9; from end 2 it passes A9, stops on C3, and decodes length 2,
  // which equals end - start.
  while (start > 0 && end - start < 4) {
    --start;
    if ((static_cast<uint8_t>(text[start]) & 0xC0) != 0x80) break;
  }
  Decoded decoded = decode_at(text, start);
  // A stray continuation byte, or a lead byte whose sequence would end before or after `end`,
  // gives 0, and the trim stops there.
  return decoded.length == end - start ? decoded.length : 0;
}

// Each byte that starts no well-formed sequence as U+FFFD; with `one_line`, each character that
// breaks a line or controls the output as a space.
std::string display_form(std::string_view text, bool one_line) {
  std::string shown;
  // Output only grows past the input size when a bad byte becomes the three-byte U+FFFD.
  shown.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    Decoded decoded = decode_at(text, at);
    if (decoded.length == 0) {
      shown += "\uFFFD";
      // Only the single bad byte is skipped, so each one gets its own U+FFFD and decoding resumes
      // at the very next byte.
      ++at;
      continue;
    }
    if (one_line && breaks_line_or_controls(decoded.code_point)) {
      shown += ' ';
    } else {
      shown.append(text.substr(at, decoded.length));
    }
    at += decoded.length;
  }
  return shown;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    Decoded decoded = decode_at(text, at);
    if (decoded.length == 0) return false;
    at += decoded.length;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view text) {
  return display_form(text, false);
}

std::string one_line_text(std::string_view text) {
  return display_form(text, true);
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    Decoded decoded = decode_at(text, begin);
    // A malformed byte ends the leading trim, so it stays in the result.
    if (decoded.length == 0 || !is_white_space(decoded.code_point)) break;
    begin += decoded.length;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t length = sequence_length_before(text, end);
    // The sequence just found is decoded again to get its code point; the same rule applies at the
    // end, where a malformed tail stops the trim.
    if (length == 0 || !is_white_space(decode_at(text, end - length).code_point)) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    c = ascii_lower(c);
  return lowered;
}

bool equals_ignoring_ascii_case(std::string_view left, std::string_view right) {
  // Byte by byte, without lower-cased copies: INI look-ups compare names on every line read.
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (ascii_lower(left[i]) != ascii_lower(right[i])) return false;
  }
  return true;
}

}  // namespace vellomar
