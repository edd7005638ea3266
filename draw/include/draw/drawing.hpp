#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "draw/env.hpp"

namespace Draw {

// The result of a drawing that yields no value.
struct Unit {
  friend constexpr bool operator==(Unit, Unit) = default;
};

// A drawing action: a step from an Env to a result and the next Env. It is a value: it does
// nothing until run, may be run any number of times from any Env, and copying it is cheap
// (the step is shared).
template <class T = Unit>
class Drawing {
 public:
  using Result = T;
  using Step = std::function<std::pair<T, Env>(Env)>;

  explicit Drawing(Step step) : step_(std::make_shared<const Step>(std::move(step))) {}

  std::pair<T, Env> run(Env e) const { return (*step_)(std::move(e)); }

 private:
  std::shared_ptr<const Step> step_;
};

namespace detail {
template <class D>
struct ResultOf;
template <class T>
struct ResultOf<Drawing<T>> {
  using type = T;
};
}  // namespace detail

// Runs a, then b on the Env that a left; yields b's result.
template <class A, class B>
Drawing<B> then(Drawing<A> a, Drawing<B> b) {
  return Drawing<B>([a = std::move(a), b = std::move(b)](Env e) {
    return b.run(a.run(std::move(e)).second);
  });
}

// Runs a, hands its result to f and runs the drawing f gives on the Env that a left.
template <class A, class F,
          class B = typename detail::ResultOf<std::invoke_result_t<const F&, A>>::type>
Drawing<B> chain(Drawing<A> a, F f) {
  return Drawing<B>([a = std::move(a), f = std::move(f)](Env e) {
    auto [x, next] = a.run(std::move(e));
    return f(std::move(x)).run(std::move(next));
  });
}

// Runs the drawings in order, each on the Env the one before left.
template <class T>
Drawing<> drawAll(std::vector<Drawing<T>> ds) {
  return Drawing<>([ds = std::move(ds)](Env e) {
    for (const auto& d : ds) e = d.run(std::move(e)).second;
    return std::pair{Unit{}, std::move(e)};
  });
}

// drawAll over f(x) for the elements x in order.
template <class X, class F>
Drawing<> drawEach(std::vector<X> xs, F f) {
  return Drawing<>([xs = std::move(xs), f = std::move(f)](Env e) {
    for (const auto& x : xs) e = f(x).run(std::move(e)).second;
    return std::pair{Unit{}, std::move(e)};
  });
}

template <class T>
T runForResult(const Drawing<T>& d, Env e) {
  return d.run(std::move(e)).first;
}

template <class T>
Env runForEnv(const Drawing<T>& d, Env e) {
  return d.run(std::move(e)).second;
}

// The same drawing with its result dropped.
template <class T>
Drawing<> discardResult(Drawing<T> d) {
  if constexpr (std::is_same_v<T, Unit>) {
    return d;
  } else {
    return Drawing<>([d = std::move(d)](Env e) {
      return std::pair{Unit{}, d.run(std::move(e)).second};
    });
  }
}

}  // namespace Draw
