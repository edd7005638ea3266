// Many clients at once over both protocols, short enough to run under TSan: every answer
// whole and equal to the one fetched before the crowd arrived.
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

namespace load {
namespace {

using namespace std::chrono_literals;

// The small pages only: the point is interleaving, and TSan makes big ones slow.
const std::vector<std::string> kTargets = {"/", "/?example=ex3", "/?example=ex4", "/?example=ex5"};

TEST(ConcurrentClients, ManyConnectionsOverBothProtocolsGetWholeAnswers) {
  constexpr int kThreads = 8;
  constexpr int kConnectionsPerThread = 25;
  constexpr int kRequestsPerConnection = 4;
  const auto server = appServer(5s, 4);
  const auto reference = fetchReferences(server.port());
  const auto started = std::chrono::steady_clock::now();

  std::atomic<int> answered{0}, wrong{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      for (int c = 0; c < kConnectionsPerThread; ++c) {
        const bool http2 = (t + c) % 2 == 1;
        if (http2) {
          h2::Client client(server.port());
          std::string requests = h2::openWide();
          for (int r = 0; r < kRequestsPerConnection; ++r) {
            requests += h2::getRequest(static_cast<std::uint32_t>(2 * r + 1),
                                       kTargets[static_cast<std::size_t>(r + t) % kTargets.size()]);
          }
          client.send(requests);
          for (int r = 0; r < kRequestsPerConnection; ++r) {
            const auto body = client.awaitBody(static_cast<std::uint32_t>(2 * r + 1), 10s);
            const auto& want =
                reference.at(kTargets[static_cast<std::size_t>(r + t) % kTargets.size()]);
            (body && *body == want ? answered : wrong)++;
          }
        } else {
          Connection connection(server.port());
          for (int r = 0; r < kRequestsPerConnection; ++r) {
            const auto& target = kTargets[static_cast<std::size_t>(r + c) % kTargets.size()];
            const auto response =
                connection.send(get(target)) ? connection.readHttp1(10s) : std::nullopt;
            (response && response->status == 200 && response->body == reference.at(target)
                 ? answered
                 : wrong)++;
          }
        }
      }
    });
  }
  for (auto& c : clients) c.join();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
  std::cout << "connections: " << kThreads * kConnectionsPerThread << ", requests answered whole "
            << answered << ", not " << wrong << ", time " << seconds.count() << " s\n";
  RecordProperty("answered", answered.load());
  EXPECT_EQ(answered, kThreads * kConnectionsPerThread * kRequestsPerConnection);
  EXPECT_EQ(wrong, 0);
}

// Stopping and destroying the server while clients on every thread are in the middle of
// requests, resets and idle waits: the sessions torn down with their io_contexts must not
// race the threads that ran them, nor touch what the server already freed.
TEST(ConcurrentClients, ServerStopsWhileClientsAreMidRequest) {
  constexpr int kThreads = 8;
  std::atomic<bool> stopping{false};
  std::atomic<int> answered{0}, started{0};
  std::vector<std::thread> clients;
  {
    const auto server = appServer(5s, 4);
    const std::uint16_t port = server.port();
    for (int t = 0; t < kThreads; ++t) {
      clients.emplace_back([&, t] {
        for (int i = 0; i < 10000 && !stopping; ++i) {
          try {
            Connection c(port);
            ++started;
            const std::string target = kTargets[static_cast<std::size_t>(i + t) % kTargets.size()];
            switch ((i + t) % 3) {
              case 0:  // a whole answer
                answered += c.send(get(target)) && c.readHttp1(2s).has_value();
                break;
              case 1:  // a reset once the answer starts
                c.send(h2::openWide() + h2::getRequest(1, target));
                c.receiveSome(50ms);
                c.abort();
                break;
              default:  // half a request, left waiting
                c.send("GET / HTTP/1.1\r\nHo");
                break;
            }
          } catch (const std::exception&) {
            // Refused once the server is gone: expected.
          }
        }
      });
    }
    while (started < 200) std::this_thread::sleep_for(1ms);
  }
  stopping = true;
  for (auto& c : clients) c.join();
  std::cout << "connections started: " << started << ", answered " << answered
            << " before the server stopped\n";
  EXPECT_GT(answered, 0);
}

}  // namespace
}  // namespace load
