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
#include "http2_request.hpp"
#include "idle_trim.hpp"

namespace platform::http {

// One cleartext HTTP/2 connection served by an nghttp2 server session. nghttp2 owns the
// protocol (streams, flow control, SETTINGS, PING, GOAWAY); this object checks requests
// (Http2Request), answers them and moves the bytes.
// Flow: start → onRead → nghttp2 callbacks (onBeginHeaders → onHeader … → onFrameRecv →
// answer) → flush → sendSome (→ onWritable while the socket is full) → endWrite → flush.
// Frame bytes nghttp2 hands over are copied into one staging string, DATA payloads are
// referred to straight in the response bodies, and the lot goes out as one gathered write.
// Only one write is under way at a time; while it is and nghttp2 still has more to send,
// nothing more is read, so a peer that does not read cannot make the output grow.
// Time: a write ends the connection once it has moved no byte for the idle timeout; the
// connection is idle (GOAWAY, then close) when for the idle timeout no write was under way
// and no frame of an open stream came or went; a header block must be whole within the idle
// timeout of the read that began it.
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
  using Clock = std::chrono::steady_clock;
  struct Stream {
    std::int32_t id = 0;
    Http2Request request;
    bool answered = false;
    Response response;
    std::size_t reserved = 0;  // body bytes nghttp2 has been promised
    std::size_t piece = 0;     // where the next DATA payload starts
    std::size_t pieceOffset = 0;
  };
  // A slice of the next write: `external` set means body bytes kept elsewhere, else an
  // offset into staged_ (which may still grow while the write is assembled).
  struct Segment {
    const char* external;
    std::size_t offset;
    std::size_t size;
  };

  // nghttp2 callbacks, `self` being this session.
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
  static int onDataChunk(nghttp2_session*, std::uint8_t, std::int32_t id, const std::uint8_t*,
                         std::size_t length, void* self);
  static int onFrameRecv(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int onFrameSend(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int onStreamClose(nghttp2_session*, std::int32_t id, std::uint32_t, void* self);

  // http2_session.cpp: reading and time.
  bool receive(const char* data, std::size_t size);
  void maybeRead();
  void onRead(boost::system::error_code ec, std::size_t n);
  void touchIdle();
  Clock::time_point nextWake() const;
  void waitTimer();
  void wakeSooner();
  void onTimer();
  void goAway(std::uint32_t code);
  void resetStream(std::int32_t id, std::uint32_t code);
  void close();
  // http2_answer.cpp: what nghttp2 reports of a request, and its answer.
  Stream* streamOf(std::int32_t id) const;
  void answer(Stream& stream);
  void submit(Stream& stream);
  // http2_write.cpp: writing.
  void flush();
  void beginWrite();
  bool sendSome();
  void onWritable(boost::system::error_code ec);
  void endWrite();
  void setCork(bool on);

  IdleTrim::Hold hold_;  // first, so it is let go after the rest is freed
  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  boost::beast::flat_buffer received_;
  const Config& config_;
  nghttp2_session* session_ = nullptr;
  static constexpr auto kNoDeadline = Clock::time_point::max();
  Clock::time_point idleDeadline_ = kNoDeadline;
  Clock::time_point writeDeadline_ = kNoDeadline;  // while writing_
  // Set while a header block is being received: it must be complete by then, as an HTTP/1
  // header section must, so a peer that trickles one cannot hold the connection open.
  Clock::time_point headerDeadline_ = kNoDeadline;
  Clock::time_point closeDeadline_ = kNoDeadline;  // once we said GOAWAY
  Clock::time_point readAt_;                       // of the bytes being received
  bool timerWaiting_ = false;
  bool reading_ = false;
  bool writing_ = false;
  bool writeCarriesAnswers_ = false;  // HEADERS or DATA of a stream
  bool goingAway_ = false;
  bool peerDone_ = false;  // it closed its side: nothing more to read
  bool closed_ = false;
  bool corked_ = false;  // TCP_CORK set for the write under way
  unsigned oversizedHeaderLists_ = 0;
  std::array<char, 16384> readBuffer_;
  std::string staged_;
  std::vector<Segment> segments_;
  std::size_t queued_ = 0;  // bytes of segments_
  std::vector<boost::asio::const_buffer> out_;
  std::size_t outAt_ = 0;  // the first buffer of out_ not wholly sent
  std::unordered_map<std::int32_t, std::unique_ptr<Stream>> streams_;
  Stream* blockStream_ = nullptr;  // whose header block is being received
  // Closed streams, kept while the write under way or the one being assembled may still
  // refer to their body bytes: freed when that write ends, or at once when there is none.
  std::vector<std::unique_ptr<Stream>> retired_;
};

}  // namespace platform::http
