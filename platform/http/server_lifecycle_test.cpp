/*
 * Checks how a server starts and stops: what binding a taken port throws, how many threads run
 * when the count given is 0, and that a stop made before run still counts. The thread test narrows
 * the CPU mask of its own thread, which threads created afterwards inherit, and puts the saved
 * mask back at the end.
 */
#include <sched.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "common/connection.hpp"
#include "common/running_server.hpp"
#include "platform/http/server.hpp"

namespace platform::http {
namespace {

using testcommon::Connection;
using testcommon::RunningServer;
using namespace std::chrono_literals;

void app(const Request&, Responder& responder) {
  Response r;
  r.body = Body(std::string("ok"));
  responder.respond(std::move(r));
}

TEST(ServerBind, ReportsTheFailedCallWhenThePortIsTaken) {
  RunningServer first(app);
  try {
    Server second(ServerOptions{first.port()}, app);
    FAIL() << "a second server bound the same port";
  } catch (const std::system_error& e) {
    // std::system_error joins the name it was given, a colon and the message of the code, so this
    // also checks which call is named.
    EXPECT_EQ(std::string(e.what()), "bind: Address already in use");
    EXPECT_EQ(e.code(), std::errc::address_in_use);
  }
}

std::size_t threadsOfThisProcess() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(ServerThreads, DefaultIsTheCpusOfTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  // With just two CPUs the narrowed mask would equal the full one.
  if (CPU_COUNT(&saved) < 3) GTEST_SKIP() << "needs three CPUs to tell two from all";
  cpu_set_t two;
  CPU_ZERO(&two);
  // Picks the two lowest CPUs that are set: of 1, 4 and 5 it takes 1 and 4.
  for (int cpu = 0, picked = 0; cpu < CPU_SETSIZE && picked < 2; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++picked;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  // A sanitizer may start a helper thread with the first thread created: let that be now.
  std::thread([] {}).join();
  const std::size_t before = threadsOfThisProcess();
  {
    RunningServer server(app, 10s, 0);
    Connection c(server.port());
    c.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_FALSE(c.readResponse().empty());
    EXPECT_EQ(threadsOfThisProcess() - before, 2u);
  }
  sched_setaffinity(0, sizeof saved, &saved);
}

TEST(ServerStop, StopBeforeRunMakesRunReturn) {
  Server server(ServerOptions{0, 1s, 1}, app);
  EXPECT_NE(server.port(), 0);
  // Nothing else could stop the server later: if run forgot this call, the test would hang.
  server.stop();
  server.run();
}

}  // namespace
}  // namespace platform::http
