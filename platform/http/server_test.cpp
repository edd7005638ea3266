/*
 * Drives real servers over loopback connections and compares their answers byte for byte, the Date
 * value aside. The handler echoes method, target and decoded query, so a test can tell which
 * request an answer belongs to; special targets give large bodies, an exception or no response at
 * all. expectResponse cuts an answer at its Date field and compares both sides with strings built
 * from kStatusOk, kHtml and chunked. Several requests often share one connection, because a byte
 * too many or too few in one answer then spoils the next. The tests of timeouts start a server of
 * their own with a short limit.
 */
#include <sched.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "common/connection.hpp"
#include "common/running_server.hpp"
#include "platform/http/server.hpp"
#include "test_support.hpp"

namespace platform::http {
namespace {

using testcommon::Connection;
using testcommon::RunningServer;
using namespace std::chrono_literals;
using testing::chunked;
using testing::isImfFixdate;

const std::string kPage = "<p>hello</p>";

// Larger than what the loopback socket buffers hold, so its write waits on the reader.
const std::shared_ptr<const std::string>& hugeText() {
  // Built on the first call; later calls get the same 64 MiB text.
  static const auto text = std::make_shared<const std::string>(64 * 1024 * 1024, 'h');
  return text;
}

// A large shared text between owned pieces, as a page with a picture is: HTTP/1 sends the
// shared text with sendfile from a memory file and the pieces around it from memory.
const std::shared_ptr<const std::string>& bigText() {
  // The 17 bytes past 3 MiB make 3145745, which is no multiple of a page, so sending has to cope
  // with a partial page at the end.
  static const auto text =
      std::make_shared<const std::string>(testing::patternText(3 * 1024 * 1024 + 17));
  return text;
}

// Echoes what the handler saw, so a test can tell the request it answers.
void app(const Request& request, Responder& responder) {
  if (request.target == "/throw") throw std::runtime_error("drawing failed");
  // Returns without calling respond, the second way for a handler to fail.
  if (request.target == "/silent") return;
  Response r;
  r.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
  if (request.target == "/huge") {
    r.body.appendShared(hugeText());
  } else if (request.target == "/big") {
    r.body.append("<big>");
    r.body.appendShared(bigText());
    r.body.append("</big>");
  } else if (request.target == "/") {
    r.body = Body(kPage);
  } else {
    std::string text = std::string(request.method) + " " + std::string(request.target);
    // A key without a value is shown with "-", so "a=1&b" adds " [a=1] [b=-]" and differs from a
    // key with an empty value.
    for (const auto& q : request.query) text += " [" + q.key + "=" + q.value.value_or("-") + "]";
    r.body = Body(text);
  }
  responder.respond(std::move(r));
}

// The exact response, with the Date value replaced by a check of its form.
void expectResponse(const std::string& got, const std::string& beforeDate,
                    const std::string& afterDate) {
  // Starts with the line end of the field before, so that a longer field name ending in "Date"
  // does not match.
  const std::string field = "\r\nDate: ";
  const std::size_t at = got.find(field);
  ASSERT_NE(at, std::string::npos) << got;
  const std::size_t value = at + field.size();
  const std::size_t end = got.find("\r\n", value);
  ASSERT_NE(end, std::string::npos) << got;
  EXPECT_TRUE(isImfFixdate(std::string_view(got).substr(value, end - value))) << got;
  // The first cut keeps the line end before Date and the second skips the one after its value. So
  // beforeDate has to end in a line end, and afterDate starts directly with the next field.
  EXPECT_EQ(got.substr(0, at + 2), beforeDate) << got;
  EXPECT_EQ(got.substr(end + 2), afterDate) << got;
}

const std::string kStatusOk = "HTTP/1.1 200 OK\r\nServer: graphics-examples\r\n";
const std::string kHtml = "Content-Type: text/html; charset=utf-8\r\n";
// The fields of an answer of unstated length on HTTP/1.1, up to its first chunk.
const std::string kChunkedHtml = kHtml + "Transfer-Encoding: chunked\r\n\r\n";

class Http1 : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so no connection or server state passes
  // from one test to another.
  RunningServer server_{app};
};

TEST_F(Http1, KeepAliveAnswersChunkedAndStaysOpen) {
  Connection c(server_.port());
  for (int i = 0; i < 3; ++i) {
    // The next request leaves only after the previous answer was read in full, so rounds two and
    // three succeed only on a connection that stayed open.
    c.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(kPage));
  }
}

