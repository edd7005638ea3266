// Writing: nghttp2's frames gathered into one write, sent as far as the socket takes them,
// then the rest once it has room again.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <span>

#include "http2_session.hpp"

namespace platform::http {

namespace asio = boost::asio;

namespace {

constexpr std::size_t kCorkBytes = 256 * 1024;

Http2Session* sessionOf(void* p) {
  return static_cast<Http2Session*>(p);
}

}  // namespace

void Http2Session::flush() {
  while (!writing_ && !closed_) {
    if (nghttp2_session_send(session_) != 0) return close();
    if (segments_.empty()) {
      retired_.clear();  // no write refers to their bytes
      const bool more = nghttp2_session_want_write(session_) ||
                        (!peerDone_ && nghttp2_session_want_read(session_));
      if (!more) close();
      return;
    }
    beginWrite();
    if (!sendSome()) return;  // to go on in onWritable
    endWrite();
  }
}

void Http2Session::beginWrite() {
  out_.clear();
  for (const Segment& s : segments_) {
    out_.emplace_back(s.external ? s.external : staged_.data() + s.offset, s.size);
  }
  outAt_ = 0;
  writing_ = true;
  writeDeadline_ = Clock::now() + config_.idleTimeout;
  // A large write goes out corked: the kernel then sends only full segments until the
  // write ends, instead of a short one at every sendmsg boundary.
  if (queued_ >= kCorkBytes) setCork(true);
}

// Sends what the socket takes now. True once the whole write is sent; false when it waits
// for room (onWritable goes on) or the connection has ended.
bool Http2Session::sendSome() {
  while (outAt_ < out_.size()) {
    boost::system::error_code ec;
    std::size_t n =
        socket_.write_some(std::span<const asio::const_buffer>(out_).subspan(outAt_), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      socket_.async_wait(
          asio::socket_base::wait_write,
          [self = shared_from_this()](boost::system::error_code e) { self->onWritable(e); });
      return false;
    }
    if (ec) {
      close();
      return false;
    }
    // Every byte moved is progress: the deadline measures a write that moves none.
    writeDeadline_ = Clock::now() + config_.idleTimeout;
    for (; n > 0 && n >= out_[outAt_].size(); ++outAt_) n -= out_[outAt_].size();
    if (n > 0) out_[outAt_] += n;
  }
  return true;
}

void Http2Session::onWritable(boost::system::error_code ec) {
  if (closed_) return;
  if (ec) return close();
  if (!sendSome()) return;
  endWrite();
  flush();
  maybeRead();
}

void Http2Session::endWrite() {
  writing_ = false;
  if (corked_) setCork(false);
  staged_.clear();
  segments_.clear();
  out_.clear();
  queued_ = 0;
  retired_.clear();
  if (writeCarriesAnswers_) {
    writeCarriesAnswers_ = false;
    touchIdle();
  }
  wakeSooner();
}

void Http2Session::setCork(bool on) {
  const int value = on ? 1 : 0;
  ::setsockopt(socket_.native_handle(), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
  corked_ = on;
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

}  // namespace platform::http
