// Peers that abuse HTTP/2: floods of cheap frames, header blocks without end, windows shut
// and sockets never read. The server must end each such connection in bounded time and
// memory and go on serving others over both protocols meanwhile.
#include <atomic>
#include <chrono>
#include <functional>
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
using Clock = std::chrono::steady_clock;

constexpr auto kIdle = 1000ms;
// How long one abusive client may keep going before the test gives up on the server.
constexpr auto kAttackTime = 15s;
constexpr std::size_t kMemoryBound = 64u << 20;

// An HPACK integer with an N-bit prefix, the prefix bits given in `first`.
std::string hpackInteger(std::uint8_t first, int prefixBits, std::size_t value) {
  const std::size_t max = (1u << prefixBits) - 1;
  std::string out;
  if (value < max) {
    out.push_back(static_cast<char>(first | value));
    return out;
  }
  out.push_back(static_cast<char>(first | max));
  value -= max;
  while (value >= 128) {
    out.push_back(static_cast<char>(0x80 | (value & 0x7f)));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

std::string openingSettings() {
  return std::string(h2::kPreface) + h2::settings();
}

std::string manyRequests(std::size_t n, const std::string& path) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out += h2::getRequest(static_cast<std::uint32_t>(2 * i + 1), path);
  return out;
}

struct Attack {
  const char* name;
  std::string opening;
  // Batch `i` of what follows; empty once there is no more to send.
  std::function<std::string(std::size_t)> batch;
  // Whether the client reads what the server sends while it goes on.
  bool reads;
  int connections = 1;
  int receiveBuffer = 0;
};

std::ostream& operator<<(std::ostream& out, const Attack& a) {
  return out << a.name;
}

struct Outcome {
  bool ended = false;
  bool goaway = false;
  std::size_t bytesSent = 0;
  double endedAfter = 0;  // since the attack's last byte went out
};

Outcome attackOnce(std::uint16_t port, const Attack& attack) {
  Outcome out;
  h2::Client client(port, attack.receiveBuffer);
  const auto deadline = Clock::now() + kAttackTime;
  const auto serverEnded = [&] { return client.sawGoaway() || client.connection().closed(); };
  std::string pending = attack.opening;
  std::size_t next = 0;
  while (Clock::now() < deadline && !serverEnded()) {
    if (pending.empty()) pending = attack.batch ? attack.batch(next++) : std::string();
    if (pending.empty()) break;
    const long n = client.connection().sendNow(pending);
    if (n < 0) break;  // reset or closed: the server ended it
    out.bytesSent += static_cast<std::size_t>(n);
    pending.erase(0, static_cast<std::size_t>(n));
    if (attack.reads) {
      client.poll(0ms);
      client.dropStreams();
    } else if (n == 0) {
      std::this_thread::sleep_for(1ms);  // the server stopped reading; so do we
    }
  }
  const auto stopped = Clock::now();
  // Without reading the peer cannot tell a close; once it looks, a closed connection shows.
  if (!attack.reads) std::this_thread::sleep_until(stopped + 2 * kIdle + 500ms);
  out.ended = client.endedWithin(attack.reads ? 2 * kIdle + 1s : 500ms);
  out.goaway = client.sawGoaway();
  // A GOAWAY must be followed by the close.
  if (out.ended && !client.connection().closed()) out.ended = client.connection().closedWithin(2s);
  out.endedAfter = std::chrono::duration<double>(Clock::now() - stopped).count();
  return out;
}

class Http2Abuse : public ::testing::TestWithParam<Attack> {};

TEST_P(Http2Abuse, ServerEndsTheConnectionAndServesOthers) {
  const Attack& attack = GetParam();
  const auto server = appServer(kIdle);
  const auto reference = fetchReferences(server.port());
  const std::string target = "/?example=ex1";
  const std::string& page = reference.at(target);
  const std::size_t rssBefore = residentBytes();

  std::atomic<bool> done{false};
  std::atomic<int> answered{0}, wrong{0};
  std::thread bystander([&] {
    for (int i = 0; i < 100000 && !done; ++i) {
      bool ok;
      if (i % 2) {
        ok = h2::fetch(server.port(), target, 5s) == page;
      } else {
        Connection c(server.port());
        const auto r = c.send(get(target, true)) ? c.readHttp1(5s) : std::nullopt;
        ok = r && r->body == page;
      }
      (ok ? answered : wrong)++;
      std::this_thread::sleep_for(10ms);
    }
  });

  const auto started = Clock::now();
  std::vector<Outcome> outcomes(static_cast<std::size_t>(attack.connections));
  std::vector<std::thread> attackers;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    attackers.emplace_back([&, i] { outcomes[i] = attackOnce(server.port(), attack); });
  }
  // Peak memory is while the attackers are at it; sample it. The resident set can shrink
  // below its starting figure meanwhile, so the peak starts there and never reads lower.
  std::size_t rssPeak = std::max(rssBefore, residentBytes());
  std::atomic<bool> attacking{true};
  std::thread sampler([&] {
    while (attacking) {
      rssPeak = std::max(rssPeak, residentBytes());
      std::this_thread::sleep_for(20ms);
    }
  });
  for (auto& t : attackers) t.join();
  attacking = false;
  sampler.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  done = true;
  bystander.join();
  const std::size_t rssAfter = residentBytes();

  int ended = 0, goaways = 0;
  std::size_t sent = 0;
  double slowest = 0;
  for (const Outcome& o : outcomes) {
    ended += o.ended;
    goaways += o.goaway;
    sent += o.bytesSent;
    slowest = std::max(slowest, o.endedAfter);
  }
  std::cout << attack.name << ": " << ended << "/" << attack.connections
            << " connections ended by the server (" << goaways << " with GOAWAY), " << sent / 1024
            << " KiB sent by the attack, ended " << slowest << " s after its last byte; RSS "
            << rssBefore / 1024 << " KiB before, peak " << rssPeak / 1024 << " KiB, "
            << rssAfter / 1024 << " KiB after; bystanders " << answered << " answered whole, "
            << wrong << " not; " << seconds << " s\n";
  RecordProperty("ended", ended);
  RecordProperty("rss_peak_kib", static_cast<int>(rssPeak / 1024));

  EXPECT_EQ(ended, attack.connections);
  if (residentSetIsMeaningful()) {
    EXPECT_LT(rssPeak - rssBefore, kMemoryBound);
  }
  EXPECT_GE(answered, 1);
  EXPECT_EQ(wrong, 0);
}

