#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "date.hpp"
#include "encode.hpp"

namespace platform::http {
namespace {

// Laying out one response as the server does per request: a page of a few shared texts.
void BM_EncodeHttp1(benchmark::State& state) {
  const auto shared = std::make_shared<const std::string>(std::string(50000, 'x'));
  Response r;
  r.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
  r.body.append("<html><body>");
  for (int i = 0; i < 4; ++i) {
    r.body.appendShared(shared);
    r.body.append("<hr>");
  }
  std::string head;
  std::vector<boost::asio::const_buffer> out;
  for (auto _ : state) {
    out.clear();
    encodeHttp1(r, currentHttpDate(), {}, head, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_EncodeHttp1);

void BM_CurrentHttpDate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(currentHttpDate().data());
}
BENCHMARK(BM_CurrentHttpDate);

}  // namespace
}  // namespace platform::http
