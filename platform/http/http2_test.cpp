#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/http/server.hpp"
#include "test_client.hpp"

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::runCommand;
using testing::RunningServer;

// A body over a megabyte made of shared texts with small owned parts between them, so DATA
// frames have to cut across pieces and the initial 64 KiB window runs out many times.
struct BigBody {
  std::vector<std::shared_ptr<const std::string>> parts;
  std::string all;
  BigBody() {
    const std::string text = testing::patternText(1100000);
    for (std::size_t at = 0; at < text.size(); at += 70001) {
      parts.push_back(std::make_shared<const std::string>(text.substr(at, 70001)));
      all += *parts.back() + "|" + std::to_string(at) + "|";
    }
  }
  Body body() const {
    Body b;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      b.appendShared(parts[i]);
      b.append("|" + std::to_string(i * 70001) + "|");
    }
    return b;
  }
};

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
  EXPECT_TRUE(std::regex_search(
      head, std::regex("date: [A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d "
                       "GMT\r\n")))
      << head;
}

TEST_F(Http2, SendsABodyLargerThanTheWindowFromSharedPieces) {
  const std::string got = curl("", "/big");
  EXPECT_EQ(got.size(), bigBody().all.size());
  EXPECT_TRUE(got == bigBody().all) << "the body came out changed";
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
  EXPECT_TRUE(std::regex_search(out, std::regex("recv HEADERS frame <[^>]*flags=0x05"))) << out;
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
  for (std::size_t at = 0; (at = out.find(":status: 200", at)) != std::string::npos; ++at) ++ends;
  EXPECT_EQ(ends, 300u);
}

TEST(Http2Idle, SendsGoawayThenCloses) {
  RunningServer server(app, 200ms);
  Client c(server.port());
  c.send(std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") + std::string("\0\0\0\4\0\0\0\0\0", 9));
  const auto start = std::chrono::steady_clock::now();
  const std::string got = c.readToClose(5s);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  // Walk the frames: the server's SETTINGS, our SETTINGS' ACK, then GOAWAY (type 7).
  std::vector<int> types;
  for (std::size_t at = 0; at + 9 <= got.size();) {
    const std::size_t length = (static_cast<unsigned char>(got[at]) << 16) |
                               (static_cast<unsigned char>(got[at + 1]) << 8) |
                               static_cast<unsigned char>(got[at + 2]);
    types.push_back(got[at + 3]);
    at += 9 + length;
  }
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.front(), 4);
  EXPECT_EQ(types.back(), 7);
}

}  // namespace
}  // namespace platform::http
