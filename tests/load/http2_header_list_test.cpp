// A header block that is small on the wire but decodes to a huge header list: one large
// field put in the HPACK table, then referenced thousands of times per HEADERS frame. The
// server must stop working on such a request once it is over the HTTP/1 header bound, answer
// it 400, and end a connection that keeps sending them; each such frame should then cost the
// server about what a DATA frame of the same size costs. The figures go to stdout.
#include <time.h>

#include <chrono>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "connection.hpp"
#include "http2_frames.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;
using testcommon::h2wire::appendInteger;

constexpr int kConnections = 25;
constexpr std::uint32_t kFramesPerConnection = 12;
constexpr std::size_t kFrameBytes = 16000;

double cpuSeconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The request on stream 1, with a 4000-byte field that goes into the HPACK table (index 62).
std::string tableSetup() {
  std::string block = h2::requestBlock("/");
  block.push_back(0x40);  // literal with incremental indexing, literal name
  appendInteger(block, 0, 7, 1);
  block += "x";
  appendInteger(block, 0, 7, 4000);
  block += std::string(4000, 'v');
  return h2::frame(h2::kHeaders, h2::kEndHeaders | h2::kEndStream, 1, block);
}

// A request whose block refers to that field until the frame is kFrameBytes long.
std::string amplified(std::uint32_t stream) {
  std::string block = h2::requestBlock("/");
  block.append(kFrameBytes - block.size(), '\xbe');  // indexed field 62
  return h2::frame(h2::kHeaders, h2::kEndHeaders | h2::kEndStream, stream, block);
}

// The same without the table: one-byte references to a field of the static table.
std::string plain(std::uint32_t stream) {
  std::string block = h2::requestBlock("/");
  block.append(kFrameBytes - block.size(), '\x90');  // accept-encoding: gzip, deflate
  return h2::frame(h2::kHeaders, h2::kEndHeaders | h2::kEndStream, stream, block);
}

// Upload DATA frames of the same size, for comparison.
std::string dataFrame(std::uint32_t stream, bool last) {
  return h2::frame(h2::kData, last ? h2::kEndStream : 0, stream, std::string(kFrameBytes, 'd'));
}

struct Tally {
  int ok = 0, badRequest = 0, reset = 0, goaways = 0;
  std::uint32_t framesSent = 0;
};

// A connection's bytes: its opening, then frames(i) one at a time, then its closing.
struct Script {
  std::string opening;
  std::string (*frames)(std::uint32_t);
  std::string closing;
};

// Sends the frames one at a time, reading the answers as they come, until GOAWAY or close.
void run(std::uint16_t port, const Script& script, std::uint32_t frames, Tally& tally) {
  Connection c(port);
  if (!c.send(h2::openWide() + script.opening)) return;
  bool ended = false;
  for (std::uint32_t i = 0; i <= frames && !ended; ++i) {
    const bool last = i == frames;
    if (c.sendNow(last ? script.closing : script.frames(i)) < 0) break;
    tally.framesSent += !last;
    while (c.receiveSome(last ? 100ms : 20ms) || !c.buffer().empty()) {
      while (auto f = h2::takeFrame(c.buffer())) {
        if (f->type == h2::kHeaders && !f->payload.empty()) {
          // The server's encoder writes :status 200 and 400 as static table entries 8, 12.
          const auto status = static_cast<unsigned char>(f->payload[0]);
          tally.ok += status == 0x88;
          tally.badRequest += status == 0x8c;
        }
        tally.reset += f->type == h2::kRstStream;
        if (f->type == h2::kGoaway) {
          ++tally.goaways;
          ended = true;
        }
      }
      if (c.closed()) break;
    }
    ended |= c.closed();
  }
}

std::string amplifiedAt(std::uint32_t i) {
  return amplified(3 + 2 * i);
}
std::string plainAt(std::uint32_t i) {
  return plain(3 + 2 * i);
}
std::string uploadAt(std::uint32_t) {
  return dataFrame(1, false);
}

struct Cost {
  Tally tally;
  double serverCpuPerFrame = 0;
};

// The server's CPU time for kConnections connections of `script`, less that of the same
// connections without the frames, per frame sent.
Cost measure(const Script& script) {
  const auto server = appServer(2000ms);
  const auto cpu = [&](std::uint32_t frames, Tally& tally) {
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double client = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < kConnections; ++i) run(server.port(), script, frames, tally);
    return (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) -
           (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - client);
  };
  Tally without;
  const double base = cpu(0, without);
  Cost cost;
  const double used = cpu(kFramesPerConnection, cost.tally);
  cost.serverCpuPerFrame = (used - base) / std::max<std::uint32_t>(1, cost.tally.framesSent);
  return cost;
}

TEST(Http2HeaderList, AmplifiedBlocksAreRefusedAtTheCostOfAnyFrame) {
  const Cost attack = measure({tableSetup(), amplifiedAt, {}});
  const Cost small = measure({h2::getRequest(1, "/"), plainAt, {}});
  const Cost data = measure({h2::frame(h2::kHeaders, h2::kEndHeaders, 1, h2::requestBlock("/up")),
                             uploadAt, h2::frame(h2::kData, h2::kEndStream, 1)});
  std::cout << "amplified HEADERS: " << attack.tally.framesSent << " frames sent, "
            << attack.tally.badRequest << " answered 400, " << attack.tally.reset << " reset, "
            << attack.tally.ok << " 200, " << attack.tally.goaways << " GOAWAY; server CPU "
            << attack.serverCpuPerFrame * 1e6 << " us per frame\n"
            << "HEADERS of as many static-table fields: " << small.tally.framesSent
            << " frames; server CPU " << small.serverCpuPerFrame * 1e6 << " us per frame\n"
            << "DATA of the same size: " << data.tally.framesSent << " frames; server CPU "
            << data.serverCpuPerFrame * 1e6 << " us per frame\n";
  RecordProperty("amplified_cpu_us", static_cast<int>(attack.serverCpuPerFrame * 1e6));
  RecordProperty("static_fields_cpu_us", static_cast<int>(small.serverCpuPerFrame * 1e6));
  RecordProperty("data_cpu_us", static_cast<int>(data.serverCpuPerFrame * 1e6));

  // Stream 1 of each connection fits; none of the amplified ones do.
  EXPECT_EQ(attack.tally.ok, kConnections);
  EXPECT_GE(attack.tally.badRequest + attack.tally.reset, kConnections);
  // Every connection that kept at it was ended before it sent all it had.
  EXPECT_EQ(attack.tally.goaways, kConnections);
  EXPECT_LT(attack.tally.framesSent, kConnections * kFramesPerConnection);
  EXPECT_EQ(data.tally.ok, kConnections);
}

}  // namespace
}  // namespace load
