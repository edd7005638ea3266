/*
 * Checks the server's HTTP/2 side end to end over loopback. The fixture's tests run curl or nghttp
 * against a handler that echoes method, target, version and query, so comparing text shows what
 * the handler received. The later tests write frames by hand on a Connection and judge the reply
 * by the types and flags takeFrames returns, which lets them play a peer that stops reading or
 * closes one side. curl() leaves the header fields in a file, so readFile(headers_) has to come
 * after it.
 */
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/connection.hpp"
#include "common/running_server.hpp"
#include "platform/http/server.hpp"
#include "test_support.hpp"

namespace platform::http {
namespace {

using testcommon::Connection;
using testcommon::RunningServer;
using namespace std::chrono_literals;
using testing::runCommand;

// A body over a megabyte made of shared texts with small owned parts between them, so DATA
// frames have to cut across pieces and the initial 64 KiB window runs out many times.
struct BigBody {
  std::vector<std::shared_ptr<const std::string>> parts;
  std::string all;
  BigBody() {
    const std::string text = testing::patternText(1100000);
    // 1,100,000 bytes in steps of 70,001 give 16 parts, the last of 49,985 bytes because substr
    // stops at the end of the text. The offset written after each part must equal the i * 70001
    // that body() computes, or the two texts differ.
    for (std::size_t at = 0; at < text.size(); at += 70001) {
      parts.push_back(std::make_shared<const std::string>(text.substr(at, 70001)));
      all += *parts.back() + "|" + std::to_string(at) + "|";
    }
  }
  Body body() const {
    Body b;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      b.appendShared(parts[i]);
      b.append("|");
      b.append(std::to_string(i * 70001));
      b.append("|");
    }
    return b;
  }
};

// Built on the first call and then shared. Initialization of a function-local static is
// thread-safe, which matters because the handler may run on several server threads at once.
const BigBody& bigBody() {
  static const BigBody big;
  return big;
}

void app(const Request& request, Responder& responder) {
  if (request.target == "/throw") throw std::runtime_error("drawing failed");
  Response r;
  r.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
  if (request.target == "/big") {
    r.body = bigBody().body();
  } else {
    std::string text = std::string(request.method) + " " + std::string(request.target) + " v" +
                       std::to_string(request.version);
    // A key without "=" prints "-" and "k=" prints nothing after the "=", so the two stay
    // distinct: "?a=1&b" gives " [a=1] [b=-]".
    for (const auto& q : request.query) text += " [" + q.key + "=" + q.value.value_or("-") + "]";
    r.body = Body(text);
  }
  responder.respond(std::move(r));
}

std::string url(const RunningServer& s, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(s.port()) + path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Http2 : public ::testing::Test {
 protected:
  RunningServer server_{app};
  // ctest runs each test in its own process, side by side: one file per process.
  std::string headers_ =
      ::testing::TempDir() + "http2_test_headers_" + std::to_string(::getpid()) + ".txt";
  ~Http2() override { std::remove(headers_.c_str()); }

  // curl speaking HTTP/2 without upgrade; the body on stdout, the header fields in headers_.
  std::string curl(const std::string& args, const std::string& path) {
    int status = -1;
    // The quotes keep a shell from acting on "&" or "?" in the path. A stalled transfer ends after
    // 20 seconds with a non-zero status, so it fails the check below instead of hanging.
    const std::string out = runCommand("curl -s --http2-prior-knowledge --max-time 20 -D " +
                                           headers_ + " " + args + " '" + url(server_, path) + "'",
                                       status);
    EXPECT_EQ(status, 0);
    return out;
  }
};

TEST_F(Http2, AnswersWithServerAndDate) {
  EXPECT_EQ(curl("", "/x?a=1&b"), "GET /x?a=1&b v20 [a=1] [b=-]");
  const std::string head = readFile(headers_);
  EXPECT_EQ(head.rfind("HTTP/2 200 \r\n", 0), 0u) << head;
  EXPECT_NE(head.find("server: graphics-examples\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("content-type: text/html; charset=utf-8\r\n"), std::string::npos) << head;
  const std::string field = "\r\ndate: ";
  const std::size_t at = head.find(field);
  ASSERT_NE(at, std::string::npos) << head;
  const std::size_t value = at + field.size();
  EXPECT_TRUE(testing::isImfFixdate(head.substr(value, head.find("\r\n", value) - value))) << head;
}

TEST_F(Http2, SendsABodyLargerThanTheWindowFromSharedPieces) {
  const std::string got = curl("", "/big");
  EXPECT_EQ(got.size(), bigBody().all.size());
  // EXPECT_EQ would print both megabyte strings on a mismatch.
  EXPECT_TRUE(got == bigBody().all) << "the body came out changed";
}

TEST_F(Http2, DiscardsARequestBodyLargerThanTheWindow) {
  const std::string upload =
      ::testing::TempDir() + "http2_test_upload_" + std::to_string(::getpid()) + ".bin";
  {
    // The enclosing block closes the stream, so the whole upload is flushed before curl opens the
    // file.
    std::ofstream out(upload, std::ios::binary);
    out << testing::patternText(3 * 1024 * 1024);
  }
  // 3 MiB is about 48 times HTTP/2's default window of 65,535 bytes. An upload that stalled for
  // want of window would run into curl's time limit and fail the status check.
  EXPECT_EQ(curl("--data-binary @" + upload, "/up"), "POST /up v20");
  std::remove(upload.c_str());
}

TEST_F(Http2, HeadHasNoBody) {
  int status = -1;
  const std::string out =
      runCommand("nghttp -v -H ':method: HEAD' '" + url(server_, "/x") + "'", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find(":status: 200"), std::string::npos) << out;
  EXPECT_EQ(out.find("recv DATA"), std::string::npos) << out;
  // The HEADERS frame itself ends the stream (flags END_STREAM | END_HEADERS).
  EXPECT_NE(out.find("recv HEADERS frame <length="), std::string::npos) << out;
  const std::size_t frame = out.find("recv HEADERS frame <");
  ASSERT_NE(frame, std::string::npos) << out;
  // Cut down to this frame's own description, so the flags of another frame in the log cannot
  // satisfy the check.
  const std::string fields = out.substr(frame, out.find('>', frame) - frame);
  EXPECT_NE(fields.find("flags=0x05"), std::string::npos) << out;
}

TEST_F(Http2, AFailingHandlerGets500) {
  EXPECT_EQ(curl("", "/throw"), "Something went wrong");
  EXPECT_EQ(readFile(headers_).rfind("HTTP/2 500 \r\n", 0), 0u);
}

TEST_F(Http2, ServesManyConcurrentStreamsOnOneConnection) {
  int status = -1;
  const std::string out = runCommand(
      "nghttp -v -n -m 150 '" + url(server_, "/c?q=1") + "' '" + url(server_, "/big") + "'",
      status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[SETTINGS_MAX_CONCURRENT_STREAMS(0x03):100]"), std::string::npos) << out;
  // "-m 150" asks each of the two paths 150 times: every stream must get its answer.
  std::size_t ends = 0;
  // Stepping one past the match start keeps find from returning the same answer again.
  for (std::size_t at = 0; (at = out.find(":status: 200", at)) != std::string::npos; ++at) ++ends;
  EXPECT_EQ(ends, 300u);
}

constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
// The explicit length is needed because the literal begins with a NUL, at which a plain conversion
// to string would stop.
const std::string kEmptySettings("\0\0\0\4\0\0\0\0\0", 9);

struct Frame {
  int type;
  int flags;
};

// Splits whole frames off the front of `bytes`.
std::vector<Frame> takeFrames(std::string& bytes) {
  std::vector<Frame> frames;
  std::size_t at = 0;
  while (at + 9 <= bytes.size()) {
    // The length is 24 bits, high byte first, and leaves out the 9-byte header: 0, 1, 2 means 258.
    // Without the casts a byte from 0x80 up would turn negative where char is signed.
    const std::size_t length = (static_cast<unsigned char>(bytes[at]) << 16) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                               static_cast<unsigned char>(bytes[at + 2]);
    // An incomplete frame stays in `bytes`, to be finished by the caller's next read.
    if (at + 9 + length > bytes.size()) break;
    frames.push_back({bytes[at + 3], bytes[at + 4]});
    at += 9 + length;
  }
  bytes.erase(0, at);
  return frames;
}

// A peer that sends PINGs and never reads: the server must stop reading rather than queue
// ever more PING ACKs, and answer every one of them once the peer reads again.
TEST(Http2BackPressure, StopsReadingFromAPeerThatDoesNotRead) {
  RunningServer server(app);
  Connection c(server.port());
  c.send(std::string(kPreface) + kEmptySettings);
  std::string pings;
  for (int i = 0; i < 1000; ++i) pings += std::string("\0\0\x08\x06\0\0\0\0\0", 9) + "12345678";
  constexpr std::size_t kMax = 512u << 20;
  std::size_t sent = 0;
  const auto start = std::chrono::steady_clock::now();
  auto progress = start;
  // Half a second without a byte accepted counts as the server having stopped reading; the other
  // two limits end the loop if it never does.
  while (sent < kMax && std::chrono::steady_clock::now() - progress < 500ms &&
         std::chrono::steady_clock::now() - start < 30s) {
    // Resumes inside the 17,000-byte pattern after a partial send, so the frames stay aligned:
    // with 17,010 bytes sent, the next one is at offset 10.
    const std::size_t at = sent % pings.size();
    const ssize_t n =
        ::send(c.fd(), pings.data() + at, pings.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      progress = std::chrono::steady_clock::now();
    } else {
      ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << "the server gave up the connection";
      pollfd p{c.fd(), POLLOUT, 0};
      ::poll(&p, 1, 50);
    }
  }
  ASSERT_LT(sent, kMax) << "the server kept reading";
  // A PING is 9 header and 8 payload bytes. The division drops a last one cut short, which gets no
  // ACK: 17,010 bytes hold 1,000 whole PINGs.
  const std::size_t expected = sent / 17;
  std::size_t acks = 0;
  std::string bytes;
  char chunk[65536];
  while (acks < expected) {
    pollfd p{c.fd(), POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 10000), 0) << acks << " of " << expected << " PINGs answered";
    const ssize_t n = ::recv(c.fd(), chunk, sizeof chunk, 0);
    ASSERT_GT(n, 0) << "closed after " << acks << " of " << expected << " PING ACKs";
    bytes.append(chunk, static_cast<std::size_t>(n));
    // Only PING frames (type 6) with the ACK flag count, so the server's SETTINGS do not.
    for (const Frame& f : takeFrames(bytes)) acks += f.type == 6 && f.flags == 1;
  }
  // The last chunk may carry the count past `expected`, so this also catches surplus ACKs.
  EXPECT_EQ(acks, expected);
}

TEST(Http2HalfClose, AnswersWhatWasAskedBeforeThePeerClosedItsSide) {
  RunningServer server(app);
  Connection c(server.port());
  // HEADERS on stream 1, END_STREAM | END_HEADERS: GET, http, "/" from HPACK's static table
  // and a literal :authority.
  const std::string get = std::string("\0\0\x0e\1\5\0\0\0\1", 9) + "\x82\x86\x84\x41\x09localhost";
  c.send(std::string(kPreface) + kEmptySettings + get);
  // The server now reads end of stream while the answer may still be owed. It must send that first
  // and then close by itself, or readToClose runs out of time.
  c.shutdownSend();
  std::string bytes = c.readToClose(5s);
  bool headers = false;
  bool lastData = false;
  for (const Frame& f : takeFrames(bytes)) {
    headers |= f.type == 1;
    lastData |= f.type == 0 && (f.flags & 1);
  }
  EXPECT_TRUE(headers);
  EXPECT_TRUE(lastData);
}

TEST(Http2Idle, SendsGoawayThenCloses) {
  RunningServer server(app, 200ms);
  Connection c(server.port());
  c.send(std::string(kPreface) + kEmptySettings);
  const auto start = std::chrono::steady_clock::now();
  const std::string got = c.readToClose(5s);
  // The clock starts after the send, when the server's 200 ms may already be running, hence the
  // lower bound.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  // The server's SETTINGS first, GOAWAY (type 7) last, and nothing left over.
  std::string bytes = got;
  const std::vector<Frame> frames = takeFrames(bytes);
  EXPECT_TRUE(bytes.empty());
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().type, 4);
  EXPECT_EQ(frames.back().type, 7);
}

}  // namespace
}  // namespace platform::http
