#include "http2_session.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include <boost/asio/write.hpp>

#include "date.hpp"
#include "handle.hpp"

namespace platform::http {

namespace asio = boost::asio;

struct Http2Session::Stream {
  std::int32_t id = 0;
  std::string method;
  std::string path;
  Response response;
  std::size_t reserved = 0;  // body bytes nghttp2 has been promised
  std::size_t piece = 0;     // where the next DATA payload starts
  std::size_t pieceOffset = 0;
};

namespace {

constexpr std::size_t kCorkBytes = 256 * 1024;

Http2Session* sessionOf(void* p) {
  return static_cast<Http2Session*>(p);
}

nghttp2_nv header(std::string_view name, std::string_view value) {
  return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
          reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(),
          value.size(), NGHTTP2_NV_FLAG_NONE};
}

}  // namespace

Http2Session::Http2Session(asio::ip::tcp::socket socket, boost::beast::flat_buffer received,
                           const Config& config, IdleTrim::Hold hold)
    : hold_(std::move(hold)),
      socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      received_(std::move(received)),
      config_(config) {
  nghttp2_session_callbacks* callbacks = nullptr;
  nghttp2_session_callbacks_new(&callbacks);
  nghttp2_session_callbacks_set_send_callback(callbacks, &Http2Session::onSend);
  nghttp2_session_callbacks_set_send_data_callback(callbacks, &Http2Session::onSendData);
  nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &Http2Session::onBeginHeaders);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, &Http2Session::onHeader);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &Http2Session::onFrameRecv);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &Http2Session::onStreamClose);
  nghttp2_session_server_new(&session_, callbacks, this);
  nghttp2_session_callbacks_del(callbacks);
}

Http2Session::~Http2Session() {
  nghttp2_session_del(session_);
}

