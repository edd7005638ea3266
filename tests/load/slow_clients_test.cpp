// Slow but live clients against a short idle timeout. One that reads a big page slowly,
// never pausing long, is making progress and must get all of it. One that trickles a
// request header that never completes is not, and must be dropped about when the timeout
// says.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "connection.hpp"
#include "http2_frames.hpp"
#include "pages.hpp"
#include "protocol.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdle = 1000ms;
const std::string kBig = "/?example=ex6";

class SlowClients : public ::testing::TestWithParam<Protocol> {};

// The page arrives at about 300 KiB/s, so it takes three idle timeouts in all, with no
// pause longer than a tenth of one.
TEST_P(SlowClients, SlowReaderThatKeepsReadingGetsTheWholePage) {
  const auto server = appServer(kIdle);
  const auto reference = fetchReferences(server.port());
  const std::string& page = reference.at(kBig);
  Connection c(server.port(), 16 * 1024);
  const auto started = Clock::now();
  ASSERT_TRUE(c.send(GetParam().http2 ? h2::openWide() + h2::getRequest(1, kBig) : get(kBig)));
  std::size_t target = 0;
  while (c.buffer().size() < page.size() && Clock::now() - started < 10s) {
    target += 32 * 1024;
    while (c.buffer().size() < target && c.receiveSome(kIdle * 2)) {
    }
    if (c.closed()) break;
    std::this_thread::sleep_for(100ms);
  }
  // Whatever is left, at full speed.
  std::optional<std::string> body;
  if (GetParam().http2) {
    h2::Client reader(std::move(c));
    body = reader.awaitBody(1, 5s);
  } else {
    const auto r = c.readHttp1(5s);
    if (r) body = r->body;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::cout << GetParam().name << " slow reader: " << (body ? body->size() : 0) << " of "
            << page.size() << " body bytes in " << seconds << " s\n";
  ASSERT_TRUE(body.has_value()) << "cut off after " << seconds << " s";
  EXPECT_EQ(*body, page);
}

INSTANTIATE_TEST_SUITE_P(Protocols, SlowClients, ::testing::ValuesIn(kProtocols), protocolName);

class TricklingClients : public ::testing::TestWithParam<Protocol> {};

// A request header that keeps arriving a byte every 100 ms and is never finished: the
// whole of it must arrive within the idle timeout, however busy the trickle. On HTTP/2 it
// is a header block of one HEADERS frame whose first fields come at once.
TEST_P(TricklingClients, AreDroppedAtTheIdleTimeout) {
  const auto server = appServer(kIdle);
  Connection c(server.port());
  std::string header = "GET / HTTP/1.1\r\nHost: a\r\nX-Slow: " + std::string(4000, 'x');
  std::size_t sent = 0;
  if (GetParam().http2) {
    std::string block = h2::requestBlock("/");
    const std::size_t first = block.size();
    for (int i = 0; i < 400; ++i) testcommon::h2wire::appendLiteral(block, "x-slow", "1");
    header = h2::frame(h2::kHeaders, h2::kEndStream, 1, block);
    sent = 9 + first;
    ASSERT_TRUE(c.send(h2::openWide() + header.substr(0, sent)));
  }
  const auto started = Clock::now();
  while (sent < header.size() && Clock::now() - started < 6 * kIdle) {
    if (c.sendNow(std::string_view(header).substr(sent, 1)) != 1) break;
    ++sent;
    if (c.closedWithin(100ms)) break;
  }
  const bool closed = c.closedWithin(100ms);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::cout << GetParam().name << " trickle: " << sent << " of " << header.size() << " bytes sent, "
            << (closed ? "dropped" : "still open") << " after " << seconds << " s\n";
  EXPECT_TRUE(closed);
  EXPECT_GE(seconds, 0.9 * std::chrono::duration<double>(kIdle).count());
  EXPECT_LT(seconds, std::chrono::duration<double>(kIdle).count() + 1);
}

INSTANTIATE_TEST_SUITE_P(Protocols, TricklingClients, ::testing::ValuesIn(kProtocols),
                         protocolName);

}  // namespace
}  // namespace load
