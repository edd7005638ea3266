// Requests beyond the HTTP/1 limits (16 KiB of request line and fields, 100 fields) get a
// 400 and the connection closed; just inside them, a normal answer. Pipelined requests
// whose answers are never read wait in the socket instead of in the server's memory.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "connection.hpp"
#include "pages.hpp"
#include "process.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string fields(std::size_t count, std::size_t valueSize) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += "X-Field-" + std::to_string(i) + ": " + std::string(valueSize, 'v') + "\r\n";
  }
  return out;
}

struct Oversized {
  const char* name;
  std::string request;
  unsigned status;  // 400 for those beyond a limit, the others are answered
};

std::ostream& operator<<(std::ostream& out, const Oversized& o) {
  return out << o.name;
}

class Http1Limits : public ::testing::TestWithParam<Oversized> {};

TEST_P(Http1Limits, BeyondALimitIs400AndClose) {
  const auto server = appServer(5s);
  Connection c(server.port());
  const auto started = Clock::now();
  // The server may answer and close before taking it all; that is fine.
  c.send(GetParam().request, 3s);
  const auto r = c.readHttp1(5s);
  ASSERT_TRUE(r.has_value()) << "no answer";
  const bool closed = c.closedWithin(GetParam().status == 400 ? 3s : 1s);
  std::cout << GetParam().name << ": " << GetParam().request.size() << " bytes -> " << r->status
            << (closed ? ", closed" : ", kept open") << " after "
            << std::chrono::duration<double>(Clock::now() - started).count() << " s\n";
  EXPECT_EQ(r->status, GetParam().status);
  EXPECT_EQ(closed, GetParam().status == 400);
}

const std::string kHead = "GET / HTTP/1.1\r\nHost: a\r\n";

INSTANTIATE_TEST_SUITE_P(
    Requests, Http1Limits,
    ::testing::Values(
        Oversized{"request_line_20k",
                  "GET /?" + std::string(20000, 'q') + " HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        Oversized{"one_field_17k", kHead + "X-Big: " + std::string(17000, 'b') + "\r\n\r\n", 400},
        Oversized{"fields_over_16k", kHead + fields(90, 200) + "\r\n", 400},
        Oversized{"fields_101", kHead + fields(100, 4) + "\r\n", 400},
        Oversized{"endless_fields", kHead + fields(50000, 10), 400},
        Oversized{"fields_99_inside", kHead + fields(99, 4) + "\r\n", 200},
        Oversized{"request_line_15k_inside",
                  "GET /?" + std::string(15000, 'q') + " HTTP/1.1\r\nHost: a\r\n\r\n", 200}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Http1Pipelining, UnreadAnswersDoNotPileUpInTheServer) {
  constexpr int kConnections = 20;
  constexpr std::size_t kRequests = 400;
  const std::string target = "/?example=ex6";
  const auto server = appServer(10s);
  const auto reference = fetchReferences(server.port());
  const std::string& page = reference.at(target);
  const std::string request = get(target);
  std::string all;
  for (std::size_t i = 0; i < kRequests; ++i) all += request;

  const std::size_t rssBefore = residentBytes();
  std::vector<Connection> connections;
  std::vector<std::size_t> sent(kConnections, 0);
  for (int i = 0; i < kConnections; ++i) connections.emplace_back(server.port(), 64 * 1024);
  // Send as much as the sockets take for a while, reading nothing.
  const auto until = Clock::now() + 2s;
  while (Clock::now() < until) {
    bool progress = false;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      if (sent[i] == all.size()) continue;
      const long n = connections[i].sendNow(std::string_view(all).substr(sent[i]));
      ASSERT_GE(n, 0);
      sent[i] += static_cast<std::size_t>(n);
      progress = progress || n > 0;
    }
    if (!progress) std::this_thread::sleep_for(10ms);
  }
  const std::size_t rssStalled = residentBytes();
  std::size_t requestsSent = 0;
  for (std::size_t s : sent) requestsSent += s / request.size();

  // The first connection then reads every answer to the requests it sent whole.
  const std::size_t expected = sent[0] / request.size();
  std::size_t whole = 0;
  for (std::size_t i = 0; i < expected; ++i) {
    const auto r = connections[0].readHttp1(10s);
    if (!r) break;
    whole += r->status == 200 && r->body == page;
  }
  for (auto& c : connections) c.abort();
  const std::size_t rssAfter = residentBytes();

  std::cout << "pipelined: " << requestsSent << " whole requests on " << kConnections
            << " connections without reading (up to "
            << *std::max_element(sent.begin(), sent.end()) / request.size() << " on one); RSS "
            << rssBefore / 1024 << " KiB before, " << rssStalled / 1024 << " KiB stalled, "
            << rssAfter / 1024 << " KiB after; first connection then read " << whole << "/"
            << expected << " whole answers\n";
  RecordProperty("rss_growth_kib",
                 static_cast<int>((rssStalled - std::min(rssStalled, rssBefore)) / 1024));

  EXPECT_GT(requestsSent, static_cast<std::size_t>(kConnections));
  if (residentSetIsMeaningful()) {
    EXPECT_LT(rssStalled - std::min(rssStalled, rssBefore), std::size_t{64} << 20);
  }
  EXPECT_EQ(whole, expected);
}

// Pipelined requests of every kind in one stream, cut in two at every byte: each cut must
// give the same answers in order (a header begun in one read and ended in the next among
// them), the broken request at the end a 400, and then the close.
TEST(Http1Pipelining, MixedPipelineCutAnywhereIsAnsweredInOrder) {
  const auto server = appServer(5s);
  const auto reference = fetchReferences(server.port());
  struct Expected {
    std::string target;
    bool head;
  };
  const std::vector<Expected> expected = {{"/", false},
                                          {"/?example=ex1", true},
                                          {"/?example=ex4", false},
                                          {"/?example=ex3", false},
                                          {"/?example=ex5", false}};
  const std::string pipeline =
      "GET / HTTP/1.1\r\nHost: a\r\n\r\n"
      "HEAD /?example=ex1 HTTP/1.1\r\nHost: a\r\n\r\n"
      "POST /?example=ex4 HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello"
      "PUT /?example=ex3 HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\nabc\r\n0\r\n\r\n"
      "GET /?example=ex5 HTTP/1.1\r\nHost: a\r\n\r\n"
      "GET / HTTP/1.1\r\nHost a\r\n\r\n";
  int cutsRight = 0;
  std::vector<std::size_t> wrongCuts;
  for (std::size_t cut = 1; cut < pipeline.size(); ++cut) {
    Connection c(server.port());
    c.send(pipeline.substr(0, cut));
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    c.send(pipeline.substr(cut));
    bool right = true;
    for (const Expected& e : expected) {
      const auto r = c.readHttp1(5s, e.head);
      right = right && r && r->status == 200 && r->body == (e.head ? "" : reference.at(e.target));
    }
    const auto bad = c.readHttp1(5s);
    right = right && bad && bad->status == 400 && c.closedWithin(3s);
    cutsRight += right;
    if (!right) wrongCuts.push_back(cut);
  }
  std::cout << "pipeline of " << pipeline.size() << " bytes: " << cutsRight << " of "
            << pipeline.size() - 1 << " cuts answered right";
  for (std::size_t i = 0; i < std::min<std::size_t>(wrongCuts.size(), 10); ++i) {
    std::cout << (i ? ", " : "; wrong at ") << wrongCuts[i];
  }
  std::cout << "\n";
  EXPECT_TRUE(wrongCuts.empty());
}

}  // namespace
}  // namespace load
