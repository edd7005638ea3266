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
    : stream_(std::move(stream)), buffer_(std::move(buffer)), config_(config) {
  responses_.reserve(kMaxQueuedAnswers);
}

void Http1Session::start() {
  readHeader();
}

void Http1Session::newParser() {
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(boost::none);
}

void Http1Session::readHeader() {
  newParser();
  resumeHeader();
}

// Goes on with the parser as it is: a header begun in the buffer is kept, not parsed anew.
void Http1Session::resumeHeader() {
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
  // A client that asked waits for this before it sends the body it wants us to drain
  // (an HTTP/1.0 client gets no interim answer).
  if (fields.version() >= 11 &&
      bhttp::token_list{fields[bhttp::field::expect]}.exists("100-continue")) {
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
  Response response = invokeHandler(config_.handler, request_);

  // Without a length, an HTTP/1.0 body ends with the connection.
  const bool http10 = message.version() < 11;
  const bool close = http10 || !message.keep_alive();
  Http1Framing framing;
  framing.chunked = !http10;
  framing.headOnly = message.method() == bhttp::verb::head;
  framing.close = close;
  for (const Header& h : response.headers) {
    if (beast::iequals(h.name, "Content-Length")) framing.chunked = false;
  }
  queue(std::move(response), framing);
  if (close) return write(Then::close);
  if (responses_.size() == kMaxQueuedAnswers || buffer_.size() == 0) {
    return write(Then::readHeader);
  }

  // A pipelined request is waiting in the buffer: when its header is complete and it has no
  // body, answer it now and send both answers together.
  newParser();
  beast::error_code ec;
  buffer_.consume(parser_->put(buffer_.data(), ec));
  if (ec == bhttp::error::need_more) return write(Then::resumeHeader);
  if (!ec && parser_->is_done() &&
      static_cast<std::size_t>(std::distance(parser_->get().begin(), parser_->get().end())) <=
          kMaxHeaderFields) {
    return answer();
  }
  headerError_ = ec;
  write(Then::haveHeader);
}

void Http1Session::queue(Response response, const Http1Framing& framing) {
  responses_.push_back(std::move(response));
  encodeHttp1(responses_.back(), currentHttpDate(), framing, heads_[responses_.size() - 1], out_);
}

void Http1Session::write(Then then) {
  then_ = then;
  outStart_ = 0;
  writeSome();
}

// Written piecewise so that the timeout measures a write that stopped moving, not the time a
// large body takes to a slow but live reader.
void Http1Session::writeSome() {
  stream_.expires_after(config_.idleTimeout);
  stream_.async_write_some(
      std::span<const boost::asio::const_buffer>(out_.data() + outStart_, out_.size() - outStart_),
      [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        if (ec) return self->onWrite(ec);
        auto& out = self->out_;
        while (self->outStart_ < out.size() && n >= out[self->outStart_].size()) {
          n -= out[self->outStart_].size();
          ++self->outStart_;
        }
        if (self->outStart_ == out.size()) return self->onWrite(ec);
        out[self->outStart_] += n;
        self->writeSome();
      });
}

void Http1Session::onWrite(beast::error_code ec) {
  out_.clear();
  responses_.clear();
  if (ec) return;  // the peer is gone or too slow: this connection ends here
  switch (then_) {
    case Then::readHeader:
      return readHeader();
    case Then::resumeHeader:
      return resumeHeader();
    case Then::haveHeader:
      return onHeader(headerError_);
    case Then::close:
      return lingerClose();
  }
}

void Http1Session::failRequest(beast::error_code ec) {
  // A clean end between requests, an end inside one, a timeout or a socket error: nothing to
  // answer. Anything else the parser rejects is a malformed request.
  if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message ||
      ec.category() != bhttp::make_error_code(bhttp::error::end_of_stream).category()) {
    return;
  }
  Http1Framing framing;
  framing.chunked = false;
  framing.close = true;
  queue(plainResponse(400, "Bad Request"), framing);
  write(Then::close);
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
