#pragma once

#include <chrono>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

#include "http1_answers.hpp"

namespace platform::http {

// Sends a connection's queued HTTP/1 answers. The bytes go out with non-blocking sendmsg and
// sendfile as far as the socket takes them; when it is full, the output waits until it has
// room and goes on. That wait is the only asynchronous operation, and it refers to nothing
// but this object, which the completion handler's owner keeps alive. A write that moves no
// byte for the idle timeout ends with beast::error::timeout; one that keeps moving, however
// slowly, is never cut off.
class Http1Output {
 public:
  Http1Output(boost::asio::ip::tcp::socket& socket, SharedTextFiles& files,
              std::chrono::milliseconds idleTimeout);

  bool empty() const { return answers_.empty(); }
  bool full() const { return answers_.full(); }
  void queue(Response response, std::string_view date, const Http1Framing& framing) {
    answers_.queue(std::move(response), date, framing);
  }

  // Sends every answer queued, forgets them and then calls done(ec), at once when the
  // socket takes all. `done` must own what owns this output, and be copyable: the wait for
  // room and its deadline each hold a copy, so neither outlives this object.
  template <class Done>
  void send(Done done) {
    moved_ = true;  // a write's deadline starts with it
    timedOut_ = false;
    sendOrWait(std::move(done));
  }

 private:
  template <class Done>
  void sendOrWait(Done done) {
    boost::beast::error_code ec;
    if (sendNow(ec) || ec) {
      answers_.clear();
      return done(ec);
    }
    armDeadline();
    // `owner` is there only to keep this object alive until the handler has run.
    deadline_.async_wait([this, owner = done](boost::beast::error_code e) {
      if (!e) onDeadline();
    });
    waiting_ = true;
    socket_.async_wait(boost::asio::socket_base::wait_write,
                       [this, done = std::move(done)](boost::beast::error_code e) mutable {
                         waiting_ = false;
                         deadline_.cancel();
                         if (e) {
                           answers_.clear();
                           return done(timedOut_ ? boost::beast::error::timeout : e);
                         }
                         sendOrWait(std::move(done));
                       });
  }

  // Sends what the socket takes now: true when all is sent; false when the socket is full,
  // or on an error, which `ec` then holds.
  bool sendNow(boost::beast::error_code& ec);
  void armDeadline();
  void onDeadline();

  boost::asio::ip::tcp::socket& socket_;
  Http1Answers answers_;
  std::chrono::milliseconds idleTimeout_;
  boost::asio::steady_timer deadline_;
  bool moved_ = false;    // bytes moved since the deadline was set
  bool waiting_ = false;  // for room; a deadline that fires otherwise is one left over
  bool timedOut_ = false;
};

}  // namespace platform::http
