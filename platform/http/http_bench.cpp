#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "date.hpp"
#include "http1_encode.hpp"

namespace platform::http {
namespace {

// Laying out one response as the server does per request: a page of a few shared texts.
void BM_EncodeHttp1Head(benchmark::State& state) {
  const auto shared = std::make_shared<const std::string>(std::string(50000, 'x'));
  Response r;
  r.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
  r.body.append("<html><body>");
  for (int i = 0; i < 4; ++i) {
    r.body.appendShared(shared);
    r.body.append("<hr>");
  }
  std::string head;
  for (auto _ : state) {
    encodeHttp1Head(r, currentHttpDate(), {}, head);
    benchmark::DoNotOptimize(head.data());
  }
}
BENCHMARK(BM_EncodeHttp1Head);

void BM_CurrentHttpDate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(currentHttpDate().data());
}
BENCHMARK(BM_CurrentHttpDate);

// The hand-written formatter against the C library's, on the same seconds: it stays only
// while it is the faster of the two.
constexpr std::time_t kSomeSecond = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

void BM_FormatHttpDate(benchmark::State& state) {
  std::time_t t = kSomeSecond;
  char out[kHttpDateSize];
  for (auto _ : state) {
    formatHttpDate(t++, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatHttpDate);

void strftimeHttpDate(std::time_t t, char (&out)[kHttpDateSize + 1]) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(out, sizeof out, "%a, %d %b %Y %H:%M:%S GMT", &tm);
}

void BM_StrftimeHttpDate(benchmark::State& state) {
  char mine[kHttpDateSize];
  char theirs[kHttpDateSize + 1];
  formatHttpDate(kSomeSecond, mine);
  strftimeHttpDate(kSomeSecond, theirs);
  if (std::memcmp(mine, theirs, kHttpDateSize) != 0) {
    state.SkipWithError("strftime writes another text");
    return;
  }
  std::time_t t = kSomeSecond;
  for (auto _ : state) {
    strftimeHttpDate(t++, theirs);
    benchmark::DoNotOptimize(theirs);
  }
}
BENCHMARK(BM_StrftimeHttpDate);

}  // namespace
}  // namespace platform::http
