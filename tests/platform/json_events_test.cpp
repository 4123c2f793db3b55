/*
 * Checks read_json_events, which walks a JSON text or a pulled byte source and reports each value
 * as a call on a JsonEventSink. Recorder turns those calls into one space-separated string, and
 * trickle hands the same text over in small slices. Each test can then compare a whole-text read
 * and a streamed read event for event, or error for error. The cases cover a sink asking to stop,
 * with the place it stopped, refusals of what strict JSON forbids, the 512-level nesting limit, a
 * failing source, and error texts for bytes that are not UTF-8.
 */
#include "platform/json_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vellomar::platform {
namespace {

// Writes the events down as text, and stops at a key named "stop".
class Recorder final : public JsonEventSink {
 public:
  std::string events;

  bool on_null() override { return add("null"); }
  bool on_bool(bool value) override { return add(value ? "true" : "false"); }
  bool on_negative_integer(int64_t value) override { return add("i" + std::to_string(value)); }
  bool on_unsigned_integer(uint64_t value) override { return add("u" + std::to_string(value)); }
  bool on_float(double, std::string_view written) override {
    return add("f" + std::string(written));
  }
  bool on_string(std::string&& value) override { return add("s:" + value); }
  bool on_start_object() override { return add("{"); }
  // The key is recorded first, and then false ends the read; the reader adds the key's place to
  // stop_reason(), as the second test expects.
  bool on_key(std::string&& key) override { return add("k:" + key) && key != "stop"; }
  bool on_end_object() override { return add("}"); }
  bool on_start_array() override { return add("["); }
  bool on_end_array() override { return add("]"); }
  std::string stop_reason() const override { return "stopped at a key"; }

 private:
  // Every event ends with one space, so each expected string ends with a trailing space.
  bool add(const std::string& event) {
    events += event + " ";
    return true;
  }
};

// Hands out the text a few bytes at a time, as a slow network would.
JsonByteSource trickle(std::string text, size_t step) {
  // The lambda is not mutable, so the position lives behind a shared pointer; any copy of the
  // source continues from the same place.
  auto offset = std::make_shared<size_t>(0);
  return [text = std::move(text), step, offset](char* buffer, size_t capacity) -> Result<size_t> {
    // The count is never more than step, the caller's room or what is left, so it is 0 once the
    // text is used up. Example: a 10-byte text with step 7 gives 7, then 3, then 0.
    size_t count = std::min({step, capacity, text.size() - *offset});
    text.copy(buffer, count, *offset);
    *offset += count;
    return count;
  };
}

TEST(ReadJsonEvents, GivesTheSameEventsFromATextAndFromAStream) {
  const std::string document =
      " {\"a\": [1, -2, 1.5e3, 18446744073709551616, \"x\\n\"], "
      "\"b\": {\"c\": null, \"d\": true}} \r\n";
  // 18446744073709551616 is one past the largest uint64_t, so it arrives as a float with its
  // written digits; the escaped \n arrives as a real newline.
  const std::string expected =
      "{ k:a [ u1 i-2 f1.5e3 f18446744073709551616 s:x\n ] k:b { k:c null k:d true } } ";
  Recorder from_text;
  ASSERT_TRUE(read_json_events(document, from_text));
  EXPECT_EQ(from_text.events, expected);
  // Steps of 1, 2 and 7 bytes cut tokens, escapes and numbers at different places between reads.
  for (size_t step : {1u, 2u, 7u}) {
    Recorder from_stream;
    ASSERT_TRUE(read_json_events(trickle(document, step), from_stream)) << step;
    EXPECT_EQ(from_stream.events, expected) << step;
  }
}

TEST(ReadJsonEvents, NamesWhereASinkStoppedAndRefusesWhatStrictJsonForbids) {
  Recorder sink;
  Result<void> stopped = read_json_events("{\"a\": 1,\n  \"stop\": 2}", sink);
  ASSERT_FALSE(stopped);
  // Column 8 is the closing quote of the "stop" key on the second line: two spaces, then six
  // characters.
  EXPECT_EQ(stopped.error(), "stopped at a key at line 2 column 8");

  for (const char* text : {"\xEF\xBB\xBF{}", "{} {}", "{}x", "", " ", "{\"a\":1,}", "[1] // c"}) {
    Recorder any;
    EXPECT_FALSE(read_json_events(text, any)) << text;
    Recorder streamed;
    EXPECT_FALSE(read_json_events(trickle(text, 1), streamed)) << text;
  }
  Recorder bom;
  Result<void> refused = read_json_events("\xEF\xBB\xBF{}", bom);
  EXPECT_NE(refused.error().find("byte-order mark"), std::string::npos) << refused.error();
  // The refusal comes before any event reaches the sink.
  EXPECT_EQ(bom.events, "");
}

TEST(ReadJsonEvents, RefusesNestingDeeperThanItsLimit) {
  auto objects = [](size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i)
      text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
  };
  auto arrays = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // empty: read
  };
  // The 513th '[' is byte 513. Each object level is the five bytes {"a":, so the 513th '{' is at
  // 512 × 5 + 1 = 2561.
  const Case cases[] = {
      {"512 arrays", arrays(512), ""},
      {"512 objects", objects(512), ""},
      {"513 arrays", arrays(513), "nested deeper than 512 levels at line 1 column 513"},
      {"513 objects", objects(513), "nested deeper than 512 levels at line 1 column 2561"},
      // A megabyte of openings stops at the first level too many, whatever follows.
      {"a million arrays opened", std::string(1 << 20, '['),
       "nested deeper than 512 levels at line 1 column 513"},
  };
  for (const Case& c : cases) {
    Recorder from_text;
    Result<void> read = read_json_events(c.text, from_text);
    // Success becomes an empty text, so one comparison covers both outcomes.
    EXPECT_EQ(read ? std::string() : read.error(), c.error) << c.name;
    Recorder streamed;
    Result<void> read_streamed = read_json_events(trickle(c.text, 7), streamed);
    EXPECT_EQ(read_streamed ? std::string() : read_streamed.error(), c.error) << c.name;
    // The level too many never reaches the sink.
    const std::string& events = from_text.events;
    // This also holds where the read succeeds, with exactly 512 openings recorded; no other event
    // text contains a bracket.
    EXPECT_EQ(std::count(events.begin(), events.end(), '[') +
                  std::count(events.begin(), events.end(), '{'),
              512)
        << c.name;
  }
}

