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
  AppServer server(5s, 4);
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

}  // namespace
}  // namespace load
