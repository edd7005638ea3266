#include "server_process.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "files.hpp"

namespace e2e {

namespace {

using std::chrono::milliseconds;

// Generous for sanitizer builds; a healthy server is up in milliseconds.
constexpr int kStartAttempts = 600;
constexpr milliseconds kStartStep{25};
// Another copy may still be shutting down, e.g. one a previous test stopped.
constexpr int kFreeAttempts = 200;
constexpr milliseconds kFreeStep{25};

// Checked before starting: if someone else holds the port, our copy would fail to bind and
// the tests would talk to a stranger.
std::vector<std::string> commandOnceThePortIsFree(const std::filesystem::path& binary) {
  for (int i = 0; portAccepts(kPort); ++i) {
    if (i == kFreeAttempts) throw std::runtime_error("port 8000 is held by another process");
    std::this_thread::sleep_for(kFreeStep);
  }
  return {binary.string()};
}

}  // namespace

bool portAccepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

ServerProcess::ServerProcess(const std::filesystem::path& binary, const std::filesystem::path& dir)
    : stderr_(dir / "server.stderr"),
      process_(commandOnceThePortIsFree(binary), dir, dir / "server.stdout", stderr_) {
  for (int i = 0; i < kStartAttempts; ++i) {
    if (auto e = process_.poll()) {
      throw std::runtime_error("graphics-examples ended before accepting (" + e->describe() +
                               "), stderr: " + stderrText());
    }
    if (portAccepts(kPort)) return;
    std::this_thread::sleep_for(kStartStep);
  }
  throw std::runtime_error("graphics-examples did not accept on port 8000 within 15 s");
}

std::string ServerProcess::stderrText() const {
  try {
    return readFile(stderr_);
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace e2e
