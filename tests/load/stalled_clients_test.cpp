// Clients that send part of a request and then nothing must each be dropped once the idle
// timeout passes, not before, and must not keep others from being answered meanwhile.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "connection.hpp"
#include "http2_frames.hpp"
#include "pages.hpp"
#include "process.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdle = 1000ms;
// Each stalled client has its own connection, and all of them are held open at once while the
// other client keeps asking for pages.
constexpr std::size_t kStalled = 1000;

struct Stall {
  const char* name;
  std::string bytes;
};

// Lets gtest describe a parameter by its name rather than by its raw request bytes.
std::ostream& operator<<(std::ostream& out, const Stall& s) {
  return out << s.name;
}

class StalledClients : public ::testing::TestWithParam<Stall> {};

TEST_P(StalledClients, AreClosedAfterTheIdleTimeoutWhileOthersAreAnswered) {
  // The server runs on threads of this process, so each connection takes two descriptors: 1000
  // stalled clients need about 2000. Declared before the server, so the old limit comes back only
  // after the server is gone.
  const DescriptorLimit limit(DescriptorLimit::hard());
  const auto server = appServer(kIdle);
  const auto reference = fetchReferences(server.port());

  std::atomic<bool> done{false};
  std::atomic<int> answered{0}, wrong{0};
  // Opens a new connection for each page while the stalled ones are held, so it shows that the
  // server still accepts clients as well as answers them.
  std::thread other([&] {
    for (int i = 0; i < 100000 && !done; ++i) {
      const std::string& target = pageTargets()[static_cast<std::size_t>(i) % pageTargets().size()];
      Connection c(server.port());
      const auto r = c.send(get(target, true)) ? c.readHttp1(5s) : std::nullopt;
      (r && r->status == 200 && r->body == reference.at(target) ? answered : wrong)++;
      std::this_thread::sleep_for(5ms);
    }
  });

  std::vector<Connection> stalled;
  std::vector<Clock::time_point> sentAt;
  stalled.reserve(kStalled);
  for (std::size_t i = 0; i < kStalled; ++i) {
    stalled.emplace_back(server.port());
    ASSERT_TRUE(stalled.back().send(GetParam().bytes));
    // Taken after the send, so the server's idle clock may already be running and the measured
    // time can come out slightly short.
    sentAt.push_back(Clock::now());
  }

  // Each one's end, seen through one poll over all of them.
  std::vector<double> closedAfter(kStalled, -1);
  std::vector<pollfd> fds;
  for (auto& c : stalled) fds.push_back({c.fd(), POLLIN, 0});
  std::size_t open = kStalled, withAnswer = 0;
  // Five seconds after the last client stalled, well beyond the three allowed below, so a late
  // close is still measured instead of just missing.
  const auto deadline = Clock::now() + kIdle + 4s;
  char chunk[4096];
  while (open > 0 && Clock::now() < deadline) {
    // The 50 ms limit brings the loop back to its deadline check even when no socket has news.
    if (::poll(fds.data(), fds.size(), 50) < 0) break;
    for (std::size_t i = 0; i < kStalled; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        // HTTP/2 sessions send their SETTINGS and a GOAWAY; HTTP/1 has nothing to say.
        if (std::string_view(chunk, static_cast<std::size_t>(n)).starts_with("HTTP/")) ++withAnswer;
        // Bytes are not an end: the connection stays in the set until a later read reports the
        // close.
        continue;
      }
      if (n < 0 && errno == EAGAIN) continue;
      // Reached on an orderly close (0) and on errors such as a reset; both count as dropped by
      // the server.
      closedAfter[i] = std::chrono::duration<double>(Clock::now() - sentAt[i]).count();
      // poll skips negative descriptors, so the entry can stay in place and index i still matches
      // sentAt and closedAfter.
      fds[i].fd = -1;
      --open;
    }
  }
  // Must be set before the join, or the other client would go on through its 100000 rounds.
  done = true;
  other.join();

  std::vector<double> times;
  for (double t : closedAfter) {
    if (t >= 0) times.push_back(t);
  }
  std::sort(times.begin(), times.end());
  std::cout << GetParam().name << ": " << kStalled << " stalled, " << times.size()
            << " closed by the server";
  if (!times.empty()) {
    std::cout << " after " << times.front() << " .. " << times.back() << " s (median "
              << times[times.size() / 2] << " s)";
  }
  std::cout << "; other clients: " << answered << " answered whole, " << wrong << " not\n";
  RecordProperty("closed", static_cast<int>(times.size()));
  RecordProperty("answered", answered.load());

  EXPECT_EQ(times.size(), kStalled);
  ASSERT_FALSE(times.empty());
  // With a timeout of 1 s the first close may come no earlier than 0.9 s; the tenth allows for the
  // clock being read after the send.
  EXPECT_GE(times.front(), 0.9 * std::chrono::duration<double>(kIdle).count());
  // The idle timeout, then for HTTP/2 at most the GOAWAY's linger, then scheduling slack.
  EXPECT_LE(times.back(), std::chrono::duration<double>(kIdle).count() * 2 + 1.0);
  EXPECT_EQ(withAnswer, 0u);
  EXPECT_GE(answered, 10);
  EXPECT_EQ(wrong, 0);
}

// Each case stops at a different point of parsing: inside a header name, after 3 of 100 body
// bytes, after 16 of the preface's 24 bytes, and 3 bytes into a HEADERS payload, since the cut at
// 12 keeps the 9-byte frame header.
INSTANTIATE_TEST_SUITE_P(
    Partial, StalledClients,
    ::testing::Values(Stall{"http1_half_header", "GET /?example=ex1 HTTP/1.1\r\nHost: a\r\nAcc"},
                      Stall{"http1_half_body",
                            "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 100\r\n\r\nabc"},
                      Stall{"http2_half_preface", "PRI * HTTP/2.0\r\n"},
                      Stall{"http2_half_frame", std::string(h2::kPreface) + h2::settings() +
                                                    h2::getRequest(1, "/").substr(0, 12)}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace load