void Http2Session::start() {
  const nghttp2_settings_entry settings[] = {
      {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams}};
  nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
  touch();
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

void Http2Session::flush() {
  if (writing_ || closed_) return;
  if (nghttp2_session_send(session_) != 0) return close();
  if (segments_.empty()) {
    const bool more =
        nghttp2_session_want_write(session_) || (!peerDone_ && nghttp2_session_want_read(session_));
    if (!more) close();
    return;
  }
  out_.clear();
  for (const Segment& s : segments_) {
    out_.emplace_back(s.external ? s.external : staged_.data() + s.offset, s.size);
  }
  writing_ = true;
  // A large write goes out corked: the kernel then sends only full segments until the
  // write ends, instead of a short one at every sendmsg boundary (asio sends 64 buffers at
  // a time). That took a sixth off the CPU time of the ex6 page.
  if (queued_ >= kCorkBytes) setCork(true);
  retiredInFlight_ = std::move(retiring_);
  retiring_.clear();
  asio::async_write(socket_, out_,
                    [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                      self->onWrite(ec);
                    });
}

void Http2Session::onWrite(boost::system::error_code ec) {
  writing_ = false;
  if (corked_) setCork(false);
  staged_.clear();
  segments_.clear();
  queued_ = 0;
  retiredInFlight_.clear();
  retiring_.clear();
  if (closed_) return;
  if (ec) return close();
  touch();
  flush();
  maybeRead();
}

void Http2Session::setCork(bool on) {
  const int value = on ? 1 : 0;
  ::setsockopt(socket_.native_handle(), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
  corked_ = on;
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
  touch();
  if (!receive(readBuffer_.data(), n)) return close();
  flush();
  maybeRead();
}

// The timer is armed once and re-armed from its own handler, so activity only moves the
// deadline instead of cancelling and re-queueing a wait per read.
void Http2Session::touch() {
  deadline_ = std::chrono::steady_clock::now() + config_.idleTimeout;
  if (!timerWaiting_) waitTimer();
}

void Http2Session::waitTimer() {
  timerWaiting_ = true;
  timer_.expires_at(std::min(deadline_, headerDeadline_));
  timer_.async_wait([self = shared_from_this()](boost::system::error_code) {
    self->timerWaiting_ = false;
    self->onTimer();
  });
}

void Http2Session::onTimer() {
  if (closed_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < deadline_ && now < headerDeadline_) return waitTimer();
  if (goingAway_ || writing_) return close();  // the peer does not read or left
  goingAway_ = true;
  headerDeadline_ = kNoDeadline;
  nghttp2_session_terminate_session(session_, NGHTTP2_NO_ERROR);
  deadline_ = std::chrono::steady_clock::now() + std::min(config_.idleTimeout, kLingerTime);
  waitTimer();
  flush();
}

void Http2Session::close() {
  if (closed_) return;
  closed_ = true;
  timer_.cancel();
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void Http2Session::answer(Stream& stream) {
  Request request;
  request.method = stream.method;
  request.target = stream.path;
  request.version = 20;
  splitQueryInto(request.target, request.query);
  stream.response = invokeHandler(config_.handler, request);
  const Response& response = stream.response;

  char status[8];
  const auto end = std::to_chars(status, status + sizeof status, response.status).ptr;
  std::vector<std::string> names;
  names.reserve(response.headers.size());
  std::vector<nghttp2_nv> nva;
  nva.reserve(3 + response.headers.size());
  nva.push_back(header(":status", {status, static_cast<std::size_t>(end - status)}));
  nva.push_back(header("server", kServerName));
  nva.push_back(header("date", currentHttpDate()));
  for (const Header& h : response.headers) {
    std::string& name = names.emplace_back(h.name);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // HTTP/2 frames the body itself; these would only contradict it.
    if (name == "connection" || name == "transfer-encoding" || name == "keep-alive") continue;
    nva.push_back(header(name, h.value));
  }
  nghttp2_data_provider provider{};
  provider.source.ptr = &stream;
  provider.read_callback = &Http2Session::onReadData;
  const bool withBody = stream.method != "HEAD" && !response.body.empty();
  nghttp2_submit_response(session_, stream.id, nva.data(), nva.size(),
                          withBody ? &provider : nullptr);
}

ssize_t Http2Session::onSend(nghttp2_session*, const std::uint8_t* data, std::size_t length, int,
                             void* p) {
  Http2Session& self = *sessionOf(p);
  if (self.queued_ >= kMaxHttp2WriteBytes || self.staged_.size() >= kMaxHttp2StagedBytes) {
    return NGHTTP2_ERR_WOULDBLOCK;
  }
  self.segments_.push_back({nullptr, self.staged_.size(), length});
  self.staged_.append(reinterpret_cast<const char*>(data), length);
  self.queued_ += length;
  return static_cast<ssize_t>(length);
}

int Http2Session::onSendData(nghttp2_session*, nghttp2_frame* frame, const std::uint8_t* framehd,
                             std::size_t length, nghttp2_data_source* source, void* p) {
  Http2Session& self = *sessionOf(p);
  if (self.queued_ >= kMaxHttp2WriteBytes || self.staged_.size() >= kMaxHttp2StagedBytes) {
    return NGHTTP2_ERR_WOULDBLOCK;
  }
  Stream& stream = *static_cast<Stream*>(source->ptr);
  const std::size_t padlen = frame->data.padlen;
  self.segments_.push_back({nullptr, self.staged_.size(), 9});
  self.staged_.append(reinterpret_cast<const char*>(framehd), 9);
  if (padlen > 0) {
    self.segments_.push_back({nullptr, self.staged_.size(), 1});
    self.staged_.push_back(static_cast<char>(padlen - 1));
  }
  const auto& pieces = stream.response.body.pieces();
  std::size_t left = length;
  while (left > 0 && stream.piece < pieces.size()) {
    const std::string_view v = pieces[stream.piece].view();
    const std::size_t n = std::min(left, v.size() - stream.pieceOffset);
    if (n > 0) self.segments_.push_back({v.data() + stream.pieceOffset, 0, n});
    left -= n;
    stream.pieceOffset += n;
    if (stream.pieceOffset == v.size()) {
      ++stream.piece;
      stream.pieceOffset = 0;
    }
  }
  if (padlen > 1) {
    self.segments_.push_back({nullptr, self.staged_.size(), padlen - 1});
    self.staged_.append(padlen - 1, '\0');
  }
  self.queued_ += 9 + length + padlen;
  return 0;
}

ssize_t Http2Session::onReadData(nghttp2_session*, std::int32_t, std::uint8_t*, std::size_t length,
                                 std::uint32_t* flags, nghttp2_data_source* source, void*) {
  Stream& stream = *static_cast<Stream*>(source->ptr);
  const std::size_t n = std::min(length, stream.response.body.size() - stream.reserved);
  stream.reserved += n;
  *flags |= NGHTTP2_DATA_FLAG_NO_COPY;
  if (stream.reserved == stream.response.body.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(n);
}

int Http2Session::onBeginHeaders(nghttp2_session* session, const nghttp2_frame* frame, void* p) {
  Http2Session& self = *sessionOf(p);
  // The read that brought this frame has just moved the idle deadline: the block must be
  // whole by then too. The timer waits for no later a time, so it sees this when it wakes.
  self.headerDeadline_ = self.deadline_;
  if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
  auto stream = std::make_unique<Stream>();
  stream->id = frame->hd.stream_id;
  nghttp2_session_set_stream_user_data(session, stream->id, stream.get());
  self.streams_[stream->id] = std::move(stream);
  return 0;
}

int Http2Session::onHeader(nghttp2_session* session, const nghttp2_frame* frame,
                           const std::uint8_t* name, std::size_t namelen, const std::uint8_t* value,
                           std::size_t valuelen, std::uint8_t, void*) {
  if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
  auto* stream =
      static_cast<Stream*>(nghttp2_session_get_stream_user_data(session, frame->hd.stream_id));
  if (!stream) return 0;
  const std::string_view n(reinterpret_cast<const char*>(name), namelen);
  const std::string_view v(reinterpret_cast<const char*>(value), valuelen);
  if (n == ":method") stream->method = v;
  if (n == ":path") stream->path = v;
  return 0;
}

int Http2Session::onFrameRecv(nghttp2_session* session, const nghttp2_frame* frame, void* p) {
  // No frame can come between the parts of a header block, so any whole frame ends one:
  // a HEADERS frame is reported once its block is complete.
  sessionOf(p)->headerDeadline_ = kNoDeadline;
  const bool requestDone = (frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
                           (frame->hd.flags & NGHTTP2_FLAG_END_STREAM);
  if (!requestDone) return 0;
  auto* stream =
      static_cast<Stream*>(nghttp2_session_get_stream_user_data(session, frame->hd.stream_id));
  if (stream) sessionOf(p)->answer(*stream);
  return 0;
}

int Http2Session::onStreamClose(nghttp2_session*, std::int32_t id, std::uint32_t, void* p) {
  Http2Session& self = *sessionOf(p);
  const auto it = self.streams_.find(id);
  if (it == self.streams_.end()) return 0;
  self.retiring_.push_back(std::move(it->second));
  self.streams_.erase(it);
  return 0;
}

}  // namespace platform::http
