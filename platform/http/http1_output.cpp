#include "http1_output.hpp"

#include <sys/sendfile.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

namespace platform::http {

Http1Output::Http1Output(boost::asio::ip::tcp::socket& socket, SharedTextFiles& files,
                         std::chrono::milliseconds idleTimeout)
    : socket_(socket),
      answers_(files),
      idleTimeout_(idleTimeout),
      deadline_(socket.get_executor()) {
  // sendfile has no flag for it: a full socket must say EAGAIN instead of blocking the thread.
  boost::beast::error_code ignored;
  socket_.non_blocking(true, ignored);
}

// Memory runs go with sendmsg, MSG_MORE while more follows, so that a head and the bytes
// after it share segments; file parts with sendfile. SIGPIPE, which sendfile may raise, is
// blocked on the server's threads.
bool Http1Output::sendNow(boost::beast::error_code& ec) {
  const int socket = socket_.native_handle();
  std::array<iovec, 64> iov;
  while (!answers_.sent()) {
    const Http1Answers::Run run = answers_.next(iov);
    ssize_t n = 0;
    if (run.fd >= 0) {
      off_t offset = run.offset;
      n = ::sendfile(socket, run.fd, &offset, run.size);
    } else {
      msghdr message{};
      message.msg_iov = iov.data();
      message.msg_iovlen = run.buffers;
      n = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT | (run.more ? MSG_MORE : 0));
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (n < 0) {
      ec = boost::beast::error_code(errno, boost::system::system_category());
      return false;
    }
    if (n == 0) {  // the file is shorter than its text: never so while the text is kept
      ec = boost::asio::error::eof;
      return false;
    }
    moved_ = true;
    answers_.advance(static_cast<std::size_t>(n));
  }
  return true;
}

// A deadline that bytes moved since pushes on; one that nothing moved keeps counting.
void Http1Output::armDeadline() {
  if (moved_) deadline_.expires_after(idleTimeout_);
  moved_ = false;
}

void Http1Output::onDeadline() {
  // Left over from a wait that ended as it fired, or pushed on since by bytes moved.
  if (!waiting_ || deadline_.expiry() > std::chrono::steady_clock::now()) return;
  timedOut_ = true;
  boost::beast::error_code ignored;
  socket_.cancel(ignored);
}

}  // namespace platform::http
