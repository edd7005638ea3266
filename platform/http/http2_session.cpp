#include "http2_session.hpp"

#include <algorithm>

namespace platform::http {

namespace asio = boost::asio;

Http2Session::Http2Session(asio::ip::tcp::socket socket, boost::beast::flat_buffer received,
                           const Config& config, IdleTrim::Hold hold)
    : hold_(std::move(hold)),
      socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      received_(std::move(received)),
      config_(config) {
  nghttp2_session_callbacks* callbacks = nullptr;
  nghttp2_option* option = nullptr;
  // Without either, session_ stays null and start() ends the connection.
  if (nghttp2_session_callbacks_new(&callbacks) != 0) return;
  if (nghttp2_option_new(&option) != 0) {
    nghttp2_session_callbacks_del(callbacks);
    return;
  }
  nghttp2_session_callbacks_set_send_callback(callbacks, &Http2Session::onSend);
  nghttp2_session_callbacks_set_send_data_callback(callbacks, &Http2Session::onSendData);
  nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &Http2Session::onBeginHeaders);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, &Http2Session::onHeader);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &Http2Session::onDataChunk);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &Http2Session::onFrameRecv);
  nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, &Http2Session::onFrameSend);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &Http2Session::onStreamClose);
  // Requests are checked by Http2Request, which can answer a malformed one with 400 where
  // nghttp2's checks could only reset its stream. Everything else nghttp2 checks stays on:
  // frames, HPACK, flow control, the limits on CONTINUATION, resets, SETTINGS and PING.
  nghttp2_option_set_no_http_messaging(option, 1);
  if (nghttp2_session_server_new2(&session_, callbacks, this, option) != 0) session_ = nullptr;
  nghttp2_option_del(option);
  nghttp2_session_callbacks_del(callbacks);
}

Http2Session::~Http2Session() {
  nghttp2_session_del(session_);
}

void Http2Session::start() {
  if (!session_) return close();
  const nghttp2_settings_entry settings[] = {
      {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams},
      {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, kHeaderLimit}};
  if (nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings)) != 0) {
    return close();
  }
  boost::system::error_code ec;
  // Writes go out as far as the socket takes them at once, then wait for room.
  socket_.non_blocking(true, ec);
  if (ec) return close();
  readAt_ = Clock::now();
  touchIdle();
  waitTimer();
  const auto data = received_.cdata();
  if (!receive(static_cast<const char*>(data.data()), data.size())) return close();
  received_ = {};
  flush();
  maybeRead();
}

bool Http2Session::receive(const char* data, std::size_t size) {
  const auto rv =
      nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(data), size);
  return rv >= 0;
}

void Http2Session::maybeRead() {
  if (reading_ || closed_ || peerDone_) return;
  // Back-pressure: while the socket takes our bytes slower than nghttp2 makes them, reading
  // more requests would only queue more output.
  if (writing_ && nghttp2_session_want_write(session_)) return;
  if (!nghttp2_session_want_read(session_)) return;
  reading_ = true;
  socket_.async_read_some(asio::buffer(readBuffer_),
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                            self->onRead(ec, n);
                          });
}

void Http2Session::onRead(boost::system::error_code ec, std::size_t n) {
  reading_ = false;
  if (closed_) return;
  if (ec == asio::error::eof) {
    // The peer has said all it will: answer what it asked, then close.
    peerDone_ = true;
    return flush();
  }
  if (ec) return close();
  readAt_ = Clock::now();
  if (!receive(readBuffer_.data(), n)) return close();
  flush();
  maybeRead();
}

// Only what belongs to a request calls this: frames of open streams, and the end of a
// write that carried answers. PING, SETTINGS and the like leave a connection idle.
void Http2Session::touchIdle() {
  if (!goingAway_) idleDeadline_ = Clock::now() + config_.idleTimeout;
}

// While a write is under way, only its progress counts; the idle time starts after it.
Http2Session::Clock::time_point Http2Session::nextWake() const {
  return std::min({writing_ ? writeDeadline_ : idleDeadline_, headerDeadline_, closeDeadline_});
}

// The timer is armed once and re-armed from its own handler, so activity only moves the
// deadlines instead of cancelling and re-queueing a wait per read. Deadlines only move
// later, except when a write ends: wakeSooner() then cuts the wait short.
void Http2Session::waitTimer() {
  timerWaiting_ = true;
  timer_.expires_at(nextWake());
  timer_.async_wait([self = shared_from_this()](boost::system::error_code) {
    self->timerWaiting_ = false;
    self->onTimer();
  });
}

void Http2Session::wakeSooner() {
  if (timerWaiting_ && nextWake() < timer_.expiry()) timer_.cancel();
}

void Http2Session::onTimer() {
  if (closed_) return;
  const auto now = Clock::now();
  if (now >= closeDeadline_) return close();
  if (writing_ && now >= writeDeadline_) return close();  // the peer does not read
  const bool idle = !writing_ && now >= idleDeadline_;
  if (!idle && now < headerDeadline_) return waitTimer();
  goAway(NGHTTP2_NO_ERROR);
  waitTimer();
  flush();
}

// Says GOAWAY, and closes once it is sent, or after a short linger if it cannot be.
void Http2Session::goAway(std::uint32_t code) {
  if (goingAway_) return;
  goingAway_ = true;
  idleDeadline_ = headerDeadline_ = kNoDeadline;
  closeDeadline_ = Clock::now() + std::min(config_.idleTimeout, kLingerTime);
  wakeSooner();
  if (nghttp2_session_terminate_session(session_, code) != 0) close();
}

void Http2Session::resetStream(std::int32_t id, std::uint32_t code) {
  if (nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, code) != 0) {
    goAway(NGHTTP2_INTERNAL_ERROR);
  }
}

void Http2Session::close() {
  if (closed_) return;
  closed_ = true;
  timer_.cancel();
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

}  // namespace platform::http
