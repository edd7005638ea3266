// The write deadline measures a write that moves nothing, not one that takes long. With the
// server's send buffer small, as over a slow link, the big page takes several idle timeouts
// to reach a reader that reads slowly but steadily: it must get every byte. A reader that
// stops must still be dropped once the idle timeout has passed without progress.
#include <chrono>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "connection.hpp"
#include "http2_frames.hpp"
#include "pages.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdle = 1000ms;
constexpr int kSendBuffer = 16 * 1024;
const std::string kBig = "/?example=ex6";

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The page as a server with the kernel's buffers gives it over HTTP/1.1.
std::string referencePage() {
  const auto plain = appServer(kIdle);
  return fetchReferences(plain.port()).at(kBig);
}

// About 300 KiB/s: 32 KiB, then a pause of a tenth of the idle timeout.
TEST(Http2WriteProgress, ASlowSteadyReaderGetsTheWholePage) {
  const std::string page = referencePage();
  const auto server = appServer(kIdle, 4, kSendBuffer);
  Connection c(server.port(), 16 * 1024);
  const auto started = Clock::now();
  ASSERT_TRUE(c.send(h2::openWide() + h2::getRequest(1, kBig)));
  std::size_t target = 0;
  while (c.buffer().size() < page.size() && !c.closed() && Clock::now() - started < 20s) {
    target += 32 * 1024;
    while (c.buffer().size() < target && c.receiveSome(kIdle * 2)) {
    }
    std::this_thread::sleep_for(kIdle / 10);
  }
  const double slowFor = seconds(Clock::now() - started);
  h2::Client reader(std::move(c));
  const std::optional<std::string> body = reader.awaitBody(1, 5s);
  std::cout << "slow reader: " << (body ? body->size() : 0) << " of " << page.size()
            << " body bytes, " << slowFor << " s of slow reading\n";
  ASSERT_TRUE(body.has_value()) << "cut off after " << slowFor << " s";
  EXPECT_GT(slowFor, 2 * seconds(kIdle)) << "too fast to show anything";
  EXPECT_TRUE(*body == page) << "the body came out changed";
}

TEST(Http2WriteProgress, AReaderThatStopsIsDroppedAfterTheIdleTimeout) {
  const std::size_t pageSize = referencePage().size();
  const auto server = appServer(kIdle, 4, kSendBuffer);
  Connection c(server.port(), 16 * 1024);
  ASSERT_TRUE(c.send(h2::openWide() + h2::getRequest(1, kBig)));
  const auto started = Clock::now();
  // Nothing is read, so the server's writes fill both buffers at once and then stall; only
  // then does the client look (a read would make room).
  std::this_thread::sleep_for(kIdle + 1500ms);
  const bool closed = c.closedWithin(3s);
  const double after = seconds(Clock::now() - started);
  std::cout << "stopped reader: " << (closed ? "dropped" : "still open") << " after " << after
            << " s with " << c.buffer().size() << " bytes\n";
  EXPECT_TRUE(closed);
  // Dropped, not answered whole and then let go as idle.
  EXPECT_LT(c.buffer().size(), pageSize / 2);
}

}  // namespace
}  // namespace load
