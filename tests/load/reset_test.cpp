// Clients that reset their connection in the middle of the biggest page, over both
// protocols: the server must drop just them, leak nothing (the asan build checks), and go
// on giving everyone else the whole page.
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
#include "protocol.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;

const std::string kBig = "/?example=ex6";

class ResetMidPage : public ::testing::TestWithParam<Protocol> {};

TEST_P(ResetMidPage, ServerDropsTheClientAndServesTheRest) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 40;
  const auto server = appServer(5s);
  const auto reference = fetchReferences(server.port());
  const std::string& page = reference.at(kBig);
  const std::size_t rssBefore = residentBytes();
  const auto started = std::chrono::steady_clock::now();

  std::atomic<int> resets{0};
  std::atomic<std::size_t> bytesBeforeReset{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      std::uint32_t x = 2654435761u * static_cast<std::uint32_t>(t + 1);
      for (int i = 0; i < kPerThread; ++i) {
        x = x * 1664525u + 1013904223u;
        // Somewhere from the first bytes to near the end; a small receive window keeps the
        // server in the middle of its write when the reset comes.
        const std::size_t stopAt = (x >> 8) % page.size();
        Connection c(server.port(), 16 * 1024);
        const std::string request =
            GetParam().http2 ? h2::openWide() + h2::getRequest(1, kBig) : get(kBig);
        if (!c.send(request)) continue;
        while (c.buffer().size() < stopAt && c.receiveSome(2s)) {
        }
        bytesBeforeReset += c.buffer().size();
        c.abort();
        ++resets;
      }
    });
  }
  for (auto& c : clients) c.join();

  // Afterwards, and while the server is still tearing the reset ones down, whole pages.
  int whole = 0;
  for (int i = 0; i < 20; ++i) {
    if (GetParam().http2) {
      whole += h2::fetch(server.port(), kBig) == page;
    } else {
      Connection c(server.port());
      const auto r = c.send(get(kBig)) ? c.readHttp1() : std::nullopt;
      whole += r && r->body == page;
    }
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
  std::cout << GetParam().name << ": " << resets << " resets mid-page (" << bytesBeforeReset / 1024
            << " KiB read before them), then " << whole << "/20 whole pages; RSS "
            << rssBefore / 1024 << " KiB before, " << residentBytes() / 1024 << " KiB after; "
            << seconds.count() << " s\n";
  RecordProperty("resets", resets.load());
  EXPECT_EQ(resets, kThreads * kPerThread);
  EXPECT_EQ(whole, 20);
}

// Connections that end before their first byte, by close or by reset, in a storm from
// several threads: each is one accept and one failed first read, nothing more.
TEST(ConnectionChurn, ConnectionsEndingBeforeAnyByteCostNothing) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 1000;
  const auto server = appServer(5s);
  const auto reference = fetchReferences(server.port());
  const std::size_t rssBefore = residentBytes();
  const auto started = std::chrono::steady_clock::now();
  std::atomic<int> churned{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        Connection c(server.port());
        if ((i + t) % 2) {
          c.abort();
        } else {
          c.close();
        }
        ++churned;
      }
    });
  }
  for (auto& c : clients) c.join();
  Connection after(server.port());
  const auto r = after.send(get("/?example=ex1")) ? after.readHttp1() : std::nullopt;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "churn: " << churned << " connections closed or reset before a byte in " << seconds
            << " s; RSS " << rssBefore / 1024 << " KiB before, " << residentBytes() / 1024
            << " KiB after; then "
            << (r && r->body == reference.at("/?example=ex1") ? "a whole page" : "no page") << "\n";
  EXPECT_EQ(churned, kThreads * kPerThread);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->body, reference.at("/?example=ex1"));
}

// The same in HTTP/2 terms: streams cancelled with RST_STREAM while their DATA is going out,
// the connection kept. Body bytes the server's write still refers to must outlive the
// stream (the asan build sees it if not), and later streams on it must come out whole.
TEST(StreamReset, CancelledMidBodyTheConnectionGoesOnServing) {
  constexpr int kRounds = 50;
  constexpr std::uint32_t kStreamsPerRound = 6;
  const auto server = appServer(5s);
  const auto reference = fetchReferences(server.port());
  const std::string& page = reference.at(kBig);

  h2::Client client(server.port(), 16 * 1024);
  ASSERT_TRUE(client.send(h2::openWide()));
  std::uint32_t id = 1;
  int cancelled = 0, whole = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::string requests;
    const std::uint32_t first = id;
    for (std::uint32_t k = 0; k < kStreamsPerRound; ++k, id += 2) {
      requests += h2::getRequest(id, k % 2 ? kBig : "/?example=ex1");
    }
    ASSERT_TRUE(client.send(requests));
    // Some of the answers under way, then every other stream cancelled.
    for (int i = 0; i < 4; ++i) client.poll(5ms);
    std::string resets;
    for (std::uint32_t s = first; s < id; s += 4) {
      resets += h2::rstStream(s);
      ++cancelled;
    }
    ASSERT_TRUE(client.send(resets));
    client.dropStreams();
    // A fresh stream after them must be answered whole on the same connection.
    const std::uint32_t check = id;
    id += 2;
    ASSERT_TRUE(client.send(h2::getRequest(check, kBig)));
    const auto body = client.awaitBody(check, 10s);
    whole += body == page;
  }
  std::cout << "streams cancelled mid-body: " << cancelled << " on one connection; " << whole << "/"
            << kRounds << " later streams whole\n";
  EXPECT_EQ(whole, kRounds);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ResetMidPage, ::testing::ValuesIn(kProtocols), protocolName);

}  // namespace
}  // namespace load