TEST_F(Http1, Http10BodyRunsToTheClose) {
  // HTTP/1.0 has no chunked coding, so with the length unstated only the close can mark the end of
  // the body. That is why the request for keep-alive gets the same answer as the one without it.
  for (const char* request :
       {"GET / HTTP/1.0\r\n\r\n", "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"}) {
    Connection c(server_.port());
    c.send(request);
    expectResponse(c.readToClose(), kStatusOk, kHtml + "Connection: close\r\n\r\n" + kPage);
  }
}

TEST_F(Http1, ConnectionCloseIsHonoured) {
  Connection c(server_.port());
  // Both requests travel in one send. Reading to the close would also collect an answer to the
  // second, so the exact comparison shows that it gets none.
  c.send(
      "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\nGET /never HTTP/1.1\r\nHost: "
      "x\r\n\r\n");
  expectResponse(
      c.readToClose(), kStatusOk,
      kHtml + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + chunked(kPage));
}

TEST_F(Http1, PipelinedRequestsAreAnsweredInOrder) {
  Connection c(server_.port());
  std::string all;
  // The number stands in the target and again in the decoded query, so an answer out of place
  // cannot match the text expected in its turn.
  for (int i = 0; i < 20; ++i)
    all += "GET /p?n=" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
  c.send(all);
  for (int i = 0; i < 20; ++i) {
    const std::string body = "GET /p?n=" + std::to_string(i) + " [n=" + std::to_string(i) + "]";
    expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(body));
  }
}

TEST_F(Http1, PipelinedBodiesHeadAndAMalformedLastAreAnsweredInOrder) {
  Connection c(server_.port());
  // Each body has to be taken off exactly: after the 4 bytes "body" the next request line starts
  // at once with "HEAD", and the chunked body ends with its empty last chunk. One byte off would
  // make a good request malformed.
  c.send(
      "GET /1 HTTP/1.1\r\nHost: x\r\n\r\nPOST /2 HTTP/1.1\r\nHost: x\r\nContent-Length: "
      "4\r\n\r\nbodyHEAD /3 "
      "HTTP/1.1\r\nHost: x\r\n\r\n"
      "PUT /4 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
      "GET /5 HTTP/1.1\r\nHost: x\r\n\r\nBAD\r\n\r\n");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("GET /1"));
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("POST /2"));
  // The answer to HEAD announces chunks but carries none, so the reader must be told to stop at
  // the blank line.
  expectResponse(c.readResponse(true), kStatusOk, kChunkedHtml);
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("PUT /4"));
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("GET /5"));
  // "BAD" has no target or version. The five good requests before it still get their answers, then
  // the error comes with a fixed length and the connection ends.
  expectResponse(c.readToClose(), "HTTP/1.1 400 Bad Request\r\nServer: graphics-examples\r\n",
                 "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\n"
                 "Connection: close\r\n\r\nBad Request");
}

TEST_F(Http1, APipelinedRequestSplitAcrossReadsIsCompletedLater) {
  Connection c(server_.port());
  // The cut falls inside the version, "HT" and "TP/1.1". The complete first request must be
  // answered while the rest is still outstanding.
  c.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HT");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("GET /a"));
  c.send("TP/1.1\r\nHost: x\r\nX: 1\r\n\r\n");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("GET /b"));
}

// Some clients end a body with an extra line end; it must not turn the next request into a 400.
TEST_F(Http1, EmptyLinesBeforeARequestLineArePassedOver) {
  Connection c(server_.port());
  // Covers a bare "\n" as well as "\r\n" before a request line. The line end after "ab" lies
  // beyond the 2 bytes of Content-Length, so it belongs to no body.
  c.send(
      "\r\n\nGET /a HTTP/1.1\r\nHost: x\r\n\r\nPOST /b HTTP/1.1\r\nHost: x\r\nContent-Length: "
      "2\r\n\r\nab\r\n"
      "GET /c HTTP/1.1\r\nHost: x\r\n\r\n");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("GET /a"));
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("POST /b"));
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("GET /c"));
  // The line ends on their own, read while nothing else is in the buffer.
  c.send("\r\n");
  // The pauses give the server time to read each line end by itself; without them the bytes could
  // arrive joined to the next request.
  std::this_thread::sleep_for(50ms);
  c.send("\r\n");
  std::this_thread::sleep_for(50ms);
  c.send("GET /d HTTP/1.1\r\nHost: x\r\n\r\n");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("GET /d"));
}

