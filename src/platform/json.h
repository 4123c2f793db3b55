#pragma once

// A small JSON document model over the JSON library: strict reading (no comments, no
// trailing commas, no byte-order mark, only white space after the value) that keeps every
// object member in order, duplicates included, so record readers can apply their own rules.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vellomar::platform {

struct JsonValue {
  enum class Kind { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  int64_t integer = 0;            // Kind::Integer: a negative whole number
  uint64_t unsigned_integer = 0;  // Kind::Unsigned: a whole number from 0 to 2^64-1
  double floating = 0;  // Kind::Float: a fraction, an exponent, or a whole number too large
  std::string text;     // Kind::String: the unescaped text; Kind::Float: the number as written
  std::vector<JsonValue> elements;                         // Kind::Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Kind::Object, in document order

  JsonValue() = default;
  JsonValue(const JsonValue&) = default;
  JsonValue(JsonValue&&) noexcept = default;
  JsonValue& operator=(const JsonValue&) = default;
  JsonValue& operator=(JsonValue&&) noexcept = default;
  // Releases nested values level by level rather than one call per level: a document nested a
  // million deep is small, and must not exhaust the stack when it goes.
  ~JsonValue();

  static JsonValue make_bool(bool value);
  static JsonValue make_string(std::string value);
  static JsonValue make_unsigned(uint64_t value);
  static JsonValue make_object();
  static JsonValue make_array();
};

// Parses exactly one JSON value; white space (space, tab, LF, CR) may surround it.
// The error text is the reader's and names the position.
Result<JsonValue> parse_json(std::string_view text);

// A text as a JSON string literal: quotation mark, backslash and the control characters
// escaped (\b \t \n \f \r, the others as \u00xx in lower case), everything else, "/" and
// non-ASCII included, written as it is. Fails on text that is not UTF-8.
Result<std::string> to_json_string(std::string_view text);

// Pretty form: two-space indent, members in the order held, non-ASCII kept as UTF-8,
// no final line feed.
std::string to_pretty_json(const JsonValue& value);

}  // namespace vellomar::platform
