#include "platform/json_events.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <optional>
#include <vector>

#include "base/text.h"

namespace vellomar::platform {
namespace {

constexpr size_t kSourceChunk = 65536;

// The bytes of the document with the position of the last one handed to the parser, so that
// a record fault can say where it was found.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : buffer_(text) {}
  explicit Cursor(const JsonByteSource& source) : source_(&source) {}

  bool at_end() {
    if (offset_ < buffer_.size()) return false;
    return !refill();
  }
  char peek() const { return buffer_[offset_]; }
  void advance() {
    if (buffer_[offset_] == '\0') passed_nul_ = true;
    if (buffer_[offset_] == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
    ++offset_;
  }

  // True when the document begins with a UTF-8 byte-order mark.
  bool starts_with_byte_order_mark() {
    while (buffer_.size() - offset_ < 3 && refill_keeping_rest()) {
    }
    return buffer_.substr(offset_, 3) == "\xEF\xBB\xBF";
  }

  // True once a NUL byte went to the parser. The library takes one for the end of the text
  // and stops there, but in a JSON text it is never valid, so whatever followed was not read.
  bool passed_nul() const { return passed_nul_; }

  const std::optional<std::string>& source_error() const { return source_error_; }
  std::string position() const {
    return " at line " + std::to_string(line_) + " column " + std::to_string(column_);
  }

 private:
  // Replaces the consumed buffer by the next bytes of the source.
  bool refill() {
    if (source_ == nullptr || ended_) return false;
    storage_.clear();
    buffer_ = {};
    offset_ = 0;
    return refill_keeping_rest();
  }

  // Appends the next bytes of the source to what is still unread.
  bool refill_keeping_rest() {
    if (source_ == nullptr || ended_) return false;
    storage_.erase(0, offset_);
    offset_ = 0;
    size_t kept = storage_.size();
    storage_.resize(kept + kSourceChunk);
    Result<size_t> count = (*source_)(storage_.data() + kept, kSourceChunk);
    if (!count) {
      source_error_ = count.error();
      ended_ = true;
      storage_.resize(kept);
    } else {
      storage_.resize(kept + *count);
      if (*count == 0) ended_ = true;
    }
    buffer_ = storage_;
    return buffer_.size() > kept;
  }

  const JsonByteSource* source_ = nullptr;
  std::string storage_;
  std::string_view buffer_;
  size_t offset_ = 0;
  bool ended_ = false;
  std::optional<std::string> source_error_;
  uint64_t line_ = 1;
  uint64_t column_ = 0;
  bool passed_nul_ = false;
};

// The input iterator through which the JSON library pulls bytes from the cursor.
class CursorIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  CursorIterator() = default;
  explicit CursorIterator(Cursor* cursor) : cursor_(cursor) {}

  char operator*() const { return cursor_->peek(); }
  CursorIterator& operator++() {
    cursor_->advance();
    return *this;
  }
  CursorIterator operator++(int) {
    CursorIterator before = *this;
    cursor_->advance();
    return before;
  }
  bool operator==(const CursorIterator& other) const { return ended() == other.ended(); }
  bool operator!=(const CursorIterator& other) const { return !(*this == other); }

 private:
  bool ended() const { return cursor_ == nullptr || cursor_->at_end(); }
  Cursor* cursor_ = nullptr;
};

// Hands the library's events to the sink and keeps the library's own error message.
class Forwarder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit Forwarder(JsonEventSink& sink) : sink_(sink) {}

  bool null() override { return note(sink_.on_null()); }
  bool boolean(bool value) override { return note(sink_.on_bool(value)); }
  bool number_integer(number_integer_t value) override {
    // The library hands non-negative whole numbers to number_unsigned; only "-0" lands here
    // without being below zero.
    if (value >= 0) return note(sink_.on_unsigned_integer(static_cast<uint64_t>(value)));
    return note(sink_.on_negative_integer(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return note(sink_.on_unsigned_integer(value));
  }
  bool number_float(number_float_t value, const string_t& written) override {
    return note(sink_.on_float(value, written));
  }
  bool string(string_t& value) override { return note(sink_.on_string(std::move(value))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open() && note(sink_.on_start_object()); }
  bool key(string_t& name) override { return note(sink_.on_key(std::move(name))); }
  bool end_object() override {
    --depth_;
    return note(sink_.on_end_object());
  }
  bool start_array(std::size_t) override { return open() && note(sink_.on_start_array()); }
  bool end_array() override {
    --depth_;
    return note(sink_.on_end_array());
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    syntax_error_ = without_library_tag(error.what());
    return false;
  }

  bool sink_stopped() const { return sink_stopped_; }
  bool too_deep() const { return too_deep_; }
  const std::string& syntax_error() const { return syntax_error_; }

 private:
  bool open() {
    if (++depth_ <= kJsonMaxNesting) return true;
    too_deep_ = true;
    return false;
  }

  bool note(bool go_on) {
    if (!go_on) sink_stopped_ = true;
    return go_on;
  }

  // "[json.exception.parse_error.101] parse error at ..." -> "parse error at ...": the tag
  // names the library's exception class, which means nothing to a reader of the message.
  static std::string without_library_tag(std::string message) {
    if (!message.empty() && message.front() == '[') {
      size_t end = message.find("] ");
      if (end != std::string::npos) message.erase(0, end + 2);
    }
    return message;
  }

  JsonEventSink& sink_;
  size_t depth_ = 0;
  bool too_deep_ = false;
  bool sink_stopped_ = false;
  std::string syntax_error_;
};

Result<void> read_raw(Cursor& cursor, JsonEventSink& sink) {
  // The library skips a byte-order mark on its own; a JSON document must not start with one.
  if (cursor.starts_with_byte_order_mark()) {
    if (cursor.source_error()) return fail(*cursor.source_error());
    return fail("byte-order mark at the start of the document at line 1 column 1");
  }
  Forwarder forwarder(sink);
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(CursorIterator(&cursor), CursorIterator(), &forwarder,
                                       nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
  if (cursor.source_error()) return fail(*cursor.source_error());
  if (parsed && cursor.passed_nul()) return fail("unexpected NUL byte" + cursor.position());
  if (parsed) return {};
  if (forwarder.too_deep())
    return fail("nested deeper than " + std::to_string(kJsonMaxNesting) + " levels" +
                cursor.position());
  if (forwarder.sink_stopped()) return fail(sink.stop_reason() + cursor.position());
  return fail(forwarder.syntax_error().empty() ? "malformed JSON" : forwarder.syntax_error());
}

// The library's message quotes the bytes it read last ("last read: '...'"), which may be any
// bytes of the body or end inside a character: every failure text leaves in the display form.
Result<void> read_from(Cursor& cursor, JsonEventSink& sink) {
  Result<void> read = read_raw(cursor, sink);
  if (!read) return fail(replace_invalid_utf8(read.error()));
  return read;
}

}  // namespace

Result<void> read_json_events(std::string_view text, JsonEventSink& sink) {
  Cursor cursor(text);
  return read_from(cursor, sink);
}

Result<void> read_json_events(const JsonByteSource& source, JsonEventSink& sink) {
  Cursor cursor(source);
  return read_from(cursor, sink);
}

}  // namespace vellomar::platform
