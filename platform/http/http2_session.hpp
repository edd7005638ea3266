#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nghttp2/nghttp2.h>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "config.hpp"
#include "idle_trim.hpp"

namespace platform::http {

// One cleartext HTTP/2 connection served by an nghttp2 server session. nghttp2 owns the
// protocol (streams, flow control, SETTINGS, PING, GOAWAY); this object moves its bytes.
// Frame bytes nghttp2 hands over are copied into one staging string, DATA payloads are
// referred to straight in the response bodies, and the lot goes out as one gathered write.
// Only one write is under way at a time; while it is and nghttp2 still has more to send,
// nothing more is read, so a peer that does not read cannot make the output grow.
class Http2Session : public std::enable_shared_from_this<Http2Session> {
 public:
  // `received` holds the first bytes read, the connection preface among them.
  Http2Session(boost::asio::ip::tcp::socket socket, boost::beast::flat_buffer received,
               const Config& config, IdleTrim::Hold hold);
  ~Http2Session();
  Http2Session(const Http2Session&) = delete;
  Http2Session& operator=(const Http2Session&) = delete;

  void start();

 private:
  struct Stream;
  // A slice of the next write: `external` set means body bytes kept elsewhere, else an
  // offset into staged_ (which may still grow while the write is assembled).
  struct Segment {
    const char* external;
    std::size_t offset;
    std::size_t size;
  };

  static ssize_t onSend(nghttp2_session*, const std::uint8_t* data, std::size_t length, int,
                        void* self);
  static int onSendData(nghttp2_session*, nghttp2_frame* frame, const std::uint8_t* framehd,
                        std::size_t length, nghttp2_data_source* source, void* self);
  static ssize_t onReadData(nghttp2_session*, std::int32_t, std::uint8_t*, std::size_t length,
                            std::uint32_t* flags, nghttp2_data_source* source, void* self);
  static int onBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int onHeader(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                      std::size_t namelen, const std::uint8_t* value, std::size_t valuelen,
                      std::uint8_t, void* self);
  static int onFrameRecv(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int onStreamClose(nghttp2_session*, std::int32_t id, std::uint32_t, void* self);

  bool receive(const char* data, std::size_t size);
  void answer(Stream& stream);
  void flush();
  void setCork(bool on);
  void maybeRead();
  void onRead(boost::system::error_code ec, std::size_t n);
  void onWrite(boost::system::error_code ec);
  void touch();
  void waitTimer();
  void onTimer();
  void close();
  std::size_t queuedBytes() const { return queued_; }

  IdleTrim::Hold hold_;  // first, so it is let go after the rest is freed
  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  boost::beast::flat_buffer received_;
  const Config& config_;
  nghttp2_session* session_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  // Set while a header block is being received: it must be complete by then, as an HTTP/1
  // header section must, so a peer that trickles one cannot hold the connection open.
  std::chrono::steady_clock::time_point headerDeadline_ = kNoDeadline;
  static constexpr auto kNoDeadline = std::chrono::steady_clock::time_point::max();
  bool timerWaiting_ = false;
  bool reading_ = false;
  bool writing_ = false;
  bool goingAway_ = false;
  bool peerDone_ = false;  // it closed its side: nothing more to read
  bool closed_ = false;
  bool corked_ = false;  // TCP_CORK set for the write under way
  std::array<char, 16384> readBuffer_;
  std::string staged_;
  std::vector<Segment> segments_;
  std::size_t queued_ = 0;
  std::vector<boost::asio::const_buffer> out_;
  std::unordered_map<std::int32_t, std::unique_ptr<Stream>> streams_;
  // Closed streams whose body bytes a write may still refer to: those closed before the
  // write under way started are kept till it ends, the others till the one after.
  std::vector<std::unique_ptr<Stream>> retiring_;
  std::vector<std::unique_ptr<Stream>> retiredInFlight_;
};

}  // namespace platform::http
