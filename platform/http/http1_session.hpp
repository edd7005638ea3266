#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>

#include "config.hpp"
#include "encode.hpp"

namespace platform::http {

// One HTTP/1.0 or HTTP/1.1 connection: reads a request's header, drains its body through a
// small buffer (never held whole), answers, and only then reads the next request, so
// pipelined requests wait in the socket and the buffer and answers go out in order.
class Http1Session : public std::enable_shared_from_this<Http1Session> {
 public:
  // `buffer` holds bytes already read from the connection.
  Http1Session(boost::beast::tcp_stream stream, boost::beast::flat_buffer buffer,
               const Config& config);
  void start();

 private:
  using Parser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

  void readHeader();
  void onHeader(boost::beast::error_code ec);
  void readBody();
  void onBody(boost::beast::error_code ec);
  void answer();
  void write(const Response& response, const Http1Framing& framing, bool close);
  void writeSome(bool close);
  void onWrite(boost::beast::error_code ec, bool close);
  void failRequest(boost::beast::error_code ec);
  void lingerClose();
  void onLinger(boost::beast::error_code ec);
  void setDrainBuffer();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  const Config& config_;
  std::optional<Parser> parser_;
  std::array<char, 8192> drain_;
  Request request_;
  Response response_;
  std::string head_;
  std::vector<boost::asio::const_buffer> out_;
  std::size_t outStart_ = 0;  // out_ before this is written
};

}  // namespace platform::http
