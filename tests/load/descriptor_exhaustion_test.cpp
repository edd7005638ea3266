// With no descriptor left, accept fails with EMFILE. The server must keep serving the
// connections it has, not spin, and accept the waiting client once descriptors are free.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "connection.hpp"
#include "pages.hpp"
#include "process.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;

double cpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Descriptors taken only to use up the table.
class Fillers {
 public:
  // Opens until the limit stops it, then gives back `spare` of them.
  std::size_t fill(std::size_t spare) {
    while (true) {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      fds_.push_back(fd);
    }
    const int why = errno;
    release(spare);
    return why == EMFILE ? fds_.size() : 0;
  }
  void release(std::size_t n) {
    for (; n > 0 && !fds_.empty(); --n) {
      ::close(fds_.back());
      fds_.pop_back();
    }
  }
  ~Fillers() { release(fds_.size()); }

 private:
  std::vector<int> fds_;
};

TEST(DescriptorExhaustion, ServesOpenConnectionsAndAcceptsAgainOnceDescriptorsAreFree) {
  constexpr std::size_t kHeld = 20;
  const auto server = appServer(10s, 2);
  const auto reference = fetchReferences(server.port());
  const std::string& page = reference.at("/?example=ex1");
  const std::string request = get("/?example=ex1");
  const auto whole = [&](Connection& c) {
    const auto r = c.send(request) ? c.readHttp1(5s) : std::nullopt;
    return r && r->status == 200 && r->body == page;
  };

  std::vector<Connection> held;
  for (std::size_t i = 0; i < kHeld; ++i) {
    held.emplace_back(server.port());
    ASSERT_TRUE(whole(held.back()));
  }

  std::optional<Connection> waiting;
  std::size_t filled = 0;
  int heldAnswered = 0;
  bool answeredWhileFull = false;
  double cpuWhileFull = 0;
  std::optional<double> acceptedAfter;
  {
    const DescriptorLimit limit(openDescriptors() + 64);
    Fillers fillers;
    // One left: the client's own socket. The server's end of it then finds none.
    filled = fillers.fill(1);
    ASSERT_GT(filled, 0u) << "the limit did not stop the fillers";
    waiting.emplace(server.port());
    ASSERT_TRUE(waiting->send(request));

    // Several accept retries' worth: nothing for the waiting one, and no spinning on the
    // failing accept (the process's CPU time over the wait), then everything for the rest.
    const double cpuBefore = cpuSeconds();
    answeredWhileFull = waiting->receiveSome(500ms);
    cpuWhileFull = cpuSeconds() - cpuBefore;
    for (auto& c : held) heldAnswered += whole(c);

    fillers.release(8);
    const auto freed = std::chrono::steady_clock::now();
    const auto r = waiting->readHttp1(5s);
    if (r && r->status == 200 && r->body == page) {
      acceptedAfter =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - freed).count();
    }
  }
  Connection fresh(server.port());
  const bool freshAnswered = whole(fresh);

  std::cout << "descriptors filled: " << filled << "; CPU while full " << cpuWhileFull
            << " s in 0.5 s; held connections answered while full: " << heldAnswered << "/" << kHeld
            << "; waiting client "
            << (acceptedAfter
                    ? "answered " + std::to_string(*acceptedAfter) + " s after the release"
                    : std::string("never answered"))
            << "; fresh client afterwards " << (freshAnswered ? "answered" : "not answered")
            << "\n";
  RecordProperty("held_answered", heldAnswered);

  EXPECT_FALSE(answeredWhileFull) << "accepted with no descriptor free?";
  EXPECT_LT(cpuWhileFull, 0.2);
  EXPECT_EQ(heldAnswered, static_cast<int>(kHeld));
  ASSERT_TRUE(acceptedAfter.has_value());
  EXPECT_LT(*acceptedAfter, 2.0);
  EXPECT_TRUE(freshAnswered);
}

}  // namespace
}  // namespace load
