/*
 * Tells HTTP/1 from HTTP/2 on a fresh connection and passes it to the right session.
 * serveConnection sets socket options and starts a Detector, which reads until the buffered bytes
 * either differ from the HTTP/2 preface or contain it whole. Socket, buffered bytes and idle hold
 * then move to the session, and the Detector goes away with its last callback.
 */
#include "connection.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "http1_session.hpp"
#include "http2_session.hpp"

namespace platform::http {
namespace {

namespace beast = boost::beast;

constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

enum class Protocol { undecided, http1, http2 };

// Compares just the common length, so the answer can come early: "G" is HTTP/1 at once, "P" stays
// undecided, and "PO" settles on HTTP/1.
Protocol detect(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kPreface.size());
  if (bytes.substr(0, n) != kPreface.substr(0, n)) return Protocol::http1;
  return n == kPreface.size() ? Protocol::http2 : Protocol::undecided;
}

class Detector : public std::enable_shared_from_this<Detector> {
 public:
  Detector(boost::asio::ip::tcp::socket socket, const Config& config, PerThread& thread)
      : hold_(thread.idle.hold()),
        stream_(std::move(socket)),
        config_(config),
        deadline_(std::chrono::steady_clock::now() + config.idleTimeout) {}

  // One deadline for all the first bytes, so a peer cannot hold the connection by trickling
  // them.
  void read() {
    stream_.expires_at(deadline_);
    // The callback's shared pointer is what keeps the Detector alive between reads.
    stream_.async_read_some(
        buffer_.prepare(1024),
        [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->onRead(ec, n); });
  }

 private:
  void onRead(beast::error_code ec, std::size_t n) {
    // Returning without another read drops the last reference, which closes the socket; a passed
    // deadline ends up here too.
    if (ec) return;
    buffer_.commit(n);
    const auto data = buffer_.cdata();
    switch (detect({static_cast<const char*>(data.data()), data.size()})) {
      case Protocol::undecided:
        return read();
      case Protocol::http1:
        return std::make_shared<Http1Session>(std::move(stream_), std::move(buffer_), config_,
                                              std::move(hold_))
            ->start();
      case Protocol::http2:
        // The session gets the bare socket, so the stream's detection deadline is lifted before
        // the release.
        stream_.expires_never();
        return std::make_shared<Http2Session>(stream_.release_socket(), std::move(buffer_), config_,
                                              std::move(hold_))
            ->start();
    }
  }

  IdleTrim::Hold hold_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  const Config& config_;
  const std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

void serveConnection(boost::asio::ip::tcp::socket socket, const Config& config, PerThread& thread) {
  boost::system::error_code ignored;
  socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
  if (config.sendBufferBytes > 0) {
    socket.set_option(boost::asio::socket_base::send_buffer_size(config.sendBufferBytes), ignored);
  }
  std::make_shared<Detector>(std::move(socket), config, thread)->read();
}

}  // namespace platform::http
