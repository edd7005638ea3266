// When an HTTP/2 connection counts as idle: only requests under way keep it open. Frames
// that belong to no request, and first bytes trickled in, do not.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "common/connection.hpp"
#include "common/running_server.hpp"
#include "http2_peer.hpp"
#include "test_support.hpp"

namespace platform::http {
namespace {

using testcommon::Connection;
using testcommon::RunningServer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testcommon::h2wire::frame;
using testing::getBlock;
using testing::headers;
using testing::Http2Peer;
using testing::opening;

constexpr auto kIdle = 500ms;

void app(const Request& request, Responder& responder) {
  Response r;
  r.body = Body(std::string(request.method) + " " + std::string(request.target));
  responder.respond(std::move(r));
}

struct KeepAlive {
  const char* name;
  std::string frame;
};

void PrintTo(const KeepAlive& k, std::ostream* os) {
  *os << k.name;
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

class Http2IdleWith : public ::testing::TestWithParam<KeepAlive> {};

// The frame comes every fifth of the idle timeout; the server must still say GOAWAY when the
// timeout has passed since the connection began, and close.
TEST_P(Http2IdleWith, FramesOfNoRequestDoNotKeepItOpen) {
  RunningServer server(app, kIdle);
  Http2Peer peer(server.port());
  const auto started = Clock::now();
  peer.send(opening());
  bool goaway = false;
  while (!goaway && !peer.closed() && Clock::now() - started < 6 * kIdle) {
    peer.send(GetParam().frame);
    const auto until = Clock::now() + kIdle / 5;
    while (auto f = peer.next(
               std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()))) {
      goaway |= f->type == 0x7;
    }
  }
  const double after = seconds(Clock::now() - started);
  ASSERT_TRUE(goaway) << "no GOAWAY after " << after << " s";
  EXPECT_GE(after, 0.9 * seconds(kIdle));
  EXPECT_LT(after, seconds(kIdle) + 0.5);
  while (peer.next(2s)) {
  }
  EXPECT_TRUE(peer.closed()) << "GOAWAY but no close";
}

INSTANTIATE_TEST_SUITE_P(Frames, Http2IdleWith,
                         ::testing::Values(KeepAlive{"ping", frame(0x6, 0, 0, "12345678")},
                                           KeepAlive{"settings", frame(0x4, 0, 0, "")},
                                           KeepAlive{
                                               "connection_window_update",
                                               frame(0x8, 0, 0, std::string("\0\0\0\x01", 4))},
                                           KeepAlive{"unknown_frame", frame(0xfa, 0, 0, "abc")}),
                         [](const auto& p) { return std::string(p.param.name); });

// A request whose body arrives a piece every fifth of the idle timeout is under way for
// three timeouts, and is answered at its end.
TEST(Http2Idle, ARequestUnderWayKeepsItOpen) {
  RunningServer server(app, kIdle);
  Http2Peer peer(server.port());
  peer.send(opening() + headers(1, getBlock("/up"), false));
  const auto started = Clock::now();
  while (Clock::now() - started < 3 * kIdle) {
    std::this_thread::sleep_for(kIdle / 5);
    peer.send(frame(0x0, 0, 1, "piece"));
  }
  peer.send(frame(0x0, 0x1, 1, ""));
  const auto got = peer.await(1, 5s);
  ASSERT_FALSE(got.goaway) << "GOAWAY while a request was under way";
  ASSERT_NE(got.field(":status"), nullptr);
  EXPECT_EQ(got.body, "GET /up");
}

// The bytes that tell the protocol must all arrive within the idle timeout, however steadily
// they trickle in: here the preface, a byte every eighth of it.
TEST(Http2Idle, ATrickledPrefaceIsDroppedAtTheIdleTimeout) {
  RunningServer server(app, kIdle);
  Connection c(server.port());
  const std::string preface = opening();
  const auto started = Clock::now();
  bool closed = false;
  for (std::size_t i = 0; i < preface.size() && !closed; ++i) {
    c.send(preface.substr(i, 1));
    closed = c.closedWithin(kIdle / 8);
  }
  closed = closed || c.closedWithin(kIdle);
  const double after = seconds(Clock::now() - started);
  EXPECT_TRUE(closed);
  EXPECT_GE(after, 0.9 * seconds(kIdle));
  EXPECT_LT(after, seconds(kIdle) + 0.3);
}

}  // namespace
}  // namespace platform::http
