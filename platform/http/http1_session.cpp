#include "http1_session.hpp"

#include <boost/asio/write.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/rfc7230.hpp>

#include "date.hpp"
#include "invoke_handler.hpp"

namespace platform::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {
// What one read between requests asks for: the start of a request line, or all of a small one.
constexpr std::size_t kReadSize = 4096;
// What one read of a request body asks for.
constexpr std::size_t kBodyReadSize = 64 * 1024;
}  // namespace

Http1Session::Http1Session(beast::tcp_stream stream, beast::flat_buffer buffer,
                           const Config& config, IdleTrim::Hold hold)
    : hold_(std::move(hold)),
      stream_(std::move(stream)),
      buffer_(std::move(buffer)),
      config_(config),
      output_(stream_.socket(), config.texts, config.idleTimeout) {}

void Http1Session::start() {
  readHeader();
}

void Http1Session::newParser() {
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(boost::none);
  parser_->on_chunk_header(chunkLineCheck_);
}

// Line ends before a request line are passed over: some clients send one after a body they
// have already framed. The buffer then starts at the request line or is empty.
void Http1Session::dropLeadingLineEnds() {
  const auto bytes = static_cast<const char*>(buffer_.data().data());
  std::size_t n = 0;
  while (n < buffer_.size() && (bytes[n] == '\r' || bytes[n] == '\n')) ++n;
  buffer_.consume(n);
}

// One deadline for the whole header section, empty lines before it included, so a client
// that trickles bytes cannot hold the connection past it.
void Http1Session::readHeader() {
  newParser();
  stream_.expires_after(config_.idleTimeout);
  skipEmptyLines();
}

void Http1Session::skipEmptyLines() {
  dropLeadingLineEnds();
  if (buffer_.size() > 0) return parseBuffered();
  stream_.async_read_some(buffer_.prepare(beast::read_size(buffer_, kReadSize)),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            if (ec) return;  // closed, reset or timed out between requests
                            self->buffer_.commit(n);
                            self->skipEmptyLines();
                          });
}

// Goes on with the parser as it is: a header begun in the buffer is kept, not parsed anew.
void Http1Session::resumeHeader() {
  stream_.expires_after(config_.idleTimeout);
  parseHeader();
}

// Most headers are whole in what one read brought: parsed here at once, they are answered
// without another trip through the event loop.
void Http1Session::parseBuffered() {
  const beast::error_code ec = putHeader();
  if (ec == bhttp::error::need_more) return parseHeader();
  onHeader(ec);
}

// The buffer's bytes to the parser, which takes a header only whole (Beast bounds what it
// waits for by the header limit); a whole one is checked here, for the first request of a
// read and for those pipelined behind it alike.
beast::error_code Http1Session::putHeader() {
  beast::error_code ec;
  buffer_.consume(parser_->put(buffer_.data(), ec));
  if (!ec) ec = checkHeader(*parser_);
  if (!ec) headerFields_ = fieldsSize(*parser_);
  return ec;
}

// Reads until the header is whole, under the deadline its start set.
void Http1Session::parseHeader() {
  stream_.async_read_some(buffer_.prepare(beast::read_size(buffer_, kReadSize)),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            if (ec) return;  // closed, reset or timed out inside a header
                            self->buffer_.commit(n);
                            self->parseBuffered();
                          });
}

void Http1Session::onHeader(beast::error_code ec) {
  if (ec) return failRequest(ec);
  if (parser_->is_done()) return answer();
  // A client that asked waits for this before it sends the body it wants us to drain
  // (an HTTP/1.0 client gets no interim answer).
  const auto& fields = parser_->get();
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
  // One put then goes through every chunk the buffer holds, however small.
  parser_->eager(true);
  parseBody();
}

// All a read brought is parsed before the next read, the body's bytes through the drain
// buffer; a read is made only when the parser needs more input.
void Http1Session::parseBody() {
  while (buffer_.size() > 0 && !parser_->is_done()) {
    setDrainBuffer();
    beast::error_code ec;
    buffer_.consume(parser_->put(buffer_.data(), ec));
    if (ec == bhttp::error::need_more) break;
    if (ec && ec != bhttp::error::need_buffer) return failRequest(ec);
  }
  if (parser_->is_done()) return onBody();
  if (parser_->chunked()) {
    const auto unparsed = buffer_.data();
    const beast::error_code ec =
        checkUnparsedChunked({static_cast<const char*>(unparsed.data()), unparsed.size()});
    if (ec) return failRequest(ec);
  }
  stream_.expires_after(config_.idleTimeout);
  stream_.async_read_some(buffer_.prepare(beast::read_size(buffer_, kBodyReadSize)),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            if (ec) return;  // closed, reset or stalled inside a body
                            self->buffer_.commit(n);
                            self->parseBody();
                          });
}

void Http1Session::onBody() {
  const beast::error_code ec = checkTrailer(*parser_, headerFields_);
  if (ec) return failRequest(ec);
  answer();
}

// Answers the request the parser holds, then each pipelined one that is already whole in the
// buffer, so that their answers go out together.
void Http1Session::answer() {
  while (true) {
    if (queueAnswer()) return write(Then::close);
    if (const std::optional<Then> then = takePipelined()) return write(*then);
  }
}

// Queues the handler's answer to the parsed request; true when the connection ends after it.
bool Http1Session::queueAnswer() {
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
  output_.queue(std::move(response), currentHttpDate(), framing);
  return close;
}

// After an answer: parses the next request when it is in the buffer. Nothing when it can be
// answered in the same write (its header is whole and it has no body); otherwise what
// follows the write.
std::optional<Http1Session::Then> Http1Session::takePipelined() {
  dropLeadingLineEnds();
  if (output_.full() || buffer_.size() == 0) return Then::readHeader;
  newParser();
  const beast::error_code ec = putHeader();
  if (ec == bhttp::error::need_more) return Then::resumeHeader;
  if (!ec && parser_->is_done()) return std::nullopt;
  headerError_ = ec;
  return Then::haveHeader;
}

void Http1Session::write(Then then) {
  then_ = then;
  output_.send([self = shared_from_this()](beast::error_code ec) { self->onWrite(ec); });
}

void Http1Session::onWrite(beast::error_code ec) {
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
  output_.queue(plainResponse(400, "Bad Request"), currentHttpDate(), framing);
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
