#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http1_answers.hpp"

namespace platform::http {
namespace {

constexpr std::string_view kDate = "Sun, 06 Nov 1994 08:49:37 GMT";

// What the answers are made of, and the bytes they must come to.
struct Queued {
  Response response;
  Http1Framing framing;
};

std::string expectedBytes(const std::vector<Queued>& answers) {
  std::string all;
  for (const Queued& q : answers) {
    std::string head;
    encodeHttp1Head(q.response, kDate, q.framing, head);
    all += head;
    if (!q.framing.headOnly) all += q.response.body.str();
    all += http1BodyEnd(q.response.body, q.framing);
  }
  return all;
}

Response page(std::shared_ptr<const std::string> text) {
  Response r;
  r.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
  r.body.append("<p>");
  r.body.appendShared(std::move(text));
  r.body.append("</p>");
  return r;
}

// A pipelined batch that has every kind of part: pages with a shared text large enough for a
// file, one too small for it, a HEAD answer, an empty body, and a last answer that closes.
std::vector<Queued> batch(const std::shared_ptr<const std::string>& big,
                          const std::shared_ptr<const std::string>& small) {
  std::vector<Queued> b;
  b.push_back({page(big), {}});
  b.push_back({page(small), {}});
  b.push_back({page(big), {true, true, false}});
  b.push_back({Response{}, {}});
  b.push_back({page(big), {}});
  b.push_back({page(big), {false, false, true}});
  return b;
}

struct Sent {
  std::string bytes;
  std::size_t fileRuns = 0;
  std::size_t runs = 0;
  bool moreOnlyBeforeTheLast = true;
};

// Sends as a socket would that takes at most `step` bytes per call: memory runs from the
// buffers given, file runs read from the file at their offset.
Sent drain(Http1Answers& answers, std::size_t step, std::size_t buffers) {
  Sent out;
  std::vector<iovec> iov(buffers);
  std::string chunk;
  while (!answers.sent()) {
    const Http1Answers::Run run = answers.next(iov);
    const std::size_t n = std::min(step, run.size);
    EXPECT_GT(n, 0u);
    if (run.fd >= 0) {
      chunk.resize(n);
      EXPECT_EQ(::pread(run.fd, chunk.data(), n, run.offset), static_cast<ssize_t>(n));
      out.bytes += chunk;
      ++out.fileRuns;
    } else {
      std::size_t left = n;
      for (std::size_t i = 0; i < run.buffers && left > 0; ++i) {
        const std::size_t take = std::min(left, iov[i].iov_len);
        out.bytes.append(static_cast<const char*>(iov[i].iov_base), take);
        left -= take;
      }
    }
    ++out.runs;
    const bool whole = n == run.size;
    answers.advance(n);
    if (whole && run.more == answers.sent()) out.moreOnlyBeforeTheLast = false;
  }
  return out;
}

struct Split {
  const char* name;
  std::size_t step;     // bytes the socket takes per call at most
  std::size_t buffers;  // room for memory parts in one call
};

void PrintTo(const Split& s, std::ostream* os) {
  *os << s.name;
}

class Http1AnswersSplit : public ::testing::TestWithParam<Split> {};

// A send that stops short can stop at any byte, inside a head, a piece, a file part or an
// end, or exactly between them: what goes out must be the same bytes every time.
TEST_P(Http1AnswersSplit, SendTheSameBytesWhereverASendStops) {
  const auto big = std::make_shared<const std::string>(std::string(70001, 'b'));
  const auto small = std::make_shared<const std::string>(std::string(5000, 's'));
  SharedTextFiles files;
  Http1Answers answers(files);
  const std::vector<Queued> queued = batch(big, small);
  const long held = big.use_count();
  for (const Queued& q : queued) answers.queue(q.response, kDate, q.framing);
  const Sent sent = drain(answers, GetParam().step, GetParam().buffers);
  EXPECT_EQ(sent.bytes, expectedBytes(queued));
  EXPECT_TRUE(sent.moreOnlyBeforeTheLast) << "MSG_MORE must be set exactly while bytes follow";
  EXPECT_GE(sent.fileRuns, 3u) << "the large shared text goes out with sendfile";
  answers.clear();
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(big.use_count(), held + 1) << "after clear() only the file registry keeps the text";
}

INSTANTIATE_TEST_SUITE_P(Table, Http1AnswersSplit,
                         ::testing::Values(Split{"everyByte", 1, 64}, Split{"twoBytes", 2, 64},
                                           Split{"sevenBytes", 7, 64}, Split{"pageSized", 4093, 64},
                                           Split{"wholeRuns", 1 << 30, 64},
                                           Split{"oneBuffer", 1 << 30, 1},
                                           Split{"twoBuffersBytewise", 1, 2}),
                         [](const ::testing::TestParamInfo<Split>& p) { return p.param.name; });

// A full queue of small answers goes out in one gathered run when the buffers allow it.
TEST(Http1Answers, GatherAFullQueueIntoOneRun) {
  SharedTextFiles files;
  Http1Answers answers(files);
  std::vector<Queued> queued;
  for (std::size_t i = 0; i < kMaxQueuedAnswers; ++i) {
    Response r;
    r.body = Body("answer " + std::to_string(i));
    queued.push_back({r, {}});
    answers.queue(std::move(r), kDate, {});
  }
  EXPECT_TRUE(answers.full());
  const Sent sent = drain(answers, 1 << 30, 64);
  EXPECT_EQ(sent.bytes, expectedBytes(queued));
  EXPECT_EQ(sent.runs, 1u);
}

// Threads that meet the same new text at once share one file of it.
TEST(SharedTextFiles, MakeOneFilePerTextForAllThreads) {
  SharedTextFiles files;
  Body body;
  const auto text =
      std::make_shared<const std::string>(std::string(SharedTextFiles::kMinSize, 't'));
  body.appendShared(text);
  std::array<int, 8> seen{};
  std::vector<std::thread> threads;
  for (int& fd : seen) threads.emplace_back([&] { fd = files.fileFor(*text, body); });
  for (auto& t : threads) t.join();
  EXPECT_GE(seen[0], 0);
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 1u);
  std::string back(text->size(), '\0');
  EXPECT_EQ(::pread(seen[0], back.data(), back.size(), 0), static_cast<ssize_t>(back.size()));
  EXPECT_EQ(back, *text);
  const std::string_view small(text->data(), SharedTextFiles::kMinSize - 1);
  EXPECT_EQ(files.fileFor(small, body), -1);
}

}  // namespace
}  // namespace platform::http
