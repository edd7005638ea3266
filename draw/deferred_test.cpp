#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "draw/drawing.hpp"
#include "internal.hpp"
#include "test_support.hpp"

namespace {

using namespace Draw;
using Draw::testing::drawn;

// A deferred drawing that counts how often it is made; what it makes draws "x" and
// yields 7.
Drawing<int> counting(std::atomic<int>* made) {
  return deferred([made] {
    made->fetch_add(1);
    return then(internal::addGraphic(MarkupTree::text("x")), Drawing<int>([](Env e) {
                  return std::pair{7, std::move(e)};
                }));
  });
}

TEST(Deferred, IsMadeOnTheFirstRunOnlyAndYieldsWhatItMade) {
  std::atomic<int> made{0};
  const Drawing<int> d = counting(&made);
  EXPECT_EQ(made.load(), 0);
  EXPECT_EQ(runForResult(d, initEnv), 7);
  EXPECT_EQ(made.load(), 1);
  const Drawing<> twice = then(discardResult(d), discardResult(d));
  EXPECT_EQ(drawn(twice), "xx");
  EXPECT_EQ(made.load(), 1);
}

// Runs that start together on several threads, all before anything was made, share one
// making and draw the same.
TEST(Deferred, ConcurrentFirstRunsMakeItOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> made{0};
  const Drawing<> d = discardResult(counting(&made));
  const Drawing<> many = drawAll(std::vector<Drawing<>>(100, d));
  std::atomic<int> ready{0};
  std::vector<std::string> texts(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      texts[i] = drawn(many);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(made.load(), 1);
  for (const std::string& t : texts) EXPECT_EQ(t, std::string(100, 'x'));
}

}  // namespace
