#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "config.hpp"
#include "http1_encode.hpp"
#include "shared_text_files.hpp"

namespace platform::http {

// The HTTP/1 answers of one write, and how far they are sent. Each answer is kept in a fixed
// slot with its head, and its bytes are taken from there as they are sent, so nothing that
// is sent from can move before it is sent. The bytes go out in runs: memory parts gathered
// for one sendmsg, or one shared text as a file part for sendfile.
class Http1Answers {
 public:
  // What to send next.
  struct Run {
    int fd = -1;  // >= 0: `size` bytes of this file from `offset`, with sendfile
    off_t offset = 0;
    std::size_t size = 0;     // fd < 0: the first `buffers` entries of the span given to next()
    std::size_t buffers = 0;  //   hold `size` bytes
    bool more = false;        // bytes of these answers follow the run
  };

  explicit Http1Answers(SharedTextFiles& files) : files_(files) {}
  Http1Answers(const Http1Answers&) = delete;
  Http1Answers& operator=(const Http1Answers&) = delete;

  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == kMaxQueuedAnswers; }
  // Queues `response` behind the others; not when full().
  void queue(Response response, std::string_view date, const Http1Framing& framing);

  // Every byte queued is sent (also when none is queued).
  bool sent() const { return answer_ == count_; }
  // The run that starts where the sending stands; only while !sent().
  Run next(std::span<iovec> iov);
  // `n` more bytes are sent, at most those of the run next() gave.
  void advance(std::size_t n);
  // Forgets the answers and lets go of their bodies.
  void clear();

 private:
  struct Answer {
    Response response;
    std::string head;
    std::string_view end;
    bool withBody = false;
  };
  std::size_t partCount(const Answer& a) const;
  std::string_view part(const Answer& a, std::size_t i) const;
  int fileOf(const Answer& a, std::size_t i) const;
  // Moves the position past empty parts and finished answers.
  void settle();
  bool bytesAfter(std::size_t answer, std::size_t part) const;

  SharedTextFiles& files_;
  std::array<Answer, kMaxQueuedAnswers> answers_;
  std::size_t count_ = 0;
  // The next byte to send: byte offset_ of part part_ of answer answer_. Part 0 is the
  // head, then come the body's pieces, then the end.
  std::size_t answer_ = 0;
  std::size_t part_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace platform::http