TEST(ReadJsonEvents, AFailingSourceGivesItsOwnErrorAlone) {
  int calls = 0;
  // The first call gives the single byte '{', and every later call fails.
  JsonByteSource failing = [&](char* buffer, size_t) -> Result<size_t> {
    if (calls++ == 0) {
      buffer[0] = '{';
      return size_t{1};
    }
    return fail("the line went quiet");
  };
  Recorder sink;
  Result<void> read = read_json_events(failing, sink);
  ASSERT_FALSE(read);
  // No line or column is added to a source's own error.
  EXPECT_EQ(read.error(), "the line went quiet");
}

TEST(ReadJsonEvents, ErrorTextsShowBytesThatAreNotUtf8AsReplacementCharacters) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      // U+00A0 after the value: the excerpt ends inside the character.
      {"{} \xC2\xA0",
       "parse error at line 1, column 4: syntax error while parsing value - invalid literal; "
       "last read: '{} \uFFFD'; expected end of input"},
      // A body in Latin-1.
      {"{\"a\": \"caf\xE9\"}",
       "parse error at line 1, column 12: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte; last read: '\"caf\uFFFD\"'"},
      {"\xFF",
       "parse error at line 1, column 1: syntax error while parsing value - invalid literal; "
       "last read: '\uFFFD'"},
  };
  // Each invalid byte shows as U+FFFD in its place. In the first case, the excerpt ends at column
  // 4 after only the first byte of a two-byte character.
  for (const Case& c : cases) {
    Recorder from_text;
    Result<void> read = read_json_events(c.text, from_text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
    Recorder streamed;
    Result<void> read_streamed = read_json_events(trickle(c.text, 1), streamed);
    ASSERT_FALSE(read_streamed);
    EXPECT_EQ(read_streamed.error(), c.error);
  }
}

}  // namespace
}  // namespace vellomar::platform
