/*
 * Times number formatting, rendering and markup writing of the drawing library. The two number
 * benchmarks append one number per iteration to a string they reuse. The two shape benchmarks take
 * their drawing from manyShapes and fit their times to a linear cost; one times the render itself,
 * the other renders before its loop and times only the writing of the tree.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "draw/draw.hpp"

namespace {

void BM_ShowDouble(benchmark::State& state) {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
  std::vector<double> xs(1024);
  for (double& x : xs) x = dist(rng);
  std::size_t i = 0;
  std::string out;
  for (auto _ : state) {
    out.clear();
    // The list length is a power of two, so the mask wraps the index: i = 1024 reads element 0
    // again.
    Draw::appendDouble(out, xs[i++ & 1023]);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ShowDouble);

void BM_ShowInt(benchmark::State& state) {
  std::string out;
  // Starting below zero formats negative numbers first; the count passes zero after 500
  // iterations.
  std::int64_t n = -500;
  for (auto _ : state) {
    out.clear();
    Draw::appendInt(out, n++);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ShowInt);

// n polygons in one environment: the cost per shape must stay flat as n grows.
Draw::Drawing<> manyShapes(std::int64_t n) {
  std::vector<Draw::Drawing<>> shapes;
  shapes.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    // x repeats every 1000 shapes (i = 1000 gives 0 again), so the coordinates, and with them the
    // text per shape, do not grow with n.
    const double x = static_cast<double>(i % 1000);
    shapes.push_back(then(Draw::polygon({Draw::Pt(x, 1.5), Draw::Pt(-x, 2.5), Draw::Pt(3, x)}),
                          Draw::nextColour));
  }
  return drawAll(std::move(shapes));
}

void BM_RenderShapes(benchmark::State& state) {
  const auto d = manyShapes(state.range(0));
  for (auto _ : state) {
    // The tree dies at the end of each iteration, so freeing it is part of the measured time.
    Draw::MarkupTree picture = Draw::render(500, 500, d);
    benchmark::DoNotOptimize(picture);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderShapes)->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_WriteShapes(benchmark::State& state) {
  const Draw::MarkupTree picture = Draw::render(500, 500, manyShapes(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = platform::markup::toString(picture, platform::markup::Mode::Body);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteShapes)->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
