#include "raw_connection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "common/loopback.hpp"
#include "server_process.hpp"

namespace e2e {

namespace {

std::size_t parseHex(std::string_view s) {
  // Chunk extensions after ';' carry nothing for us.
  s = s.substr(0, s.find(';'));
  if (s.empty() || s.size() > 15) throw std::runtime_error("bad chunk size line");
  std::size_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      throw std::runtime_error("bad chunk size line: " + std::string(s));
    }
    v = v * 16 + static_cast<std::size_t>(d);
  }
  return v;
}

}  // namespace

RawConnection::RawConnection(std::chrono::milliseconds budget)
    : fd_(testcommon::connectLoopback(kPort)),
      deadline_(std::chrono::steady_clock::now() + budget) {}

RawConnection::~RawConnection() {
  ::close(fd_);
}

void RawConnection::send(std::string_view bytes) {
  testcommon::sendAll(fd_, bytes);
}

bool RawConnection::fill() {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("no answer within the time allowed");
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::system_error(errno, std::generic_category(), "poll");
    if (ready == 0) continue;  // the deadline check above ends this
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // A reset after the whole answer is the peer's business; to the reader it ends the stream.
    if (n < 0 && errno == ECONNRESET) return false;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "recv");
    if (n == 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

std::string RawConnection::take(std::size_t n) {
  while (buffer_.size() < n) {
    if (!fill()) throw std::runtime_error("connection closed in the middle of a response");
  }
  std::string out = buffer_.substr(0, n);
  buffer_.erase(0, n);
  return out;
}

RawResponse RawConnection::readResponse(bool toHead) {
  std::size_t end;
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) {
      throw std::runtime_error("connection closed before a complete response head, got: " +
                               buffer_);
    }
  }
  RawResponse r;
  r.head = parseHead(take(end + 4));
  const int status = r.head.status();
  if (toHead || (status >= 100 && status < 200) || status == 204 || status == 304) return r;
  const auto te = r.head.field("Transfer-Encoding");
  const auto cl = r.head.field("Content-Length");
  if (te) {
    if (*te != "chunked") throw std::runtime_error("unexpected Transfer-Encoding " + *te);
    r.chunked = true;
    for (;;) {
      std::size_t eol;
      while ((eol = buffer_.find("\r\n")) == std::string::npos) {
        if (!fill()) throw std::runtime_error("connection closed inside a chunk size line");
      }
      const std::size_t size = parseHex(take(eol + 2).substr(0, eol));
      if (size == 0) break;
      r.body += take(size);
      if (take(2) != "\r\n") throw std::runtime_error("chunk data not followed by CRLF");
    }
    // No trailer fields are expected: the last chunk is followed by the blank line.
    if (take(2) != "\r\n") throw std::runtime_error("trailer after the last chunk");
  } else if (cl) {
    r.body = take(std::stoul(*cl));
  } else {
    r.closeDelimited = true;
    while (fill()) {
    }
    r.body = std::move(buffer_);
    buffer_.clear();
  }
  return r;
}

bool RawConnection::closesWithNothingMore() {
  return buffer_.empty() && !fill();
}

}  // namespace e2e
