#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/connection.hpp"
#include "platform/http/server.hpp"
#include "test_support.hpp"

namespace platform::http {
namespace {

using testcommon::Connection;
using namespace std::chrono_literals;

void app(const Request& request, Responder& responder) {
  Response r;
  r.body = Body(std::string(request.target));
  responder.respond(std::move(r));
}

std::set<int> openDescriptors() {
  std::set<int> fds;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    fds.insert(std::stoi(e.path().filename().string()));
  }
  return fds;
}

// Runs a server in a child process with few descriptors, so accept() fails with EMFILE while
// the clients (in this process) are unaffected. The limit is `limit(startup)`, where
// `startup` is the least limit under which a server of `threads` threads can be made: one
// above the highest descriptor that making it takes (the child may hold inherited ones
// anywhere).
class ServerWithFewDescriptors {
 public:
  ServerWithFewDescriptors(unsigned threads, const std::function<rlim_t(rlim_t)>& limit) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      // The sanitizers check an object's dynamic type by copying its memory through a pipe,
      // which fails once descriptors run out; meeting the error category once beforehand
      // leaves that check cached.
      for (const auto* category :
           {&boost::system::system_category(), &boost::system::generic_category(),
            &boost::asio::error::get_misc_category()}) {
        if (!boost::system::error_code(EMFILE, *category).failed()) ::_exit(3);
      }
      try {
        rlim_t startup = 0;
        {
          const std::set<int> before = openDescriptors();
          Server probe(ServerOptions{0, 20s, threads}, app);
          for (int fd : openDescriptors()) {
            if (!before.contains(fd)) startup = std::max<rlim_t>(startup, fd + 1);
          }
        }
        const rlimit lim{limit(startup), limit(startup)};
        ::setrlimit(RLIMIT_NOFILE, &lim);
        Server server(ServerOptions{0, 20s, threads}, app);
        const std::uint16_t port = server.port();
        if (::write(ready[1], &port, sizeof port) != sizeof port) ::_exit(2);
        ::close(ready[1]);
        server.run();
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    if (::read(ready[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    ::close(ready[0]);
  }
  ~ServerWithFewDescriptors() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }
  // Stops the server and tells the processor time it used.
  std::chrono::microseconds stopAndMeasure() {
    ::kill(child_, SIGKILL);
    int status = 0;
    rusage usage{};
    ::wait4(child_, &status, 0, &usage);
    child_ = -1;
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  }
  std::uint16_t port() const { return port_; }

 private:
  pid_t child_ = -1;
  std::uint16_t port_ = 0;
};

TEST(AcceptLimit, WaitsForDescriptorsWithoutSpinningAndServesTheWaitingLater) {
  ServerWithFewDescriptors server(1, [](rlim_t) { return 32; });
  ASSERT_NE(server.port(), 0);
  constexpr int kClients = 48;  // more than the child can hold open
  std::vector<std::unique_ptr<Connection>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Connection>(server.port()));
    clients.back()->send("GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  // The first ones are answered and kept open; the server is out of descriptors for the rest.
  EXPECT_NE(clients.front()->readResponse().find("\r\n\r\n2\r\n/0\r\n0\r\n\r\n"),
            std::string::npos);
  std::this_thread::sleep_for(1s);
  // Freeing descriptors lets it accept the others.
  for (int i = 0; i < kClients / 2; ++i) clients[i].reset();
  for (int i = kClients / 2; i < kClients; ++i) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "/" + std::to_string(i).
    std::string target = "/";
    target += std::to_string(i);
    EXPECT_NE(clients[i]->readResponse().find(target + "\r\n0\r\n\r\n"), std::string::npos)
        << "client " << i << " was not served";
    clients[i].reset();
  }
  // Retrying every few tens of milliseconds for a second costs little; spinning on accept()
  // would have burnt the whole second.
  EXPECT_LT(server.stopAndMeasure(), 500ms);
}

// Every thread's event machinery is made at start-up, not on the first connection aimed at
// it, where running out of descriptors would throw inside the accept loop and end it. With
// a limit just above what start-up takes and many threads, accepting pauses while
// descriptors are out and goes on once some are free.
TEST(AcceptLimit, WithManyThreadsAcceptingGoesOnOnceDescriptorsAreFree) {
  constexpr rlim_t kSpare = 8;
  ServerWithFewDescriptors server(15, [](rlim_t startup) { return startup + kSpare; });
  ASSERT_NE(server.port(), 0);
  constexpr int kClients = 40;
  std::vector<std::unique_ptr<Connection>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Connection>(server.port()));
    clients.back()->send("GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  EXPECT_EQ(testing::withoutDate(clients.front()->readResponse()),
            "HTTP/1.1 200 OK\r\nServer: graphics-examples\r\nDate: *\r\n"
            "Transfer-Encoding: chunked\r\n\r\n2\r\n/0\r\n0\r\n\r\n");
  std::this_thread::sleep_for(500ms);
  for (int i = 0; i < kClients / 2; ++i) clients[i].reset();
  for (int i = kClients / 2; i < kClients; ++i) {
    std::string target = "/";
    target += std::to_string(i);
    const std::string body = std::to_string(target.size()) + "\r\n" + target + "\r\n0\r\n\r\n";
    ASSERT_NE(clients[i]->readResponse().find("\r\n\r\n" + body), std::string::npos)
        << "client " << i << " was not served";
    clients[i].reset();
  }
}

}  // namespace
}  // namespace platform::http