TEST(Http1Idle, EmptyLinesDoNotHoldTheConnectionPastTheHeaderDeadline) {
  RunningServer server(app, 300ms);
  Connection c(server.port());
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  // A line end goes out about every 100 ms, well inside the limit of 300 ms. If each one restarted
  // the deadline, all 20 rounds would pass in about 2 s without a close, beyond the 1500 ms
  // allowed below. MSG_NOSIGNAL matters because the server may have closed just before a send,
  // which would otherwise raise SIGPIPE.
  for (int i = 0; i < 20 && !closed; ++i) {
    ::send(c.fd(), "\r\n", 2, MSG_NOSIGNAL);
    closed = c.closedWithin(100ms);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(Http1, HeadSendsTheHeaderFieldsOnly) {
  Connection c(server_.port());
  c.send("HEAD / HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n");
  expectResponse(c.readResponse(true), kStatusOk, kChunkedHtml);
  // Any body bytes after the HEAD answer would show up before this response's status line.
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(kPage));
}

TEST_F(Http1, LargeSharedTextsArriveWholeAmongOtherAnswers) {
  const std::string big = "<big>" + *bigText() + "</big>";
  Connection c(server_.port());
  c.send(
      "GET /big HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\nHEAD /big "
      "HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
  // The three pieces of the body are expected in a single chunk of 5 + 3145745 + 6 = 3145756
  // bytes, although they are sent in different ways.
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(big));
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(kPage));
  expectResponse(c.readResponse(true), kStatusOk, kChunkedHtml);
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(big));

  // The same body without chunk framing, where its end is the end of the connection.
  Connection old(server_.port());
  old.send("GET /big HTTP/1.0\r\n\r\n");
  expectResponse(old.readToClose(), kStatusOk, kHtml + "Connection: close\r\n\r\n" + big);
}

// sendfile cannot be told MSG_NOSIGNAL: a reset peer must cost its connection, not raise
// SIGPIPE and end the process.
TEST_F(Http1, PeersResettingInsideALargeBodyEndOnlyTheirConnections) {
  for (int i = 0; i < 20; ++i) {
    Connection c(server_.port());
    c.send("GET /big HTTP/1.1\r\nHost: x\r\n\r\nGET /big HTTP/1.1\r\nHost: x\r\n\r\n");
    char some[4096];
    // Waiting for the first bytes makes sure that the server has begun to answer before the reset
    // comes.
    ASSERT_GT(::recv(c.fd(), some, sizeof some, 0), 0);
    // Lingering switched on with a time of 0 makes closing the socket send a reset instead of an
    // orderly end.
    const linger reset{1, 0};
    ::setsockopt(c.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  // The server shares this process, so an answer on a fresh connection shows that both outlived
  // the resets.
  Connection c(server_.port());
  c.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(kPage));
}

TEST_F(Http1, QueryReachesTheHandlerDecoded) {
  Connection c(server_.port());
  // The target is echoed as sent, while the query is decoded: "&" and ";" both separate, "+"
  // becomes a space and "%41" becomes "A". "%zz" is no valid escape and stays as it is.
  c.send("GET /q?a=1+2&b;c=%41%zz HTTP/1.1\r\nHost: x\r\n\r\n");
  expectResponse(c.readResponse(), kStatusOk,
                 kChunkedHtml + chunked("GET /q?a=1+2&b;c=%41%zz [a=1 2] [b=-] [c=A%zz]"));
}

TEST_F(Http1, LargeRequestBodiesAreDrainedAndTheConnectionGoesOn) {
  const std::string body = testing::patternText(5 * 1024 * 1024);
  std::string chunkedBody;
  // 5242880 bytes make 52 chunks of 100000, written as "186a0", and a last one of 42880, written
  // as "a780". Each size line also carries an extension that the server has to skip.
  for (std::size_t at = 0; at < body.size(); at += 100000) {
    const std::string part = body.substr(at, 100000);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", part.size());
    chunkedBody += std::string(size) + ";ext=1\r\n" + part + "\r\n";
  }
  // A trailer field follows the last chunk. It has to be consumed too, or it would be taken for
  // the start of GET /c.
  chunkedBody += "0\r\nTrailer: x\r\n\r\n";
  Connection c(server_.port());
  c.send("POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body);
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("POST /a"));
  c.send("PUT /b HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunkedBody);
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("PUT /b"));
  // The handler never looks at the bodies, so this request shows whether both were removed from
  // the stream to the last byte.
  c.send("GET /c HTTP/1.1\r\nHost: x\r\n\r\n");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("GET /c"));
}

