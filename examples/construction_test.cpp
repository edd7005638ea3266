// Making a builder's action must cost the same whatever the figure's size: it holds its
// arguments and composes nothing until it runs. Every allocation of this program is
// counted, so a builder that composes when it is made shows up in the count.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <ostream>

#include "examples/figures.hpp"

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> allocatedBytes{0};

}  // namespace

// GCC takes the free below for a mismatch with the operator new above it, which is this
// program's own and allocates with malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace ExamplesDraw;
using Draw::Pt;

struct Counted {
  std::size_t allocations;
  std::size_t bytes;
};

template <class F>
Counted counted(F f) {
  const std::size_t n = allocations.load();
  const std::size_t bytes = allocatedBytes.load();
  f();
  return {allocations.load() - n, allocatedBytes.load() - bytes};
}

struct BuilderCase {
  const char* name;
  Drawing<> (*make)(const Drawing<>& inner);
};

void PrintTo(const BuilderCase& c, std::ostream* os) {
  *os << c.name;
}

class Builder : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(Builder, MakingTheActionComputesNothing) {
  const Drawing<> star = drawStar(Pt(0.0, 0.0), 30.0);
  std::optional<Drawing<>> made;
  const Counted c = counted([&] { made.emplace(GetParam().make(star)); });
  // One node that holds the arguments (and the inner drawing, shared, not copied).
  EXPECT_LE(c.allocations, 1u);
  EXPECT_LE(c.bytes, 256u);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, Builder,
    ::testing::Values(
        BuilderCase{"SpTri", [](const Drawing<>&) { return spTri(1000.0, 14); }},
        BuilderCase{"SpHex", [](const Drawing<>&) { return spHex(Pt(-500.0, 0.0), 500.0, 8); }},
        BuilderCase{"InCircle", [](const Drawing<>& d) { return inCircle(20'000'000, 200.0, d); }},
        BuilderCase{"Descent", [](const Drawing<>& d) { return descent(400.0, 20'000'000, d); }},
        BuilderCase{"DrawStar", [](const Drawing<>&) { return drawStar(Pt(1.0, 2.0), 30.0); }},
        BuilderCase{"DrawHex", [](const Drawing<>&) { return drawHex(Pt(1.0, 2.0), 3.0); }},
        BuilderCase{"DrawTriangle",
                    [](const Drawing<>&) { return drawTriangle(Pt(0, 0), Pt(1, 1), Pt(2, 0)); }}),
    [](const auto& p) { return std::string(p.param.name); });

// The first run composes the figure and keeps it: later runs only draw.
TEST(Builder, LaterRunsReuseTheComposition) {
  const Drawing<> d = spTri(200.0, 5);
  std::string first;
  std::string second;
  const Counted one = counted([&] { first = platform::markup::toString(Draw::render(1, 1, d)); });
  const Counted two = counted([&] { second = platform::markup::toString(Draw::render(1, 1, d)); });
  EXPECT_EQ(first, second);
  EXPECT_LT(two.allocations, one.allocations);
}

}  // namespace
