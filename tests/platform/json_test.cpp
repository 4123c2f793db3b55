#include "platform/json.h"

#include <gtest/gtest.h>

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
  const char* cases[] = {
      "",                // nothing at all
      " \t\r\n",         // white space only
      "\xEF\xBB\xBF{}",  // byte-order mark
      "{} {}",           // a second value
      "{},",             // stray comma
      "{\"a\": 1,}",     // trailing comma
      "{} // note",      // comment
      "/* note */ {}",   // comment first
      "\f{}",            // form feed is no JSON white space
  };
  for (const char* text : cases) {
    EXPECT_FALSE(parse_json(text)) << "accepted: " << text;
  }
}

TEST(ParseJson, RefusesNestingDeeperThanAnyOfOurFilesNeeds) {
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  Result<JsonValue> deepest = parse_json(nested(128));
  ASSERT_TRUE(deepest) << deepest.error();
  EXPECT_EQ(deepest->elements.size(), 1u);

  Result<JsonValue> too_deep = parse_json(nested(129));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), "nesting deeper than 128 levels at line 1 column 129");
  // A file nested a million levels deep is refused, not followed down until the stack ends.
  EXPECT_FALSE(parse_json(nested(1'000'000)));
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
