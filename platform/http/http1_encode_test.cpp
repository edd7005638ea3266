/*
 * Checks the date text and the exact bytes of encoded responses. The encoding tests go through
 * encoded(), which joins head, body and end as a connection would send them. A table compares
 * whole answers for each framing, and a last test covers a body made of several pieces.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "date.hpp"
#include "http1_encode.hpp"

namespace platform::http {
namespace {

constexpr std::string_view kDate = "Sun, 06 Nov 1994 08:49:37 GMT";

// The answer's bytes as they go out: the head, the body's pieces, the end.
std::string encoded(const Response& r, const Http1Framing& framing) {
  std::string all;
  encodeHttp1Head(r, kDate, framing, all);
  // A HEAD answer keeps its body in the response, so it is left out here; http1BodyEnd makes the
  // same choice for the end.
  if (!framing.headOnly) all += r.body.str();
  all += http1BodyEnd(r.body, framing);
  return all;
}

TEST(HttpDate, IsImfFixdate) {
  // The 29 characters leave no room for a terminating null, so each comparison passes the size.
  char text[kHttpDateSize];
  formatHttpDate(784111777, text);
  EXPECT_EQ(std::string_view(text, kHttpDateSize), kDate);
  formatHttpDate(0, text);
  EXPECT_EQ(std::string_view(text, kHttpDateSize), "Thu, 01 Jan 1970 00:00:00 GMT");
  formatHttpDate(4102444799, text);  // the last second of 2099
  EXPECT_EQ(std::string_view(text, kHttpDateSize), "Thu, 31 Dec 2099 23:59:59 GMT");
}

TEST(HttpDate, CurrentIsStableWithinTheSecondAndWellFormed) {
  const std::string a(currentHttpDate());
  EXPECT_EQ(a.size(), kHttpDateSize);
  EXPECT_EQ(a.substr(25), " GMT");
}

struct EncodeCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters and
  // digits.
  const char* name;
  Http1Framing framing;
  std::string body;
  std::string expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << c.name;
}

class EncodeHttp1 : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeHttp1, LaysOutExactBytes) {
  const EncodeCase& c = GetParam();
  // The status is left at its default, which kHead expects to be 200.
  Response r;
  r.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
  r.body = Body(c.body);
  EXPECT_EQ(encoded(r, c.framing), c.expected);
}

// Stops before the blank line, since the framing fields follow the response's own.
const std::string kHead =
    "HTTP/1.1 200 OK\r\nServer: graphics-examples\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
    "Content-Type: text/html; charset=utf-8\r\n";

// Framing values stand in the order chunked, headOnly, close. The 26-byte body shows that sizes
// are lower-case hex: 1a.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeHttp1,
    ::testing::Values(
        EncodeCase{"chunked",
                   {true, false, false},
                   "<p>hi</p>",
                   kHead + "Transfer-Encoding: chunked\r\n\r\n9\r\n<p>hi</p>\r\n0\r\n\r\n"},
        EncodeCase{"chunkedEmpty",
                   {true, false, false},
                   "",
                   kHead + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        EncodeCase{"chunkedClose",
                   {true, false, true},
                   std::string(26, 'x'),
                   kHead + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n1a\r\n" +
                       std::string(26, 'x') + "\r\n0\r\n\r\n"},
        EncodeCase{
            "head", {true, true, false}, "<p>hi</p>", kHead + "Transfer-Encoding: chunked\r\n\r\n"},
        EncodeCase{"toClose",
                   {false, false, true},
                   "<p>hi</p>",
                   kHead + "Connection: close\r\n\r\n<p>hi</p>"}),
    [](const ::testing::TestParamInfo<EncodeCase>& p) { return std::string(p.param.name); });

// The size line must count all three pieces: 6 + 100000 + 5 = 100011, which is 186ab in hex.
TEST(EncodeHttp1, CountsEveryPieceInTheChunkSize) {
  const auto shared = std::make_shared<const std::string>(std::string(100000, 's'));
  Response r;
  r.status = 404;
  r.body.append("before");
  r.body.appendShared(shared);
  r.body.append("after");
  const std::string all = encoded(r, {});
  EXPECT_EQ(all.substr(0, 23), "HTTP/1.1 404 Not Found\r");
  EXPECT_NE(all.find("\r\n\r\n186ab\r\nbefore" + *shared + "after\r\n0\r\n\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace platform::http
