/*
 * Runs a server in a background thread and talks to it through a raw socket, with helpers for
 * building and checking answers. Client gathers received bytes in buffer_ through fill;
 * readResponse cuts one answer off the front and leaves the rest for the next call, while
 * readToClose takes everything. closed_ is set once the peer has ended the connection or recv has
 * failed, and from then on fill reads no more.
 */
#include "test_client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/loopback.hpp"

namespace platform::http::testing {

// Port 0 lets the system choose a free port. server_ is declared before thread_, so it is complete
// when the thread calls run.
RunningServer::RunningServer(Handler handler, std::chrono::milliseconds idle, unsigned threads)
    : server_(ServerOptions{0, idle, threads}, std::move(handler)),
      thread_([this] { server_.run(); }) {}

RunningServer::~RunningServer() {
  // Must come before join, which waits for run to return.
  server_.stop();
  thread_.join();
}

Client::Client(std::uint16_t port) : fd_(testcommon::connectLoopback(port)) {}

Client::~Client() {
  ::close(fd_);
}

void Client::send(std::string_view bytes) {
  testcommon::sendAll(fd_, bytes);
}

void Client::shutdownSend() {
  ::shutdown(fd_, SHUT_WR);
}

bool Client::fill(std::chrono::milliseconds timeout) {
  if (closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  // A timeout gives false but leaves closed_ unset, so a later call can still receive.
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

// The 10 s limit applies to each wait for more bytes, not to the whole answer. When it returns
// empty, the partial bytes stay in buffer_.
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
    // Skips the line end, the name and ": ", hence the 4. Names are matched with their exact case.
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
    // at stands on a size line. For "5\r\nhello\r\n0\r\n\r\n", counted from 0, the line ends at 1
    // and at moves to 1 + 2 + 5 + 2 = 10; there the size is 0 and at ends at 15, the full length.
    std::size_t at = total;
    while (true) {
      std::size_t line;
      while ((line = buffer_.find("\r\n", at)) == std::string::npos) {
        if (!fill(wait)) return {};
      }
      // Parsing stops at the first character that is no hex digit, so a chunk extension does no
      // harm.
      const std::size_t size = std::stoul(buffer_.substr(at, line - at), nullptr, 16);
      at = line + 2 + size + 2;
      while (buffer_.size() < at) {
        if (!fill(wait)) return {};
      }
      if (size == 0) break;
    }
    total = at;
  } else {
    // Without a stated length the answer runs to the close; 10 s of silence end it too.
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
  // A moved-from string has unspecified content, so it is emptied explicitly.
  buffer_.clear();
  return all;
}

bool Client::closedWithin(std::chrono::milliseconds timeout) {
  // The bytes read meanwhile are dropped, so any answer still wanted has to be read before.
  readToClose(timeout);
  return closed_;
}

std::string chunked(std::string_view text) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", text.size());
  // An empty text gets the last chunk only, since a chunk of size 0 would already end the body.
  return text.empty() ? std::string("0\r\n\r\n")
                      : std::string(size) + std::string(text) + "\r\n0\r\n\r\n";
}

std::string withoutDate(const std::string& response) {
  const std::size_t head = response.find("\r\n\r\n");
  const std::size_t at = response.find("\r\nDate: ");
  // A match after the blank line belongs to the body and is left alone.
  if (at == std::string::npos || at >= head) return response;
  // Put together rather than replaced in place, which GCC 12 warns of falsely (-Wrestrict).
  std::string out = response.substr(0, at + 8);
  out += '*';
  out.append(response, response.find("\r\n", at + 8));
  return out;
}

std::string patternText(std::size_t size) {
  std::string text(size, '\0');
  std::uint32_t x = 12345;
  for (auto& c : text) {
    // Unsigned overflow wraps by definition, so the fixed start value gives the same text on every
    // call.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  return text;
}

bool isImfFixdate(std::string_view date) {
  // In the shape, '9' stands for a digit and '-' for a day or month name; the rest is literal.
  constexpr std::string_view kShape = "---, 99 --- 9999 99:99:99 GMT";
  static constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu",
                                                            "Fri", "Sat", "Sun"};
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (date.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(date[i])) != 0;
    if (kShape[i] == '9' ? !digit : kShape[i] != '-' && kShape[i] != date[i]) return false;
  }
  const auto named = [](const auto& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  return named(kDays, date.substr(0, 3)) && named(kMonths, date.substr(8, 3));
}

}  // namespace platform::http::testing
