#include "platform/command_line_quoting.h"

#include <gtest/gtest.h>

namespace vellomar::platform {
namespace {

// Expected texts follow the C runtime's splitting rules: 2n backslashes before a quotation
// mark give n backslashes and end or start quoting, 2n+1 give n and a literal quotation mark,
// and backslashes elsewhere are themselves.
TEST(QuoteArgument, GivesEachArgumentBackUnchangedUnderTheRuntimesSplittingRules) {
  struct Case {
    std::wstring argument;
    std::wstring quoted;
  };
  const Case cases[] = {
      {L"plain", L"plain"},
      {L"C:\\Games\\Burnout", L"C:\\Games\\Burnout"},  // no quotes: backslashes stay single
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {L"tab\there", L"\"tab\there\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"\"", L"\"\\\"\""},
      {L"ends with\\", L"\"ends with\\\\\""},  // doubled before the closing mark
      {L"C:\\Program Files\\", L"\"C:\\Program Files\\\\\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},  // a\"b -> "a\\\"b"
      {L"a\\\\b c", L"\"a\\\\b c\""},  // backslashes not before a mark stay
      {L"Gr\u00fc\u00dfe Fahrer", L"\"Gr\u00fc\u00dfe Fahrer\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quote_argument(c.argument), c.quoted);
  }
}

TEST(BuildCommandLine, QuotesTheProgramAndSeparatesArgumentsWithSpaces) {
  EXPECT_EQ(
      build_command_line(L"C:\\My Games\\Burnout_PC.exe",
                         {L"--save-slot", L"2", L"--player-name", L"Jo \"Ace\"", L""}),
      L"\"C:\\My Games\\Burnout_PC.exe\" --save-slot 2 --player-name \"Jo \\\"Ace\\\"\" \"\"");
  EXPECT_EQ(build_command_line(L"C:\\game.exe", {}), L"\"C:\\game.exe\"");
}

}  // namespace
}  // namespace vellomar::platform