TEST_F(Http1, AHundredHeaderFieldsAreFine) {
  std::string r = "GET / HTTP/1.1\r\nHost: x\r\n";
  // With Host these make exactly 100 fields.
  for (int i = 0; i < 99; ++i) r += "X-" + std::to_string(i) + ": 1\r\n";
  Connection c(server_.port());
  c.send(r + "\r\n");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(kPage));
}

TEST_F(Http1, AFailingHandlerGets500AndTheConnectionGoesOn) {
  Connection c(server_.port());
  // A handler that throws and one that returns without an answer look the same to the client. The
  // text of the exception, "drawing failed", does not appear in the answer.
  for (const char* target : {"/throw", "/silent"}) {
    c.send("GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    expectResponse(c.readResponse(),
                   "HTTP/1.1 500 Internal Server Error\r\nServer: graphics-examples\r\n",
                   "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 20\r\n\r\n"
                   "Something went wrong");
  }
  c.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(kPage));
}

TEST_F(Http1, UpgradeToH2cIsAnsweredAsHttp11) {
  Connection c(server_.port());
  // The client offers to change protocol, and the server may ignore that: the expected answer has
  // status 200, not 101, and no Upgrade field.
  c.send(
      "GET / HTTP/1.1\r\nHost: x\r\nConnection: Upgrade, HTTP2-Settings\r\nUpgrade: h2c\r\n"
      "HTTP2-Settings: AAMAAABkAARAAAAAAAIAAAAA\r\n\r\n");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked(kPage));
}

TEST(Http1Idle, AnIdleConnectionIsClosedAfterTheTimeout) {
  RunningServer server(app, 200ms);
  // Three states must each time out: nothing sent yet, one request answered, and a request cut off
  // in its first line.
  Connection untouched(server.port());
  Connection afterRequest(server.port());
  afterRequest.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_FALSE(afterRequest.readResponse().empty());
  Connection halfRequest(server.port());
  halfRequest.send("GET / HT");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(untouched.closedWithin(3s));
  EXPECT_TRUE(afterRequest.closedWithin(3s));
  EXPECT_TRUE(halfRequest.closedWithin(3s));
  // The connections were opened before the clock started, so part of their 200 ms may already be
  // spent; the lower bound of 150 ms leaves room for that.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

TEST_F(Http1, ExpectContinueIsAnsweredBeforeTheBody) {
  Connection c(server_.port());
  // The body is held back until the interim answer arrives, as a client that waits for permission
  // does. A server that waited for the 5 bytes first would leave both sides waiting.
  c.send("POST /e HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  // readResponse stops at the blank line: the interim answer has no body.
  EXPECT_EQ(c.readResponse(true), "HTTP/1.1 100 Continue\r\n\r\n");
  c.send("hello");
  expectResponse(c.readResponse(), kStatusOk, kChunkedHtml + chunked("POST /e"));
}

TEST(Http1Idle, AClientThatStopsReadingCostsOnlyItsConnection) {
  RunningServer server(app, 200ms);
  Connection stalled(server.port());
  // Nothing reads this connection for now, so the server's write fills the socket buffers and
  // stops making progress.
  stalled.send("GET /huge HTTP/1.1\r\nHost: x\r\n\r\n");
  // Well past the timeout, so a loaded machine still sees the write stall and time out.
  std::this_thread::sleep_for(1s);
  // Meanwhile others are served.
  Connection other(server.port());
  other.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  expectResponse(other.readResponse(), kStatusOk, kChunkedHtml + chunked(kPage));
  // The stalled write timed out: what the kernel buffered arrives, then the end.
  const std::string got = stalled.readToClose(10s);
  // readToClose also returns when its 10 s are over; this tells a real end of the connection from
  // that case.
  EXPECT_TRUE(stalled.closedWithin(0ms));
  // A complete answer would be longer than the 67108864 bytes of its text, so a shorter one was
  // cut off.
  EXPECT_LT(got.size(), hugeText()->size());
}

}  // namespace
}  // namespace platform::http
