#pragma once

// Reads a JSON document as a stream of events (values, keys, object and array bounds) in
// document order, so that record readers can apply their own rules while the bytes arrive and
// stop at the first fault. The syntax is strict JSON: no comments, no byte-order mark, and
// only white space (space, tab, LF, CR) after the one value, and at most kJsonMaxNesting
// levels of arrays and objects.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellomar::platform {

// Arrays and objects nested deeper than this are refused: every record read here is shallow,
// and a reader holds something for each open level (a million "[" in a 1 MiB file must not
// cost a hundred times that).
inline constexpr size_t kJsonMaxNesting = 512;

// Receives the events. Each handler returns false to stop the read; the reader then fails with
// stop_reason() followed by the position reached (" at line L column C").
class JsonEventSink {
 public:
  virtual ~JsonEventSink() = default;

  virtual bool on_null() = 0;
  virtual bool on_bool(bool value) = 0;
  virtual bool on_negative_integer(int64_t value) = 0;   // a whole number below zero
  virtual bool on_unsigned_integer(uint64_t value) = 0;  // a whole number from 0 to 2^64-1
  // A number with a fraction or an exponent, or a whole number too large for 64 bits.
  virtual bool on_float(double value, std::string_view written) = 0;
  virtual bool on_string(std::string&& value) = 0;
  virtual bool on_start_object() = 0;
  virtual bool on_key(std::string&& key) = 0;
  virtual bool on_end_object() = 0;
  virtual bool on_start_array() = 0;
  virtual bool on_end_array() = 0;

  virtual std::string stop_reason() const = 0;
};

// Pulls the next bytes of a document into `buffer` (at most `capacity`); 0 is the end.
using JsonByteSource = std::function<Result<size_t>(char* buffer, size_t capacity)>;

// Reads one document from a text. Syntax errors carry the reader's own message with its
// position.
Result<void> read_json_events(std::string_view text, JsonEventSink& sink);

// The same, pulling the bytes as the reader needs them. When the source fails, the result is
// the source's error text alone.
Result<void> read_json_events(const JsonByteSource& source, JsonEventSink& sink);

}  // namespace vellomar::platform