const std::string kBig = "/?example=ex6";

INSTANTIATE_TEST_SUITE_P(
    Attacks, Http2Abuse,
    ::testing::Values(
        // Rapid reset: open a stream for the biggest page and cancel it, over and over.
        Attack{"rst_stream_flood", h2::openWide(),
               [](std::size_t i) {
                 if (i >= 2000) return std::string();
                 std::string out;
                 for (std::size_t k = 0; k < 100; ++k) {
                   const auto id = static_cast<std::uint32_t>(2 * (i * 100 + k) + 1);
                   out += h2::getRequest(id, kBig) + h2::rstStream(id);
                 }
                 return out;
               },
               true},
        // One HEADERS frame beyond the 16 KiB frame size the server allows by default.
        Attack{"oversized_headers_frame",
               openingSettings() +
                   h2::frame(h2::kHeaders, h2::kEndHeaders | h2::kEndStream, 1,
                             h2::requestBlock("/") + "\x00\x05x-pad" + hpackInteger(0, 7, 20000) +
                                 std::string(20000, 'a')),
               {}, true},
        // A single field of 16 MiB, its block continued without end.
        Attack{"huge_header_field",
               openingSettings() + h2::frame(h2::kHeaders, h2::kEndStream, 1,
                                             h2::requestBlock("/") + std::string("\x00\x05x-big", 7) +
                                                 hpackInteger(0, 7, 16u << 20)),
               [](std::size_t i) {
                 return i < 1024 ? h2::frame(h2::kContinuation, 0, 1, std::string(16384, 'a'))
                                 : std::string();
               },
               true},
        // Endless CONTINUATION frames full of small fields, never END_HEADERS.
        Attack{"endless_continuation",
               openingSettings() + h2::frame(h2::kHeaders, h2::kEndStream, 1, h2::requestBlock("/")),
               [](std::size_t i) {
                 if (i >= 4096) return std::string();
                 std::string fields;
                 while (fields.size() + 7 <= 16384) fields.append("\x00\x03x-h\x01v", 7);
                 return h2::frame(h2::kContinuation, 0, 1, fields);
               },
               true},
        // Windows shut: the server may send headers only, and must not wait forever.
        Attack{"zero_window_never_reads",
               std::string(h2::kPreface) + h2::settings({{h2::kInitialWindowSize, 0}}) +
                   manyRequests(100, kBig),
               {}, false, 8},
        // Windows open but the socket never read: writes stall, the server stops reading.
        Attack{"wide_window_never_reads", h2::openWide() + manyRequests(100, kBig), {}, false, 8,
               16 * 1024},
        // PINGs whose ACKs the client never reads.
        Attack{"ping_flood", openingSettings(),
               [](std::size_t i) {
                 if (i >= 1000) return std::string();
                 std::string out;
                 for (int k = 0; k < 1000; ++k) out += h2::frame(h2::kPing, 0, 0, "12345678");
                 return out;
               },
               false},
        // SETTINGS whose ACKs the client never reads.
        Attack{"settings_flood", openingSettings(),
               [](std::size_t i) {
                 if (i >= 1000) return std::string();
                 std::string out;
                 for (int k = 0; k < 1000; ++k) out += h2::settings({{0x3, 100}});
                 return out;
               },
               false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace load
