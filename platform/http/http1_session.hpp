#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "config.hpp"
#include "encode.hpp"
#include "idle_trim.hpp"
#include "request_checks.hpp"
#include "text_files.hpp"

namespace platform::http {

// One HTTP/1.0 or HTTP/1.1 connection: reads a request's header, drains its body through a
// small buffer (never held whole) and answers. Pipelined requests already in the buffer are
// answered too, up to kMaxQueuedAnswers, and the answers go out in order in one gathered
// write; nothing more is read from the socket until that write is done, so a client that
// sends without reading cannot make answers pile up here.
class Http1Session : public std::enable_shared_from_this<Http1Session> {
 public:
  // `buffer` holds bytes already read from the connection.
  Http1Session(boost::beast::tcp_stream stream, boost::beast::flat_buffer buffer,
               const Config& config, TextFiles& files, IdleTrim::Hold hold);
  void start();

 private:
  // What follows the write of the queued answers.
  enum class Then { readHeader, resumeHeader, haveHeader, close };

  void newParser();
  void dropLeadingLineEnds();
  void readHeader();
  void skipEmptyLines();
  void resumeHeader();
  void parseBuffered();
  boost::beast::error_code putHeader();
  void parseHeader();
  void onHeader(boost::beast::error_code ec);
  void readBody();
  void parseBody();
  void onBody();
  void answer();
  void queue(Response response, const Http1Framing& framing);
  void write(Then then);
  void writeSome();
  bool sendNow(boost::beast::error_code& ec);
  void advance(std::size_t n);
  void onWrite(boost::beast::error_code ec);
  void failRequest(boost::beast::error_code ec);
  void lingerClose();
  void onLinger(boost::beast::error_code ec);
  void setDrainBuffer();

  IdleTrim::Hold hold_;  // first, so it is let go after the rest is freed
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  const Config& config_;
  TextFiles& files_;
  ChunkLineCheck chunkLineCheck_;  // the parser's chunk-header callback, so it outlives it
  std::optional<RequestParser> parser_;
  FieldsSize headerFields_;               // the request's header, without its trailer
  boost::beast::error_code headerError_;  // for Then::haveHeader
  std::array<char, 8192> drain_;
  Request request_;
  // The answers of one write: their bodies and heads, which out_ refers to.
  std::vector<Response> responses_;
  std::array<std::string, kMaxQueuedAnswers> heads_;
  std::vector<boost::asio::const_buffer> out_;
  // Beside each buffer of out_: the memory file holding its bytes from `base` on, or -1.
  struct Source {
    int fd;
    const char* base;
  };
  std::vector<Source> sources_;
  bool withFiles_ = false;    // some buffer of out_ goes out with sendfile
  std::size_t outStart_ = 0;  // out_ before this is written
  Then then_ = Then::readHeader;
};

}  // namespace platform::http
