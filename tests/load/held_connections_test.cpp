// Ten thousand idle keep-alive connections held open, half HTTP/1.1 and half HTTP/2, must
// cost the server little more than their descriptors and buffers: others keep getting whole answers
// meanwhile, and every held one still answers afterwards.
//
// The held clients live in a child process: both ends of 10 000 loopback connections in
// one process would need more descriptors than the hard limit allows.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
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

constexpr std::size_t kHeld = 10000;
constexpr std::size_t kBatch = 500;

// What the child reports through its pipe: one byte per stage, then its figures.
struct ChildReport {
  std::uint32_t opened = 0;
  std::uint32_t answeredFirst = 0;
  std::uint32_t answeredAgain = 0;
};

bool readFull(int fd, void* data, std::size_t size, int timeoutMs) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
    const ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One held client: every other one speaks HTTP/2, the rest HTTP/1.1 keep-alive.
class HeldClient {
 public:
  HeldClient(std::uint16_t port, bool http2) {
    if (http2) {
      http2_.emplace(port);
      http2_->send(h2::openWide());
    } else {
      http1_.emplace(port);
    }
  }
  void ask() {
    if (http2_) {
      http2_->send(h2::getRequest(nextStream_, "/"));
    } else {
      http1_->send(get("/"));
    }
  }
  std::optional<std::string> answer() {
    if (http2_) {
      const std::uint32_t id = nextStream_;
      nextStream_ += 2;
      return http2_->awaitBody(id, 10s);
    }
    const auto r = http1_->readHttp1(10s);
    if (!r || r->status != 200) return std::nullopt;
    return r->body;
  }

 private:
  std::optional<Connection> http1_;
  std::optional<h2::Client> http2_;
  std::uint32_t nextStream_ = 1;
};

// The child: opens the connections in batches, each asking for the prompt page once and
// staying open; reports; waits for the word; asks again on every one. Every answer must
// equal the first.
[[noreturn]] void holdConnections(int commands, int reports) {
  std::uint16_t port = 0;
  if (!readFull(commands, &port, sizeof port, 10000)) ::_exit(2);
  ChildReport report;
  std::vector<HeldClient> held;
  held.reserve(kHeld);
  std::optional<std::string> first;
  const auto same = [&](const std::optional<std::string>& body) {
    if (!first) first = body;
    return body && body == first;
  };
  try {
    while (held.size() < kHeld) {
      const std::size_t begin = held.size();
      for (std::size_t i = 0; i < kBatch && held.size() < kHeld; ++i) {
        held.emplace_back(port, held.size() % 2 == 1);
        ++report.opened;
        held.back().ask();
      }
      for (std::size_t i = begin; i < held.size(); ++i)
        report.answeredFirst += same(held[i].answer());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "child: %s after %u connections\n", e.what(), report.opened);
  }
  (void)!::write(reports, &report, sizeof report);
  char go = 0;
  if (!readFull(commands, &go, 1, 120000)) ::_exit(3);
  for (auto& c : held) c.ask();
  for (auto& c : held) report.answeredAgain += same(c.answer());
  (void)!::write(reports, &report, sizeof report);
  ::_exit(0);
}

TEST(HeldConnections, TenThousandIdleKeepAliveConnectionsWhileOthersAreServed) {
  // Each side needs 10 000 descriptors and a little more.
  const DescriptorLimit limit(DescriptorLimit::hard());
  ASSERT_GE(DescriptorLimit::hard(), kHeld + 200) << "hard RLIMIT_NOFILE too low to hold them";

  // Fork before any thread exists, so the child starts from a consistent process.
  int commands[2], reports[2];
  ASSERT_EQ(::pipe(commands), 0);
  ASSERT_EQ(::pipe(reports), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(commands[1]);
    ::close(reports[0]);
    holdConnections(commands[0], reports[1]);
  }
  ::close(commands[0]);
  ::close(reports[1]);

  const auto started = std::chrono::steady_clock::now();
  {
    const auto server = appServer(60s);
    const auto reference = fetchReferences(server.port());
    const std::size_t rssBefore = residentBytes();
    const std::uint16_t port = server.port();
    ASSERT_EQ(::write(commands[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));

    // Other clients, each on its own keep-alive connection, the whole time the held ones
    // are opened and after.
    std::atomic<bool> holding{false};
    std::atomic<std::size_t> answered{0}, wrong{0};
    std::vector<std::thread> others;
    for (int t = 0; t < 4; ++t) {
      others.emplace_back([&, t] {
        Connection c(port);
        std::size_t i = static_cast<std::size_t>(t);
        for (int rounds = 0; rounds < 100000 && !holding.load(); ++rounds) {
          const std::string& target = pageTargets()[i++ % pageTargets().size()];
          const auto r = c.send(get(target)) ? c.readHttp1(10s) : std::nullopt;
          (r && r->status == 200 && r->body == reference.at(target) ? answered : wrong)++;
          if (!r) c = Connection(port);
        }
      });
    }

    ChildReport report;
    const bool reported = readFull(reports[0], &report, sizeof report, 120000);
    const std::size_t rssHeld = residentBytes();
    const auto heldAt = std::chrono::steady_clock::now();
    holding = true;
    for (auto& t : others) t.join();
    const std::size_t answeredWhileOpening = answered.load();

    // And with all of them open, a burst of fresh connections.
    for (int i = 0; i < 200; ++i) {
      const std::string& target = pageTargets()[static_cast<std::size_t>(i) % pageTargets().size()];
      Connection c(port);
      const auto r = c.send(get(target, true)) ? c.readHttp1(10s) : std::nullopt;
      (r && r->status == 200 && r->body == reference.at(target) ? answered : wrong)++;
    }

    ASSERT_EQ(::write(commands[1], "g", 1), 1);
    const bool reportedAgain = readFull(reports[0], &report, sizeof report, 120000);
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);

    std::cout << "held connections (half HTTP/2): opened " << report.opened << ", answered once "
              << report.answeredFirst << ", answered again " << report.answeredAgain << "\n"
              << "other clients: " << answered << " answered whole (" << answeredWhileOpening
              << " while the held ones were opened), " << wrong << " not\n"
              << "server RSS: " << rssBefore / 1024 << " KiB before, " << rssHeld / 1024
              << " KiB holding, " << residentBytes() / 1024 << " KiB after\n"
              << "time: " << seconds.count() << " s ("
              << std::chrono::duration<double>(heldAt - started).count() << " s to open)\n";
    RecordProperty("held", static_cast<int>(report.opened));
    RecordProperty("answered", static_cast<int>(answered.load()));

    ASSERT_TRUE(reported && reportedAgain) << "the child did not report";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report.opened, kHeld);
    EXPECT_EQ(report.answeredFirst, kHeld);
    EXPECT_EQ(report.answeredAgain, kHeld);
    EXPECT_EQ(wrong, 0u);
    EXPECT_GE(answeredWhileOpening, 1u);
  }
  ::close(commands[1]);
  ::close(reports[0]);
}

}  // namespace
}  // namespace load
