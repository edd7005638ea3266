/*
 * Walks queued answers as a sequence of byte parts, with one position (answer_, part_, offset_)
 * marking the next unsent byte. queue() fills a slot, next() describes a run from that position
 * without moving it, and advance() moves it by what was really sent, so a short send simply
 * resumes there. clear() makes the slots reusable.
 */
#include "http1_answers.hpp"

#include <algorithm>

namespace platform::http {

void Http1Answers::queue(Response response, std::string_view date, const Http1Framing& framing) {
  Answer& a = answers_[count_++];
  a.response = std::move(response);
  encodeHttp1Head(a.response, date, framing, a.head);
  a.end = http1BodyEnd(a.response.body, framing);
  a.withBody = !framing.headOnly;
  settle();
}

// Three pieces make five parts: head 0, pieces 1 to 3, end 4. A head-only answer has just part 0.
std::size_t Http1Answers::partCount(const Answer& a) const {
  return a.withBody ? a.response.body.pieces().size() + 2 : 1;
}

std::string_view Http1Answers::part(const Answer& a, std::size_t i) const {
  if (i == 0) return a.head;
  const auto& pieces = a.response.body.pieces();
  return i <= pieces.size() ? pieces[i - 1].view() : a.end;
}

int Http1Answers::fileOf(const Answer& a, std::size_t i) const {
  const auto& pieces = a.response.body.pieces();
  if (i == 0 || i > pieces.size() || !pieces[i - 1].isShared()) return -1;
  return files_.fileFor(pieces[i - 1].view(), a.response.body);
}

// Leaves the position on an unsent byte or at answer_ == count_. next() relies on this to return a
// non-empty run, and advance() to make progress.
void Http1Answers::settle() {
  while (answer_ < count_) {
    const Answer& a = answers_[answer_];
    if (part_ == partCount(a)) {
      ++answer_;
      part_ = 0;
    } else if (offset_ == part(a, part_).size()) {
      ++part_;
    } else {
      return;
    }
    offset_ = 0;
  }
}

bool Http1Answers::bytesAfter(std::size_t answer, std::size_t part) const {
  if (answer == count_) return false;
  const Answer& a = answers_[answer];
  for (std::size_t i = part; i < partCount(a); ++i) {
    if (!this->part(a, i).empty()) return true;
  }
  return answer + 1 < count_;  // every answer has a head
}

Http1Answers::Run Http1Answers::next(std::span<iovec> iov) {
  Run run;
  const Answer& first = answers_[answer_];
  if (const int fd = fileOf(first, part_); fd >= 0) {
    run.fd = fd;
    run.offset = static_cast<off_t>(offset_);
    run.size = part(first, part_).size() - offset_;
    run.more = bytesAfter(answer_, part_ + 1);
    return run;
  }
  // Memory parts up to the next file part, as many as `iov` takes.
  std::size_t answer = answer_;
  std::size_t i = part_;
  std::size_t offset = offset_;
  while (answer < count_ && run.buffers < iov.size()) {
    const Answer& a = answers_[answer];
    if (i == partCount(a)) {
      ++answer;
      i = 0;
      continue;
    }
    // A file part goes out by itself, so it ends this run and starts the following one.
    if (fileOf(a, i) >= 0) break;
    const std::string_view bytes = part(a, i).substr(offset);
    if (!bytes.empty()) {
      iov[run.buffers++] = {const_cast<char*>(bytes.data()), bytes.size()};
      run.size += bytes.size();
    }
    ++i;
    offset = 0;
  }
  run.more = bytesAfter(answer, i);
  return run;
}

// With 10 bytes left in a part, n = 30 takes those 10, settles on the next non-empty part and
// takes up to 20 there.
void Http1Answers::advance(std::size_t n) {
  while (n > 0 && answer_ < count_) {
    const std::size_t take = std::min(n, part(answers_[answer_], part_).size() - offset_);
    offset_ += take;
    n -= take;
    settle();
  }
}

void Http1Answers::clear() {
  // Replacing the response releases its shared texts; the head strings stay in their slots.
  for (std::size_t i = 0; i < count_; ++i) answers_[i].response = Response{};
  count_ = 0;
  answer_ = 0;
  part_ = 0;
  offset_ = 0;
}

}  // namespace platform::http
