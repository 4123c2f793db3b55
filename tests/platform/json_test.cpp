#include "platform/json.h"

#include <gtest/gtest.h>

#include "platform/json_events.h"

namespace vellomar::platform {
namespace {

TEST(ParseJson, KeepsEveryMemberInOrderDuplicatesIncluded) {
  Result<JsonValue> parsed = parse_json(R"( {"b": 1, "a": [true, null], "b": "x"} )");
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed->kind, JsonValue::Kind::Object);
  ASSERT_EQ(parsed->members.size(), 3u);
  EXPECT_EQ(parsed->members[0].first, "b");
  EXPECT_EQ(parsed->members[0].second.unsigned_integer, 1u);
  EXPECT_EQ(parsed->members[1].second.elements.size(), 2u);
  EXPECT_EQ(parsed->members[1].second.elements[1].kind, JsonValue::Kind::Null);
  EXPECT_EQ(parsed->members[2].second.text, "x");
}

TEST(ParseJson, RejectsWhatStrictJsonDoesNotAllow) {
  using namespace std::string_view_literals;
  const std::string_view cases[] = {
      "",                // nothing at all
      " \t\r\n",         // white space only
      "\xEF\xBB\xBF{}",  // byte-order mark
      "{} {}",           // a second value
      "{},",             // stray comma
      "{\"a\": 1,}",     // trailing comma
      "{} // note",      // comment
      "/* note */ {}",   // comment first
      "\f{}",            // form feed is no JSON white space
      "{}\0"sv,          // a NUL byte is no end of the text
      "[1] \0\0 [2]"sv,  // nor is it white space
  };
  for (std::string_view text : cases) {
    EXPECT_FALSE(parse_json(text)) << "accepted: " << text;
  }
}

TEST(ParseJson, ReadsNestingUpToTheLimitAndReleasesDeeperValues) {
  // The deepest document read keeps the members around its nesting; one level more is refused.
  auto nested = [](size_t depth) {
    return "{\"deep\": " + std::string(depth, '[') + std::string(depth, ']') + ", \"b\": 2}";
  };
  Result<JsonValue> parsed = parse_json(nested(kJsonMaxNesting - 1));
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed->members.size(), 2u);
  EXPECT_EQ(parsed->members[1].second.unsigned_integer, 2u);
  size_t levels = 0;
  for (const JsonValue* at = &parsed->members[0].second; !at->elements.empty();
       at = &at->elements.front())
    ++levels;
  EXPECT_EQ(levels, kJsonMaxNesting - 2);
  Result<JsonValue> refused = parse_json(nested(kJsonMaxNesting));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "nested deeper than 512 levels at line 1 column 521");

  // A value nested far deeper than the call stack could follow one frame per level, as a
  // program may build one: releasing it must not overflow the stack.
  JsonValue root = JsonValue::make_array();
  JsonValue* at = &root;
  for (int i = 0; i < 1000000; ++i) {
    at->elements.push_back(JsonValue::make_array());
    at = &at->elements.back();
  }
}

TEST(ToPrettyJson, UsesTwoSpacesKeepsUtf8AndEscapesControls) {
  JsonValue root = JsonValue::make_object();
  root.members.emplace_back("flag", JsonValue::make_bool(true));
  root.members.emplace_back("text", JsonValue::make_string("Zoë \"q\" \\ \n\x01"));
  EXPECT_EQ(to_pretty_json(root),
            "{\n  \"flag\": true,\n  \"text\": \"Zoë \\\"q\\\" \\\\ \\n\\u0001\"\n}");
}

}  // namespace
}  // namespace vellomar::platform
