/*
 * Checks query splitting with a table of targets and expected pairs, run through splitQuery, and
 * with a separate test that hands splitQueryInto a vector already in use. The table tells a key
 * with no value from a key with an empty one, and covers where splitting stops and which percent
 * signs are left alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/http/query.hpp"

namespace platform::http {
namespace {

struct QueryCase {
  const char* name;
  const char* target;
  std::vector<QueryPair> expected;
};

// Expected value for a segment without an equals sign; an empty string would mean the sign was
// there with nothing after it.
const std::optional<std::string> kNone;

// Test names and failure messages show the case by its name.
void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(SplitQuery, SplitsAndDecodes) {
  const QueryCase& c = GetParam();
  const std::vector<QueryPair> got = splitQuery(c.target);
  // ASSERT ends the test on a size mismatch, so the loop below cannot index past the end of
  // c.expected.
  ASSERT_EQ(got.size(), c.expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].key, c.expected[i].key) << "pair " << i;
    EXPECT_EQ(got[i].value, c.expected[i].value) << "pair " << i;
  }
}

// The last argument makes each case's name part of the test name, so names must be unique and hold
// only letters, digits or underscores. In DecodedOnce, %2B becomes a plus and %25 a percent sign,
// and the 41 after it is copied as is, giving +%41.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitQuery,
    ::testing::Values(
        QueryCase{"PathOnly", "/", {}}, QueryCase{"LongerPathOnly", "/path/x", {}},
        // "?" with nothing after it is one empty segment.
        QueryCase{"EmptyQuery", "/?", {{"", kNone}}}, QueryCase{"OnePair", "/?a=1", {{"a", "1"}}},
        QueryCase{"AmpersandAndSemicolon", "/?a=1&b=2;c=3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        QueryCase{"KeysWithoutValues", "/?a&&b", {{"a", kNone}, {"", kNone}, {"b", kNone}}},
        QueryCase{"EmptyValueAndNoValue", "/?a=&b", {{"a", ""}, {"b", kNone}}},
        QueryCase{"EmptyKey", "/?=v", {{"", "v"}}},
        QueryCase{"TrailingSeparator", "/?a&", {{"a", kNone}, {"", kNone}}},
        // Only the first "=" splits; only the first "?" starts the query.
        QueryCase{"OnlyTheFirstEqualsSplits", "/?a=b=c", {{"a", "b=c"}}},
        QueryCase{"OnlyTheFirstQuestionMarkStarts", "/?q=a?b", {{"q", "a?b"}}},
        QueryCase{"PlusIsABlank", "/?a+b=c+d", {{"a b", "c d"}}},
        QueryCase{"PercentEncodedSeparators", "/?k%3D=%26v%3b", {{"k=", "&v;"}}},
        QueryCase{"HexDigitsOfEitherCase", "/?x=%41%4a%6b", {{"x", "AJk"}}},
        QueryCase{"NulAndHighByte", "/?x=%00%ff", {{"x", std::string("\0\xff", 2)}}},
        // A "%" not followed by two hex digits stays as it is.
        QueryCase{"IncompleteEscapesStay",
                  "/?x=%&y=%4&z=%zz1&w=%4g",
                  {{"x", "%"}, {"y", "%4"}, {"z", "%zz1"}, {"w", "%4g"}}},
        QueryCase{"PercentAtTheEnd", "/?x=100%", {{"x", "100%"}}},
        QueryCase{"OneDigitAtTheEnd", "/?x=%2", {{"x", "%2"}}},
        // A decoded "+" is a byte, not a blank; decoding happens once.
        QueryCase{"DecodedOnce", "/?x=%2B%2541", {{"x", "+%41"}}},
        QueryCase{"Utf8Bytes", "/?s=%E2%82%AC", {{"s", "\xE2\x82\xAC"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SplitQueryInto, ReplacesWhatWasThere) {
  std::vector<QueryPair> out{{"old", "1"}, {"older", kNone}};
  splitQueryInto("/?n=2", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (QueryPair{"n", "2"}));
  // A target without a question mark must still clear the pair left by the call above.
  splitQueryInto("/", out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace platform::http
