/*
 * Turns the JSON reader's stream of events into a filled record. RecordReader keeps a stack of
 * frames, one per open object or array being read into a layout. Each value event asks next_target
 * where it goes: a field chosen by the pending key or the array position, a skip, or the root. It
 * then stores the value or fails with a message. Unknown keys, and everything inside their values,
 * are passed over through a flag and a depth counter, and closing a frame checks for fields left
 * out. The two read_strict_record overloads differ only in where the bytes come from.
 */
#include "updater/strict_record_reader.h"

#include <functional>
#include <limits>
#include <utility>

namespace vellomar {
namespace {

// What the reader met where it expected something else, in the words of its messages.
std::string describe_unsigned(uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

class RecordReader final : public platform::JsonEventSink {
 public:
  explicit RecordReader(RecordLayout root) : root_(std::move(root)) {}

  bool on_null() override {
    // Null fits only an optional artifact, which it empties; for any other slot null_into reports
    // a type error.
    return scalar("null", [&](const FieldSlot& slot) { return null_into(slot); });
  }
  bool on_bool(bool value) override {
    // No field takes a boolean, so the null store makes scalar report a type error against the
    // slot.
    return scalar(std::string("boolean `") + (value ? "true" : "false") + "`", nullptr);
  }
  bool on_negative_integer(int64_t value) override {
    std::string unexpected = "integer `" + std::to_string(value) + "`";
    return scalar(unexpected, [&](const FieldSlot& slot) {
      // A negative number for an unsigned field is an invalid value rather than an invalid type;
      // for any other field it is a type error.
      if (std::holds_alternative<uint32_t*>(slot) || std::holds_alternative<uint64_t*>(slot))
        return stop("invalid value: " + unexpected + ", expected " + expectation(slot));
      return type_error(unexpected, slot);
    });
  }
  bool on_unsigned_integer(uint64_t value) override {
    return scalar(describe_unsigned(value), [&](const FieldSlot& slot) {
      if (auto* target = std::get_if<uint64_t*>(&slot)) {
        **target = value;
        return true;
      }
      if (auto* target = std::get_if<uint32_t*>(&slot)) {
        // Example: 4294967296 overflows u32 and stops with "invalid value: integer `4294967296`,
        // expected u32".
        if (value > std::numeric_limits<uint32_t>::max())
          return stop("invalid value: " + describe_unsigned(value) + ", expected u32");
        **target = static_cast<uint32_t>(value);
        return true;
      }
      return type_error(describe_unsigned(value), slot);
    });
  }
  bool on_float(double, std::string_view written) override {
    return scalar("floating point `" + std::string(written) + "`", nullptr);
  }
  bool on_string(std::string&& value) override {
    // The message text is built before the lambda may move `value` into the field.
    std::string unexpected = "string \"" + value + "\"";
    return scalar(unexpected, [&](const FieldSlot& slot) {
      if (auto* target = std::get_if<std::string*>(&slot)) {
        **target = std::move(value);
        return true;
      }
      return type_error(unexpected, slot);
    });
  }

  bool on_start_object() override { return open(false); }
  bool on_start_array() override { return open(true); }
  bool on_end_object() override { return close(); }
  bool on_end_array() override { return close(); }

  bool on_key(std::string&& key) override {
    // Keys inside a skipped value belong to no layout and are ignored.
    if (skip_depth_ > 0) return true;
    Frame& frame = frames_.back();
    for (size_t i = 0; i < frame.layout.fields.size(); ++i) {
      // Keys compare byte for byte: "Version" is not `version`.
      if (frame.layout.fields[i].name != key) continue;
      // A second member of the same name fails even when it holds the same value as the first.
      if (frame.seen[i]) return stop("duplicate field `" + key + "`");
      frame.seen[i] = true;
      frame.pending = i;
      return true;
    }
    // An unknown key: next_target skips its value, whatever that value holds.
    skip_next_value_ = true;
    return true;
  }

  std::string stop_reason() const override { return error_; }

 private:
  struct Frame {
    RecordLayout layout;
    bool array_form = false;
    std::vector<bool> seen;
    size_t next_element = 0;        // array form: how many values were read
    std::optional<size_t> pending;  // object form: the field whose value comes next
  };

  // The slot the next value goes to, or nullopt when it is to be skipped. Fails (with the
  // error set) when an array holds more values than the record has fields.
  struct Target {
    bool skip = false;
    bool root = false;
    FieldSlot slot;
  };

  std::optional<Target> next_target() {
    if (skip_depth_ > 0) return Target{.skip = true};
    if (skip_next_value_) {
      skip_next_value_ = false;
      return Target{.skip = true};
    }
    // With no frame open, the value is the document itself.
    if (frames_.empty()) return Target{.root = true};
    Frame& frame = frames_.back();
    size_t index = 0;
    if (frame.array_form) {
      index = frame.next_element;
      // Example: a three-field layout meets a fourth element; index 3 is not below 3, so reading
      // stops.
      if (index >= frame.layout.fields.size()) {
        stop("invalid length: more than " + std::to_string(frame.layout.fields.size()) +
             " elements, expected " + array_expectation(frame.layout));
        return std::nullopt;
      }
      ++frame.next_element;
      frame.seen[index] = true;
    } else {
      // The JSON reader sends a key before each member's value, and on_key has either set pending
      // or asked for a skip.
      index = *frame.pending;
    }
    return Target{.slot = frame.layout.fields[index].slot};
  }

  bool scalar(const std::string& unexpected, const std::function<bool(const FieldSlot&)>& store) {
    std::optional<Target> target = next_target();
    if (!target) return false;
    if (target->skip) return true;
    // The document itself must be an object or an array; any scalar there fails against the root's
    // expected type.
    if (target->root)
      return stop("invalid type: " + unexpected + ", expected " + std::string(root_.expecting));
    if (!store) return type_error(unexpected, target->slot);
    return store(target->slot);
  }

  bool open(bool array_form) {
    std::optional<Target> target = next_target();
    if (!target) return false;
    if (target->skip) {
      // A skipped object or array raises the depth, so its whole contents are passed over until
      // close() lowers it again.
      ++skip_depth_;
      return true;
    }
    const char* unexpected = array_form ? "sequence" : "map";
    if (target->root) return push(root_, array_form);
    if (auto* artifacts = std::get_if<LauncherArtifacts*>(&target->slot))
      return push(record_layout(**artifacts), array_form);
    if (auto* artifact = std::get_if<ArtifactInfo*>(&target->slot))
      return push(record_layout(**artifact), array_form);
    if (auto* optional = std::get_if<std::optional<ArtifactInfo>*>(&target->slot))
      return read_optional_artifact(**optional, array_form);
    return type_error(unexpected, target->slot);
  }

  // A value other than null for an optional artifact is read as an ArtifactInfo.
  bool read_optional_artifact(std::optional<ArtifactInfo>& artifact, bool array_form) {
    // emplace replaces any earlier value with a default ArtifactInfo before its members are read
    // into it.
    artifact.emplace();
    return push(record_layout(*artifact), array_form);
  }

  bool null_into(const FieldSlot& slot) {
    if (auto* optional = std::get_if<std::optional<ArtifactInfo>*>(&slot)) {
      (*optional)->reset();
      return true;
    }
    return type_error("null", slot);
  }

  bool push(RecordLayout layout, bool array_form) {
    Frame frame;
    // seen is sized from the layout before the layout is moved into the frame.
    frame.seen.assign(layout.fields.size(), false);
    frame.layout = std::move(layout);
    frame.array_form = array_form;
    frames_.push_back(std::move(frame));
    return true;
  }

  bool close() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    const Frame& frame = frames_.back();
    for (size_t i = 0; i < frame.layout.fields.size(); ++i) {
      const RecordField& field = frame.layout.fields[i];
      if (frame.seen[i]) continue;
      if (frame.array_form) {
        // An absent launcher build is written as null in the array form: only fields with a
        // default value may be left off its end.
        bool has_default =
            !field.required && !std::holds_alternative<std::optional<ArtifactInfo>*>(field.slot);
        if (has_default) continue;
        return stop("invalid length " + std::to_string(frame.next_element) + ", expected " +
                    array_expectation(frame.layout));
      }
      // In object form a missing field that is not required keeps the default the record already
      // had.
      if (field.required) return stop("missing field `" + std::string(field.name) + "`");
    }
    frames_.pop_back();
    return true;
  }

  bool type_error(const std::string& unexpected, const FieldSlot& slot) {
    return stop("invalid type: " + unexpected + ", expected " + expectation(slot));
  }

  static std::string expectation(const FieldSlot& slot) {
    if (std::holds_alternative<std::string*>(slot)) return "a string";
    if (std::holds_alternative<uint32_t*>(slot)) return "u32";
    if (std::holds_alternative<uint64_t*>(slot)) return "u64";
    if (std::holds_alternative<LauncherArtifacts*>(slot))
      return std::string(LauncherArtifacts::expecting);
    // Any other slot kind is an ArtifactInfo or an optional ArtifactInfo, and both are described
    // as ArtifactInfo.
    return std::string(ArtifactInfo::expecting);
  }

  static std::string array_expectation(const RecordLayout& layout) {
    return std::string(layout.expecting) + " with " + std::to_string(layout.fields.size()) +
           " elements";
  }

  bool stop(std::string message) {
    // Returning false tells the JSON reader to stop, and stop_reason then gives this message.
    error_ = std::move(message);
    return false;
  }

  RecordLayout root_;
  std::vector<Frame> frames_;
  size_t skip_depth_ = 0;
  bool skip_next_value_ = false;
  std::string error_;
};

}  // namespace

Result<void> read_strict_record(std::string_view json, RecordLayout layout) {
  // Each call gets a fresh reader, so no frame or skip state carries over between documents.
  RecordReader reader(std::move(layout));
  return platform::read_json_events(json, reader);
}

Result<void> read_strict_record(const platform::JsonByteSource& source, RecordLayout layout) {
  RecordReader reader(std::move(layout));
  return platform::read_json_events(source, reader);
}

}  // namespace vellomar
