#include "test_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace platform::http::testing {

RunningServer::RunningServer(Handler handler, std::chrono::milliseconds idle, unsigned threads)
    : server_(ServerOptions{0, idle, threads}, std::move(handler)),
      thread_([this] { server_.run(); }) {}

RunningServer::~RunningServer() {
  server_.stop();
  thread_.join();
}

Client::Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) throw std::system_error(errno, std::system_category(), "socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int e = errno;
    ::close(fd_);
    throw std::system_error(e, std::system_category(), "connect");
  }
}

Client::~Client() {
  ::close(fd_);
}

void Client::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) throw std::system_error(errno, std::system_category(), "send");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Client::shutdownSend() {
  ::shutdown(fd_, SHUT_WR);
}

bool Client::fill(std::chrono::milliseconds timeout) {
  if (closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char chunk[65536];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::string Client::readResponse(bool headOnly) {
  const auto wait = std::chrono::seconds(10);
  std::size_t end;
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill(wait)) return {};
  }
  const std::string head = buffer_.substr(0, end + 4);
  std::size_t total = end + 4;
  auto field = [&](std::string_view name) -> std::optional<std::string> {
    auto at = head.find("\r\n" + std::string(name) + ": ");
    if (at == std::string::npos) return std::nullopt;
    at += name.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
  };
  if (headOnly) {
  } else if (auto length = field("Content-Length")) {
    total += std::stoul(*length);
    while (buffer_.size() < total) {
      if (!fill(wait)) return {};
    }
  } else if (field("Transfer-Encoding") == "chunked") {
    std::size_t at = total;
    while (true) {
      std::size_t line;
      while ((line = buffer_.find("\r\n", at)) == std::string::npos) {
        if (!fill(wait)) return {};
      }
      const std::size_t size = std::stoul(buffer_.substr(at, line - at), nullptr, 16);
      at = line + 2 + size + 2;
      while (buffer_.size() < at) {
        if (!fill(wait)) return {};
      }
      if (size == 0) break;
    }
    total = at;
  } else {
    while (fill(wait)) {
    }
    total = buffer_.size();
  }
  std::string response = buffer_.substr(0, total);
  buffer_.erase(0, total);
  return response;
}

std::string Client::readToClose(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!closed_ && std::chrono::steady_clock::now() < until) {
    fill(std::chrono::duration_cast<std::chrono::milliseconds>(until -
                                                               std::chrono::steady_clock::now()));
  }
  std::string all = std::move(buffer_);
  buffer_.clear();
  return all;
}

bool Client::closedWithin(std::chrono::milliseconds timeout) {
  readToClose(timeout);
  return closed_;
}

std::string chunked(std::string_view text) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", text.size());
  return text.empty() ? std::string("0\r\n\r\n")
                      : std::string(size) + std::string(text) + "\r\n0\r\n\r\n";
}

std::string runCommand(const std::string& command, int& status) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed: " + command);
  std::string out;
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  status = ::pclose(pipe);
  return out;
}

std::string patternText(std::size_t size) {
  std::string text(size, '\0');
  std::uint32_t x = 12345;
  for (auto& c : text) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  return text;
}

}  // namespace platform::http::testing
