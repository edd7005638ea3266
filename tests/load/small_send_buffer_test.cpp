// Many slow readers at once against a server whose sockets have small send buffers, as over
// a slow link: every large answer fills the socket again and again, and the server must go
// on where it stopped each time. Every body is compared byte for byte with the page the
// handler makes, over HTTP/1.1 (one request at a time and 16 pipelined), HTTP/1.0 and HTTP/2.
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "connection.hpp"
#include "http2_frames.hpp"
#include "platform/http/query.hpp"
#include "server/app.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSendBuffer = 16 * 1024;
constexpr int kReceiveBuffer = 8 * 1024;
constexpr std::size_t kReadPiece = 4096;
constexpr int kReadsBetweenPauses = 8;
constexpr auto kIdle = 5s;
constexpr auto kBudget = 60s;  // for all clients together: a stall fails instead of hanging

const std::string kEx6 = "/?example=ex6";
const std::vector<std::string> kLargePages = {kEx6, "/?example=ex5", "/?example=ex4", kEx6};

// The body the handler makes for `target`, without the server in between.
std::string pageFor(const std::string& target) {
  struct Keep : platform::http::Responder {
    void respond(platform::http::Response r) override { body = r.body.str(); }
    std::string body;
  } keep;
  platform::http::Request request;
  request.method = "GET";
  request.target = target;
  request.query = platform::http::splitQuery(target);
  Server::app(request, keep);
  return keep.body;
}

class Checks {
 public:
  Checks() {
    for (const std::string& t : kLargePages) pages_.emplace(t, pageFor(t));
  }
  const std::string& page(const std::string& target) const { return pages_.at(target); }

  void check(const char* client, const std::string& target,
             const std::optional<std::string>& body) {
    ++checked_;
    const std::string& page = pages_.at(target);
    if (body == page) return;
    ++wrong_;
    std::string note = std::string(client) + " " + target + ": ";
    if (!body) {
      note += "no whole answer";
    } else {
      std::size_t at = 0;
      while (at < body->size() && at < page.size() && (*body)[at] == page[at]) ++at;
      note += std::to_string(body->size()) + " of " + std::to_string(page.size()) +
              " bytes, first difference at " + std::to_string(at);
    }
    const std::lock_guard lock(mutex_);
    if (notes_.size() < 10) notes_.push_back(std::move(note));
  }

  int checked() const { return checked_; }
  int wrong() const { return wrong_; }
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  std::map<std::string, std::string> pages_;
  std::atomic<int> checked_{0};
  std::atomic<int> wrong_{0};
  std::mutex mutex_;
  std::vector<std::string> notes_;
};

