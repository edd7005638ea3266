// A long run of mixed pages over HTTP/1.1 keep-alive and HTTP/2, its volume from h2load,
// a sample compared byte for byte by our own clients: every answer complete and equal to
// the one fetched at the start, and the server's memory flat throughout.
// SOAK_REQUESTS sets the size (default 1 000 000).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "common/command.hpp"
#include "connection.hpp"
#include "http2_frames.hpp"
#include "pages.hpp"
#include "process.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::size_t soakRequests() {
  const char* text = std::getenv("SOAK_REQUESTS");
  return text && *text ? std::strtoull(text, nullptr, 10) : 1000000;
}

// One cycle of targets as each h2load client walks it. The big pictures come rarely so that
// a million requests fit in minutes on loopback, yet every page is in every cycle.
std::vector<std::string> cycle() {
  std::vector<std::string> out;
  for (int i = 0; i < 12; ++i) {
    for (const char* t : {"/", "/?example=ex3", "/?example=ex4", "/?example=ex5"}) out.push_back(t);
  }
  out.push_back("/?example=ex1");
  out.push_back("/?example=ex2");
  out.push_back("/?example=ex6");
  return out;
}

struct LoadRun {
  std::size_t requests = 0;
  std::size_t succeeded = 0;
  std::size_t failed = 0;
  std::size_t errored = 0;
  std::size_t timedOut = 0;
  std::size_t ok2xx = 0;
  std::size_t dataBytes = 0;
  int status = -1;
  std::string output;
};

// The number written just before `after` in h2load's summary ("1000 succeeded"), 0 if none.
std::size_t numberBefore(const std::string& text, std::string_view after) {
  const std::size_t at = text.find(after);
  if (at == std::string::npos) return 0;
  std::size_t begin = at;
  while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
  return begin == at ? 0 : std::stoull(text.substr(begin, at - begin));
}

LoadRun runH2load(std::uint16_t port, bool http1, std::size_t requests, std::size_t clients) {
  std::string command = "timeout 240 h2load --no-tls-proto=h2c -n " + std::to_string(requests) +
                        " -c " + std::to_string(clients) + " -t 2 -N 20s" +
                        (http1 ? " --h1 -m 1" : " -m 10");
  for (const std::string& t : cycle()) {
    command += " 'http://127.0.0.1:" + std::to_string(port) + t + "'";
  }
  LoadRun run;
  run.output = testcommon::runCommand(command + " 2>&1", run.status);
  run.requests = requests;
  run.succeeded = numberBefore(run.output, " succeeded");
  run.failed = numberBefore(run.output, " failed");
  run.errored = numberBefore(run.output, " errored");
  run.timedOut = numberBefore(run.output, " timeout");
  run.ok2xx = numberBefore(run.output, " 2xx");
  run.dataBytes = numberBefore(run.output, ") data");
  return run;
}

TEST(Soak, MillionMixedRequestsAllWholeAndMemoryFlat) {
  ASSERT_EQ(std::system("command -v h2load >/dev/null"), 0) << "h2load (nghttp2-client) missing";
  constexpr std::size_t kClients = 16;  // per protocol
  const auto targets = cycle();
  // Whole cycles per client, so the bytes each page contributes are known exactly.
  const std::size_t unit = kClients * targets.size() * 2;
  const std::size_t total = std::max<std::size_t>(1, (soakRequests() + unit - 1) / unit) * unit;

  const auto server = appServer(5s, 4);
  const auto reference = fetchReferences(server.port());
  std::size_t cycleBytes = 0;
  for (const std::string& t : targets) cycleBytes += reference.at(t).size();
  const std::size_t perProtocol = total / 2;
  const std::size_t expectedData = perProtocol / targets.size() * cycleBytes;

  // A short warm-up so that the first samples already include every page's cached parts.
  runH2load(server.port(), false, kClients * targets.size(), kClients);
  const std::size_t rssStart = residentBytes();
  const auto started = Clock::now();

  std::atomic<bool> done{false};
  std::vector<std::size_t> rssSamples;
  std::thread sampler([&] {
    while (!done) {
      rssSamples.push_back(residentBytes());
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(100ms);
    }
  });
  // Our own clients: a sample of answers compared byte for byte, over both protocols.
  std::atomic<std::size_t> sampled{0}, sampleWrong{0};
  std::thread sampleClient([&] {
    const auto& all = pageTargets();
    std::size_t i = 0;
    while (!done) {
      Connection http1(server.port());
      h2::Client http2(server.port());
      http2.send(h2::openWide());
      for (std::uint32_t id = 1; id < 200 && !done; id += 2, ++i) {
        const std::string& t = all[i % all.size()];
        const auto r = http1.send(get(t)) ? http1.readHttp1(10s) : std::nullopt;
        (r && r->status == 200 && r->body == reference.at(t) ? sampled : sampleWrong)++;
        const auto body =
            http2.send(h2::getRequest(id, t)) ? http2.awaitBody(id, 10s) : std::nullopt;
        (body && *body == reference.at(t) ? sampled : sampleWrong)++;
      }
    }
  });

  LoadRun runs[2];
  std::thread h1([&] { runs[0] = runH2load(server.port(), true, perProtocol, kClients); });
  runs[1] = runH2load(server.port(), false, perProtocol, kClients);
  h1.join();
  done = true;
  sampler.join();
  sampleClient.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const std::size_t rssEnd = residentBytes();

  // Flat: the last samples no higher than those a quarter of the way in, give or take.
  const std::size_t quarter = rssSamples.empty() ? rssStart : rssSamples[rssSamples.size() / 4];
  const std::size_t peak =
      rssSamples.empty() ? rssEnd : *std::max_element(rssSamples.begin(), rssSamples.end());
  for (int p = 0; p < 2; ++p) {
    const LoadRun& r = runs[p];
    std::cout << (p == 0 ? "HTTP/1.1" : "HTTP/2") << ": " << r.requests << " requests, "
              << r.succeeded << " succeeded, " << r.failed << " failed, " << r.errored
              << " errored, " << r.timedOut << " timed out, " << r.ok2xx << " 2xx, " << r.dataBytes
              << " body bytes (expected " << expectedData << ")\n";
  }
  std::cout << "own clients: " << sampled << " answers byte-identical, " << sampleWrong
            << " not\nRSS: " << rssStart / 1024 << " KiB at the start, " << quarter / 1024
            << " KiB a quarter in, peak " << peak / 1024 << " KiB, " << rssEnd / 1024
            << " KiB at the end\ntime: " << seconds << " s, "
            << static_cast<double>(total + sampled) / seconds << " requests/s\n";
  RecordProperty("requests", static_cast<int>(total));
  RecordProperty("seconds", static_cast<int>(seconds));

  for (const LoadRun& r : runs) {
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.succeeded, r.requests) << r.output;
    EXPECT_EQ(r.ok2xx, r.requests);
    EXPECT_EQ(r.failed + r.errored + r.timedOut, 0u);
    EXPECT_EQ(r.dataBytes, expectedData) << "some bodies were cut or padded";
  }
  EXPECT_GT(sampled, 0u);
  EXPECT_EQ(sampleWrong, 0u);
  if (residentSetIsMeaningful()) {
    EXPECT_LT(rssEnd, quarter + (32u << 20)) << "memory grew through the run";
  }
}

}  // namespace
}  // namespace load
