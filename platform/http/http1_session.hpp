#pragma once

#include <array>
#include <memory>
#include <optional>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "config.hpp"
#include "http1_output.hpp"
#include "idle_trim.hpp"
#include "request_checks.hpp"

namespace platform::http {

// One HTTP/1.0 or HTTP/1.1 connection:
//   readHeader -> skipEmptyLines -> parseBuffered | parseHeader -> onHeader
//   -> [readBody -> onBody: a body is drained through a small buffer, never held whole]
//   -> answer: queues its answer, and those of pipelined requests already in the buffer
//   -> write: output_ sends them in order -> onWrite -> readHeader again, or lingerClose.
// Nothing is read while a write is under way, so answers cannot pile up here.
class Http1Session : public std::enable_shared_from_this<Http1Session> {
 public:
  // `buffer` holds bytes already read from the connection.
  Http1Session(boost::beast::tcp_stream stream, boost::beast::flat_buffer buffer,
               const Config& config, IdleTrim::Hold hold);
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
  bool queueAnswer();
  std::optional<Then> takePipelined();
  void write(Then then);
  void onWrite(boost::beast::error_code ec);
  void failRequest(boost::beast::error_code ec);
  void lingerClose();
  void onLinger(boost::beast::error_code ec);
  void setDrainBuffer();

  IdleTrim::Hold hold_;  // first, so it is let go after the rest is freed
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  const Config& config_;
  ChunkLineCheck chunkLineCheck_;  // the parser's chunk-header callback, so it outlives it
  std::optional<RequestParser> parser_;
  FieldsSize headerFields_;               // the request's header, without its trailer
  boost::beast::error_code headerError_;  // for Then::haveHeader
  std::array<char, kDrainBytes> drain_;
  Request request_;
  Http1Output output_;  // writes to stream_'s socket
  Then then_ = Then::readHeader;
};

}  // namespace platform::http
