#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "examples/figures.hpp"
#include "examples/pictures.hpp"

namespace {

// Many threads ask for a picture nobody has built yet, at the same moment: all get the one
// tree, and its text is the same for all.
TEST(PicturesOnce, ConcurrentFirstUseBuildsOneTree) {
  constexpr int kThreads = 16;
  std::atomic<int> ready{0};
  std::vector<const Draw::MarkupTree*> seen(kThreads);
  std::vector<std::string> texts(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      seen[i] = &ExamplesDraw::ex6();
      texts[i] = platform::markup::toString(*seen[i], platform::markup::Mode::Body);
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 1; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(texts[i], texts[0]);
  }
  EXPECT_EQ(texts[0].size(), 943186u - 93u - 295u);
}

// Threads that run one action nobody has run yet, at the same moment: the spiral and
// every triangle in it are composed during those runs, and all draw ex6.
TEST(PicturesOnce, ConcurrentFirstRunsOfOneActionDrawTheSame) {
  constexpr int kThreads = 8;
  const Draw::Drawing<> spiral = ExamplesDraw::descent(400.0, 37, ExamplesDraw::spTri(200.0, 5));
  std::atomic<int> ready{0};
  std::vector<std::string> texts(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      texts[i] = platform::markup::toString(Draw::render(500, 500, spiral));
    });
  }
  for (auto& t : threads) t.join();
  const std::string expected = platform::markup::toString(ExamplesDraw::ex6());
  for (const std::string& t : texts) EXPECT_EQ(t, expected);
}

}  // namespace