// Reads until the connection's buffer holds `size` bytes or the connection ends, in small
// pieces with a short pause every few, so that the server's socket is full most of the time.
// The bytes stay in the buffer for the response reader, which reads the rest at full speed.
void readSlowly(Connection& c, std::size_t size, Clock::time_point deadline) {
  char piece[kReadPiece];
  int reads = 0;
  while (c.buffer().size() < size && Clock::now() < deadline) {
    pollfd p{c.fd(), POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(c.fd(), piece, sizeof piece, MSG_DONTWAIT);
    if (n <= 0) return;  // the end, for the response reader to see
    c.buffer().append(piece, static_cast<std::size_t>(n));
    if (++reads % kReadsBetweenPauses == 0) std::this_thread::sleep_for(1ms);
  }
}

milliseconds left(Clock::time_point deadline) {
  return std::max(1ms, std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

std::optional<std::string> readAnswer(Connection& c, const std::string& page,
                                      Clock::time_point deadline) {
  readSlowly(c, page.size(), deadline);  // no more than this answer has
  const auto r = c.readHttp1(left(deadline));
  if (!r || r->status != 200) return std::nullopt;
  return r->body;
}

void oneAtATime(std::uint16_t port, Checks& checks, Clock::time_point deadline) {
  Connection c(port, kReceiveBuffer);
  for (const std::string& target : kLargePages) {
    const bool sent = c.send(get(target));
    checks.check("http1.1", target,
                 sent ? readAnswer(c, checks.page(target), deadline) : std::nullopt);
  }
}

void pipelined(std::uint16_t port, Checks& checks, Clock::time_point deadline) {
  Connection c(port, kReceiveBuffer);
  std::string requests;
  for (int i = 0; i < 16; ++i) requests += get(kEx6);
  const bool sent = c.send(requests);
  for (int i = 0; i < 16; ++i) {
    checks.check("pipelined", kEx6,
                 sent ? readAnswer(c, checks.page(kEx6), deadline) : std::nullopt);
  }
}

void http10(std::uint16_t port, Checks& checks, Clock::time_point deadline) {
  Connection c(port, kReceiveBuffer);
  const bool sent = c.send("GET " + kEx6 + " HTTP/1.0\r\n\r\n");
  checks.check("http1.0", kEx6, sent ? readAnswer(c, checks.page(kEx6), deadline) : std::nullopt);
}

void http2(std::uint16_t port, Checks& checks, Clock::time_point deadline) {
  h2::Client client(port, kReceiveBuffer);
  std::string requests = h2::openWide();
  for (std::size_t i = 0; i < kLargePages.size(); ++i) {
    requests += h2::getRequest(static_cast<std::uint32_t>(2 * i + 1), kLargePages[i]);
  }
  const bool sent = client.send(requests);
  // The streams' frames interleave: their bodies together, and no more, are read slowly.
  std::size_t bodies = 0;
  for (const std::string& target : kLargePages) bodies += checks.page(target).size();
  if (sent) readSlowly(client.connection(), bodies, deadline);
  for (std::size_t i = 0; i < kLargePages.size(); ++i) {
    const auto id = static_cast<std::uint32_t>(2 * i + 1);
    checks.check("http2", kLargePages[i],
                 sent ? client.awaitBody(id, left(deadline)) : std::nullopt);
  }
}

struct Clients {
  const char* name;
  int count;
  void (*run)(std::uint16_t, Checks&, Clock::time_point);
};

constexpr Clients kClients[] = {
    {"http1.1", 8, oneAtATime},
    {"pipelined", 4, pipelined},
    {"http1.0", 8, http10},
    {"http2", 4, http2},
};

TEST(SmallSendBuffer, ManySlowReadersOfLargePagesGetEveryByte) {
  const auto server = appServer(kIdle, 4, kSendBuffer);
  Checks checks;
  const auto started = Clock::now();
  const auto deadline = started + kBudget;
  std::vector<std::thread> threads;
  for (const Clients& kind : kClients) {
    for (int i = 0; i < kind.count; ++i) {
      threads.emplace_back(kind.run, server.port(), std::ref(checks), deadline);
    }
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::cout << "bodies checked: " << checks.checked() << ", wrong: " << checks.wrong() << ", in "
            << seconds << " s\n";
  for (const std::string& note : checks.notes()) std::cout << "  " << note << "\n";
  EXPECT_EQ(checks.wrong(), 0);
  EXPECT_EQ(checks.checked(), 8 * 4 + 4 * 16 + 8 + 4 * 4);
}

// The write's deadline counts from the last byte moved: a reader that pauses for less than
// the idle timeout between reads gets the whole page, however long it takes in all.
TEST(SmallSendBuffer, AReaderThatKeepsReadingIsNeverCutOff) {
  constexpr auto kShortIdle = 300ms;
  const auto server = appServer(kShortIdle, 1, kSendBuffer);
  const std::string page = pageFor(kEx6);
  Connection c(server.port(), kReceiveBuffer);
  const auto started = Clock::now();
  ASSERT_TRUE(c.send(get(kEx6)));
  char piece[16 * 1024];
  while (c.buffer().size() < page.size() && Clock::now() - started < 10s) {
    std::this_thread::sleep_for(20ms);
    pollfd p{c.fd(), POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) break;
    const ssize_t n = ::recv(c.fd(), piece, sizeof piece, 0);
    if (n <= 0) break;
    c.buffer().append(piece, static_cast<std::size_t>(n));
  }
  const auto r = c.readHttp1(5s);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::cout << "slow reader: " << (r ? r->body.size() : 0) << " of " << page.size()
            << " body bytes in " << seconds << " s\n";
  ASSERT_TRUE(r.has_value()) << "cut off after " << seconds << " s";
  EXPECT_TRUE(r->body == page) << "the body differs from the page";
  EXPECT_GT(seconds, 3 * std::chrono::duration<double>(kShortIdle).count());
}

// A reader that stops: once nothing has moved for the idle timeout the server gives up, and
// the client finds a part of the answer and the end.
TEST(SmallSendBuffer, AWriteThatMovesNothingForTheIdleTimeoutEndsTheConnection) {
  constexpr auto kShortIdle = 300ms;
  const auto server = appServer(kShortIdle, 1, kSendBuffer);
  const std::string page = pageFor(kEx6);
  Connection c(server.port(), kReceiveBuffer);
  ASSERT_TRUE(c.send(get(kEx6)));
  std::this_thread::sleep_for(4 * kShortIdle);
  EXPECT_TRUE(c.closedWithin(5s));
  std::cout << "stopped reader: " << c.buffer().size() << " bytes, then the end\n";
  EXPECT_LT(c.buffer().size(), page.size());
}

}  // namespace
}  // namespace load
