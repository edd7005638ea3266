/*
 * Checks UTF-8 decoding with a table of valid and broken inputs, and checks that broken input does
 * not turn into plain ASCII.
 */
#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using platform::text::decodeUtf8;

// U+FFFD in UTF-8, the replacement for an invalid sequence.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(DecodeUtf8, KeepsValidTextAndReplacesInvalidBytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows: "\xFF1"
  // would be a single escape.
  const Case cases[] = {
      {"", ""},
      {"ex1", "ex1"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                   // two-byte sequences
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                     // four bytes
      {"ex\xFF" "1", "ex" + kFffd + "1"},                           // a byte never valid
      {"\xC3", kFffd},                                              // truncated at the end
      {"\xC3" "a", kFffd + "a"},                                    // truncated in the middle
      {"\xC0\xAF", kFffd},                                          // overlong
      {"\xED\xA0\x80", kFffd},                                      // a surrogate
      {"a\0b"s, "a\0b"s},                                           // NUL is valid UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeUtf8(c.in), c.out) << testing::PrintToString(c.in);
  }
}

TEST(DecodeUtf8, InvalidBytesNeverEqualTheAsciiTheyResemble) {
  EXPECT_NE(decodeUtf8("ex\x81"), "ex1");
  // 0xE5 without its top bit is 0x65, the letter "e", so masking to seven bits would wrongly give
  // "ex1".
  EXPECT_NE(decodeUtf8("\xE5x1"), "ex1");
}

}  // namespace
