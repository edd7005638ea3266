/*
 * Loads a four-thread server with concurrent clients and checks that answers are neither lost nor
 * mixed up. The handler echoes the request target as the body, so a target unique to its request
 * lets a client recognise its own answer. One test pipelines HTTP/1 requests from plain threads
 * and counts results in atomics; the other leaves HTTP/2 to the external h2load tool and checks
 * its exit status and summary.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/connection.hpp"
#include "common/running_server.hpp"
#include "platform/http/server.hpp"
#include "test_support.hpp"

namespace platform::http {
namespace {

using testcommon::Connection;
using testcommon::RunningServer;
using testing::chunked;

void app(const Request& request, Responder& responder) {
  Response r;
  r.body = Body(std::string(request.target));
  responder.respond(std::move(r));
}

std::string targetOf(int thread, int connection, int request) {
  char text[48];
  std::snprintf(text, sizeof text, "/%d/%d/%d", thread, connection, request);
  return text;
}

// Several client threads, each with its own connections, against a server on four threads:
// every answer must belong to its own request. Bounded: 8 x 25 connections x 8 requests.
TEST(Concurrency, ManyConnectionsFromSeveralThreads) {
  RunningServer server(app, std::chrono::seconds(10), 4);
  std::atomic<int> wrong{0};
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&, t] {
      for (int k = 0; k < 25; ++k) {
        Connection c(server.port());
        std::string requests;
        for (int i = 0; i < 8; ++i)
          requests += "GET " + targetOf(t, k, i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        // The eight requests go out before the first read, so answers must come back in request
        // order: response i is matched against target i.
        c.send(requests);
        for (int i = 0; i < 8; ++i) {
          if (c.readResponse().ends_with(chunked(targetOf(t, k, i)))) {
            ++answered;
          } else {
            ++wrong;
          }
        }
      }
    });
  }
  for (auto& c : clients) c.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(answered.load(), 8 * 25 * 8);
}

TEST(Concurrency, Http2LoadFromH2load) {
  RunningServer server(app, std::chrono::seconds(10), 4);
  int status = -1;
  // 16 connections with 8 streams each put up to 128 requests in flight.
  const std::string out = testing::runCommand(
      "h2load -n 2000 -c 16 -m 8 -t 2 http://127.0.0.1:" + std::to_string(server.port()) + "/h",
      status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("2000 succeeded, 0 failed"), std::string::npos) << out;
}

}  // namespace
}  // namespace platform::http
