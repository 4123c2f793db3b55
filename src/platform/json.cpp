/*
 * Turns JSON text into a JsonValue tree by feeding the event reader's callbacks into TreeBuilder,
 * which keeps a stack of open arrays and objects and attaches each finished value to its parent.
 * For output, a tree is converted into the library's ordered value so members stay in the order
 * held. Strings are escaped by the library's own dump, and the destructor releases nested values
 * through a work list instead of recursion.
 */
#include "platform/json.h"

#include <nlohmann/json.hpp>

#include "platform/json_events.h"

namespace vellomar::platform {
namespace {

// Builds a JsonValue tree from the reader's events.
class TreeBuilder : public JsonEventSink {
 public:
  bool on_null() override { return add(JsonValue{}); }
  bool on_bool(bool value) override { return add(JsonValue::make_bool(value)); }
  // There is no factory for negative integers, so the kind and value are set directly.
  bool on_negative_integer(int64_t value) override {
    JsonValue node;
    node.kind = JsonValue::Kind::Integer;
    node.integer = value;
    return add(std::move(node));
  }
  bool on_unsigned_integer(uint64_t value) override { return add(JsonValue::make_unsigned(value)); }
  // The double and the number as written are both kept, in floating and text.
  bool on_float(double value, std::string_view written) override {
    JsonValue node;
    node.kind = JsonValue::Kind::Float;
    node.floating = value;
    node.text = std::string(written);
    return add(std::move(node));
  }
  bool on_string(std::string&& value) override {
    return add(JsonValue::make_string(std::move(value)));
  }
  bool on_start_object() override { return open(JsonValue::make_object()); }
  // A member is added with a null placeholder; the value, or the container that follows, replaces
  // it through add.
  bool on_key(std::string&& name) override {
    open_.back().members.emplace_back(std::move(name), JsonValue{});
    return true;
  }
  bool on_end_object() override { return close(); }
  bool on_start_array() override { return open(JsonValue::make_array()); }
  bool on_end_array() override { return close(); }
  std::string stop_reason() const override { return "stopped"; }

  // Moves the root out, so call it once, after the read has succeeded.
  JsonValue take_root() { return std::move(root_); }

 private:
  // With no container open, the value becomes the root; in an object it fills the last key's
  // placeholder, and in an array it is appended.
  bool add(JsonValue value) {
    if (open_.empty()) {
      root_ = std::move(value);
    } else if (open_.back().kind == JsonValue::Kind::Object) {
      open_.back().members.back().second = std::move(value);
    } else {
      open_.back().elements.push_back(std::move(value));
    }
    return true;
  }
  bool open(JsonValue container) {
    open_.push_back(std::move(container));
    return true;
  }
  // For "[1,[2]]" the inner array is popped when it closes and appended to the outer one; the
  // outer array then closes with nothing open and becomes the root.
  bool close() {
    JsonValue finished = std::move(open_.back());
    open_.pop_back();
    return add(std::move(finished));
  }

  // Open containers, innermost last.
  std::vector<JsonValue> open_;
  JsonValue root_;
};

// Recursive; for trees from parse_json the depth is bounded by the reader's kJsonMaxNesting.
nlohmann::ordered_json to_library_value(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null:
      return nullptr;
    case JsonValue::Kind::Bool:
      return value.boolean;
    case JsonValue::Kind::Integer:
      return value.integer;
    case JsonValue::Kind::Unsigned:
      return value.unsigned_integer;
    case JsonValue::Kind::Float:
      // Only the double is written out, not the number as written.
      return value.floating;
    case JsonValue::Kind::String:
      return value.text;
    case JsonValue::Kind::Array: {
      nlohmann::ordered_json array = nlohmann::ordered_json::array();
      for (const JsonValue& element : value.elements)
        array.push_back(to_library_value(element));
      return array;
    }
    case JsonValue::Kind::Object: {
      nlohmann::ordered_json object = nlohmann::ordered_json::object();
      for (const auto& [name, member] : value.members)
        object[name] = to_library_value(member);
      return object;
    }
  }
  return nullptr;
}

}  // namespace

// A value with no children returns at once. Otherwise all descendants are moved into a work list
// and stripped of their children before being destroyed, so no destructor call nests inside
// another. For [[[1]]] each level is taken off the list in turn.
JsonValue::~JsonValue() {
  if (elements.empty() && members.empty()) return;
  std::vector<JsonValue> pending;
  auto take_children = [&pending](JsonValue& value) {
    for (JsonValue& element : value.elements)
      pending.push_back(std::move(element));
    for (auto& member : value.members)
      pending.push_back(std::move(member.second));
    value.elements.clear();
    value.members.clear();
  };
  take_children(*this);
  while (!pending.empty()) {
    JsonValue next = std::move(pending.back());
    pending.pop_back();
    take_children(next);
  }
}

JsonValue JsonValue::make_bool(bool value) {
  JsonValue node;
  node.kind = Kind::Bool;
  node.boolean = value;
  return node;
}

JsonValue JsonValue::make_string(std::string value) {
  JsonValue node;
  node.kind = Kind::String;
  node.text = std::move(value);
  return node;
}

JsonValue JsonValue::make_unsigned(uint64_t value) {
  JsonValue node;
  node.kind = Kind::Unsigned;
  node.unsigned_integer = value;
  return node;
}

JsonValue JsonValue::make_object() {
  JsonValue node;
  node.kind = Kind::Object;
  return node;
}

JsonValue JsonValue::make_array() {
  JsonValue node;
  node.kind = Kind::Array;
  return node;
}

Result<JsonValue> parse_json(std::string_view text) {
  TreeBuilder builder;
  // The reader's error text, position included, is passed on unchanged.
  if (Result<void> read = read_json_events(text, builder); !read) return fail(read.error());
  return builder.take_root();
}

Result<std::string> to_json_string(std::string_view text) {
  try {
    // The library's default dump throws on text that is not UTF-8, which becomes the failure here.
    return nlohmann::json(std::string(text)).dump();
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  }
}

std::string to_pretty_json(const JsonValue& value) {
  // The replace handler puts U+FFFD for bytes that are not UTF-8 instead of throwing, and
  // ensure_ascii false keeps non-ASCII as it is.
  return to_library_value(value).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vellomar::platform
