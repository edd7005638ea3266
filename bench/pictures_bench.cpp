#include <benchmark/benchmark.h>

#include "examples/figures.hpp"
#include "examples/pictures.hpp"
#include "platform/body/body.hpp"
#include "server/page.hpp"

namespace {

using Render = Draw::MarkupTree (*)();

// Building a picture from scratch: what its first request pays.
void BM_Build(benchmark::State& state, Render render) {
  for (auto _ : state) {
    Draw::MarkupTree picture = render();
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK_CAPTURE(BM_Build, ex1, ExamplesDraw::renderEx1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, ex2, ExamplesDraw::renderEx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, ex4, ExamplesDraw::renderEx4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, ex5, ExamplesDraw::renderEx5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, ex6, ExamplesDraw::renderEx6)->Unit(benchmark::kMillisecond);

// Running a drawing that was made before, as every later run of the same action does: the
// drawings of ex1, ex2 and ex6, rendered again and again.
void BM_Run(benchmark::State& state, Draw::Drawing<> (*make)()) {
  const Draw::Drawing<> d = make();
  for (auto _ : state) {
    Draw::MarkupTree picture = Draw::render(500, 500, d);
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK_CAPTURE(BM_Run, ex1, [] {
  return ExamplesDraw::spTri(1000.0, 7);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, ex2, [] {
  return ExamplesDraw::spHex(Draw::Pt(-500.0, 0.0), 500.0, 4);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, ex6, [] {
  return ExamplesDraw::descent(400.0, 37, ExamplesDraw::spTri(200.0, 5));
})->Unit(benchmark::kMillisecond);

// Writing a built picture's tree as text, without the cached text: the markup writer's speed.
void BM_WriteTree(benchmark::State& state, Render render) {
  const Draw::MarkupTree picture = render();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = platform::markup::toString(picture, platform::markup::Mode::Body);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK_CAPTURE(BM_WriteTree, ex1, ExamplesDraw::renderEx1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteTree, ex2, ExamplesDraw::renderEx2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteTree, ex6, ExamplesDraw::renderEx6)->Unit(benchmark::kMicrosecond);

// The page of a request once its picture is built: the template around the cached text.
void BM_Page(benchmark::State& state, const char* example) {
  const Server::DecodedQuery query{{"example", example}};
  for (auto _ : state) {
    platform::body::Body body;
    platform::markup::write(Server::page(query), platform::markup::Mode::Body, body);
    benchmark::DoNotOptimize(body.size());
  }
}
BENCHMARK_CAPTURE(BM_Page, prompt, "none");
BENCHMARK_CAPTURE(BM_Page, ex6, "ex6");

}  // namespace
