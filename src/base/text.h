#pragma once

#include <string>
#include <string_view>

namespace vellomar {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, <= U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text with every byte that does not start a well-formed UTF-8 sequence replaced by
// U+FFFD, for showing texts that come from outside (paths, for instance) in messages.
std::string replace_invalid_utf8(std::string_view text);

// An outside text as one line, for places made for one (a status line, a label): as
// replace_invalid_utf8, and each character that breaks a line or controls the output (U+0000
// to U+001F, U+007F to U+009F, U+2028, U+2029) shown as a space, so the text neither runs onto
// further lines nor loses the places of its parts.
std::string one_line_text(std::string_view text);

// Removes Unicode White_Space characters from both ends of a UTF-8 text. U+FEFF is not
// white space and stays.
std::string_view trim_unicode_whitespace(std::string_view text);

// ASCII-only letters, case folding and comparison; other bytes compare as they are.
bool is_ascii_letter(char c);
char ascii_lower(char c);
std::string ascii_lowercase(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view left, std::string_view right);

}  // namespace vellomar
