// HTTP/2 flow control as browsers use it: default 64 KiB windows, credit given back as DATA
// is read, many streams of big pages at once on one connection. The server's output stops
// and resumes on every window; each stream must still come out whole, in any interleaving.
#include <chrono>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "http2_frames.hpp"
#include "pages.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Reader {
  const char* name;
  milliseconds pause;  // between reads, so the windows run dry
};

// Test names and failure messages show the case by its name.
void PrintTo(const Reader& c, std::ostream* os) {
  *os << c.name;
}

class Http2FlowControl : public ::testing::TestWithParam<Reader> {};

TEST_P(Http2FlowControl, ManyStreamsWithDefaultWindowsComeOutWhole) {
  constexpr std::uint32_t kStreams = 30;
  const auto server = appServer(2s);
  const auto reference = fetchReferences(server.port());
  const auto& targets = pageTargets();

  h2::Client client(server.port(), 32 * 1024);
  client.returnCredit(true);
  std::string requests = std::string(h2::kPreface) + h2::settings();
  for (std::uint32_t i = 0; i < kStreams; ++i) {
    requests += h2::getRequest(2 * i + 1, targets[i % targets.size()]);
  }
  const auto started = Clock::now();
  ASSERT_TRUE(client.send(requests));
  int whole = 0;
  std::size_t bytes = 0;
  for (std::uint32_t i = 0; i < kStreams; ++i) {
    if (GetParam().pause.count() > 0) {
      // Read a little, then leave the socket alone for a while, window credit unpaid.
      client.poll(10ms);
      std::this_thread::sleep_for(GetParam().pause);
    }
    const auto body = client.awaitBody(2 * i + 1, 20s);
    const std::string& want = reference.at(targets[i % targets.size()]);
    whole += body == want;
    bytes += body ? body->size() : 0;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::cout << GetParam().name << ": " << whole << "/" << kStreams << " streams whole, "
            << bytes / 1024 << " KiB in " << seconds << " s\n";
  EXPECT_EQ(whole, static_cast<int>(kStreams));
}

INSTANTIATE_TEST_SUITE_P(Readers, Http2FlowControl,
                         ::testing::Values(Reader{"eager_reader", 0ms},
                                           Reader{"pausing_reader", 50ms}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace load
