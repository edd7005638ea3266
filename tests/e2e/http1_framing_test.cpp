// HTTP/1 on the wire, for what curl hides: where a body ends, what follows a HEAD answer,
// pipelined requests, and the answer to bytes that are no request at all.

#include <gtest/gtest.h>

#include <string>

#include "raw_connection.hpp"
#include "served.hpp"

namespace e2e {
namespace {

class Http1Framing : public Served {};

TEST_F(Http1Framing, Http10BodyEndsWithTheConnection) {
  RawConnection c;
  c.send("GET /?example=ex4 HTTP/1.0\r\n\r\n");
  const RawResponse r = c.readResponse();
  EXPECT_EQ(r.head.status(), 200) << r.head.statusLine;
  EXPECT_TRUE(r.closeDelimited);
  EXPECT_EQ(r.head.count("Content-Length"), 0u);
  EXPECT_TRUE(sameBytes(r.body, expectedPictures().of("ex4")));
}

TEST_F(Http1Framing, Http11KeepsTheConnectionAcrossGetHeadGet) {
  RawConnection c;
  c.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const RawResponse first = c.readResponse();
  EXPECT_EQ(first.head.status(), 200);
  EXPECT_TRUE(first.chunked);
  EXPECT_EQ(first.body, promptPage());

  // A body after this head would be read below as the next status line.
  c.send("HEAD /?example=ex2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const RawResponse head = c.readResponse(/*toHead=*/true);
  EXPECT_EQ(head.head.status(), 200);
  EXPECT_EQ(head.head.count("Content-Length"), 0u);

  c.send("GET /?example=ex5 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const RawResponse last = c.readResponse();
  EXPECT_EQ(last.head.status(), 200) << last.head.statusLine;
  EXPECT_TRUE(sameBytes(last.body, expectedPictures().of("ex5")));
  EXPECT_TRUE(c.closesWithNothingMore()) << "the server kept a connection the client closed";
}

TEST_F(Http1Framing, PipelinedRequestsAreAnsweredInOrder) {
  RawConnection c;
  c.send(
      "GET /?example=ex6 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
      "HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
      "POST /?example=ex1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello"
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\nabc\r\n0\r\n\r\n");
  EXPECT_TRUE(sameBytes(c.readResponse().body, expectedPictures().of("ex6")));
  EXPECT_EQ(c.readResponse(/*toHead=*/true).head.status(), 200);
  EXPECT_TRUE(sameBytes(c.readResponse().body, expectedPictures().of("ex1")));
  EXPECT_EQ(c.readResponse().body, promptPage());
}

// curl asks so before any body over a megabyte and waits for the interim answer.
TEST_F(Http1Framing, ExpectContinueGetsTheInterimAnswerBeforeTheBodyIsSent) {
  RawConnection c;
  c.send(
      "POST /?example=ex4 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n"
      "Expect: 100-continue\r\n\r\n");
  EXPECT_EQ(c.readResponse().head.status(), 100);
  c.send("hello");
  const RawResponse r = c.readResponse();
  EXPECT_EQ(r.head.status(), 200);
  EXPECT_TRUE(sameBytes(r.body, expectedPictures().of("ex4")));
}

struct Malformed {
  const char* name;
  const char* request;
};

void PrintTo(const Malformed& m, std::ostream* os) {
  *os << m.name;
}

const Malformed kMalformed[] = {
    {"NotHttp", "GARBAGE\r\n\r\n"},
    {"UnknownVersion", "GET / HTTP/x.y\r\n\r\n"},
    {"FieldWithoutColon", "GET / HTTP/1.1\r\nHost: a\r\nno colon here\r\n\r\n"},
    {"ContentLengthNotANumber", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: abc\r\n\r\n"},
    {"ChunkSizeNotHex", "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
    {"SpaceInTarget", "GET /a b HTTP/1.1\r\nHost: a\r\n\r\n"},
};

class MalformedRequest : public ServedWith<Malformed> {};

TEST_P(MalformedRequest, GetsBadRequestAndTheConnectionEnds) {
  RawConnection c;
  c.send(GetParam().request);
  const RawResponse r = c.readResponse();
  EXPECT_EQ(r.head.status(), 400) << r.head.statusLine;
  EXPECT_EQ(r.head.field("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r.body, "Bad Request");
  EXPECT_EQ(r.head.count("Server"), 1u);
  EXPECT_EQ(r.head.count("Date"), 1u);
  // What follows a broken request cannot be trusted to start a new one.
  EXPECT_TRUE(c.closesWithNothingMore());
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedRequest, ::testing::ValuesIn(kMalformed),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
