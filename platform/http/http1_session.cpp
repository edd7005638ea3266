#include "http1_session.hpp"

#include <iterator>
#include <span>

#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>

#include "date.hpp"
#include "encode.hpp"
#include "handle.hpp"

namespace platform::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

Http1Session::Http1Session(beast::tcp_stream stream, beast::flat_buffer buffer,
                           const Config& config)
    : stream_(std::move(stream)), buffer_(std::move(buffer)), config_(config) {}

void Http1Session::start() {
  readHeader();
}

void Http1Session::readHeader() {
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(boost::none);
  stream_.expires_after(config_.idleTimeout);
  bhttp::async_read_header(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
}

void Http1Session::onHeader(beast::error_code ec) {
  if (ec) return failRequest(ec);
  const auto& fields = parser_->get();
  if (static_cast<std::size_t>(std::distance(fields.begin(), fields.end())) > kMaxHeaderFields) {
    return failRequest(bhttp::error::header_limit);
  }
  if (parser_->is_done()) return answer();
  // A client that asked waits for this before it sends the body it wants us to drain.
  if (bhttp::token_list{fields[bhttp::field::expect]}.exists("100-continue")) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    stream_.expires_after(config_.idleTimeout);
    return boost::asio::async_write(stream_,
                                    boost::asio::buffer(kContinue.data(), kContinue.size()),
                                    [self = shared_from_this()](beast::error_code e, std::size_t) {
                                      if (!e) self->readBody();
                                    });
  }
  readBody();
}

void Http1Session::setDrainBuffer() {
  auto& body = parser_->get().body();
  body.data = drain_.data();
  body.size = drain_.size();
}

void Http1Session::readBody() {
  setDrainBuffer();
  stream_.expires_after(config_.idleTimeout);
  bhttp::async_read_some(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
}

void Http1Session::onBody(beast::error_code ec) {
  if (ec == bhttp::error::need_buffer) ec = {};
  if (ec) return failRequest(ec);
  if (parser_->is_done()) return answer();
  readBody();
}

void Http1Session::answer() {
  const auto& message = parser_->get();
  request_.method = {message.method_string().data(), message.method_string().size()};
  request_.target = {message.target().data(), message.target().size()};
  request_.version = message.version() == 10 ? 10 : 11;
  splitQueryInto(request_.target, request_.query);
  response_ = invokeHandler(config_.handler, request_);

  // Without a length, an HTTP/1.0 body ends with the connection.
  const bool http10 = message.version() < 11;
  const bool close = http10 || !message.keep_alive();
  Http1Framing framing;
  framing.chunked = !http10;
  framing.headOnly = message.method() == bhttp::verb::head;
  framing.close = close;
  for (const Header& h : response_.headers) {
    if (beast::iequals(h.name, "Content-Length")) framing.chunked = false;
  }
  write(response_, framing, close);
}

void Http1Session::write(const Response& response, const Http1Framing& framing, bool close) {
  encodeHttp1(response, currentHttpDate(), framing, head_, out_);
  outStart_ = 0;
  writeSome(close);
}

// Written piecewise so that the timeout measures a write that stopped moving, not the time a
// large body takes to a slow but live reader.
void Http1Session::writeSome(bool close) {
  stream_.expires_after(config_.idleTimeout);
  stream_.async_write_some(
      std::span<const boost::asio::const_buffer>(out_.data() + outStart_, out_.size() - outStart_),
      [self = shared_from_this(), close](beast::error_code ec, std::size_t n) {
        if (ec) return self->onWrite(ec, close);
        auto& out = self->out_;
        while (self->outStart_ < out.size() && n >= out[self->outStart_].size()) {
          n -= out[self->outStart_].size();
          ++self->outStart_;
        }
        if (self->outStart_ == out.size()) return self->onWrite(ec, close);
        out[self->outStart_] += n;
        self->writeSome(close);
      });
}

void Http1Session::onWrite(beast::error_code ec, bool close) {
  response_ = Response();
  if (ec) return;  // the peer is gone or too slow: this connection ends here
  if (close) return lingerClose();
  readHeader();
}

void Http1Session::failRequest(beast::error_code ec) {
  // A clean end between requests, an end inside one, a timeout or a socket error: nothing to
  // answer. Anything else the parser rejects is a malformed request.
  if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message ||
      ec.category() != bhttp::make_error_code(bhttp::error::end_of_stream).category()) {
    return;
  }
  response_ = plainResponse(400, "Bad Request");
  Http1Framing framing;
  framing.chunked = false;
  framing.close = true;
  write(response_, framing, true);
}

void Http1Session::lingerClose() {
  beast::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  stream_.expires_after(std::min(config_.idleTimeout, kLingerTime));
  stream_.async_read_some(
      boost::asio::buffer(drain_),
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onLinger(ec); });
}

void Http1Session::onLinger(beast::error_code ec) {
  if (ec) return;
  // The expiry set in lingerClose bounds the whole drain, not each read.
  stream_.async_read_some(
      boost::asio::buffer(drain_),
      [self = shared_from_this()](beast::error_code e, std::size_t) { self->onLinger(e); });
}

}  // namespace platform::http
