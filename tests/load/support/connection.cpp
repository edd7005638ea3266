#include "connection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

#include "common/loopback.hpp"

namespace load {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::optional<std::string_view> field(std::string_view head, std::string_view name) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string_view::npos) {
    at += 2;
    const std::string_view line = head.substr(at, head.find("\r\n", at) - at);
    if (line.size() > name.size() && line[name.size()] == ':') {
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i) {
        same = (line[i] | 0x20) == (name[i] | 0x20);
      }
      if (same) {
        std::string_view value = line.substr(name.size() + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        return value;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

Connection::Connection(std::uint16_t port, int receiveBuffer)
    : fd_(testcommon::connectLoopback(port, receiveBuffer)) {}

Connection::Connection(Connection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      closed_(other.closed_),
      reset_(other.reset_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    closed_ = other.closed_;
    reset_ = other.reset_;
  }
  return *this;
}

Connection::~Connection() {
  close();
}

void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Connection::abort() {
  if (fd_ < 0) return;
  const linger hard{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close();
}

long Connection::sendNow(std::string_view bytes) {
  const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return static_cast<long>(n);
  return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

bool Connection::send(std::string_view bytes, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    const long n = sendNow(bytes);
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    if (bytes.empty()) break;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, remainingMs(deadline)) <= 0) return false;
  }
  return true;
}

bool Connection::receiveSome(milliseconds timeout) {
  if (closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char chunk[65536];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n > 0) {
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  closed_ = true;
  reset_ = n < 0;
  return false;
}

bool Connection::closedWithin(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!closed_) {
    const int left = remainingMs(deadline);
    if (left == 0) return false;
    receiveSome(milliseconds(left));
  }
  return true;
}

std::optional<Http1Response> Connection::readHttp1(milliseconds timeout, bool headOnly) {
  const auto deadline = Clock::now() + timeout;
  const auto more = [&] { return receiveSome(milliseconds(remainingMs(deadline))); };
  std::size_t headEnd;
  while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!more()) return std::nullopt;
  }
  Http1Response r;
  r.head = buffer_.substr(0, headEnd + 4);
  if (r.head.size() < 12 || !r.head.starts_with("HTTP/1.")) return std::nullopt;
  std::from_chars(r.head.data() + 9, r.head.data() + 12, r.status);
  std::size_t end = headEnd + 4;
  if (headOnly) {
  } else if (const auto length = field(r.head, "Content-Length")) {
    std::size_t n = 0;
    std::from_chars(length->data(), length->data() + length->size(), n);
    while (buffer_.size() < end + n) {
      if (!more()) return std::nullopt;
    }
    r.body = buffer_.substr(end, n);
    end += n;
  } else if (field(r.head, "Transfer-Encoding") == "chunked") {
    while (true) {
      std::size_t line;
      while ((line = buffer_.find("\r\n", end)) == std::string::npos) {
        if (!more()) return std::nullopt;
      }
      std::size_t size = 0;
      std::from_chars(buffer_.data() + end, buffer_.data() + line, size, 16);
      const std::size_t next = line + 2 + size + 2;
      while (buffer_.size() < next) {
        if (!more()) return std::nullopt;
      }
      r.body.append(buffer_, line + 2, size);
      end = next;
      if (size == 0) break;
    }
  } else {
    while (more()) {
    }
    if (!closed_) return std::nullopt;
    r.body = buffer_.substr(end);
    end = buffer_.size();
  }
  buffer_.erase(0, end);
  return r;
}

std::string get(std::string_view target, bool close) {
  std::string request = "GET ";
  request.append(target);
  request.append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  if (close) request.append("Connection: close\r\n");
  request.append("\r\n");
  return request;
}

}  // namespace load
