#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "draw/drawing_steps.hpp"
#include "draw/env.hpp"

namespace Draw {

// Names a plain step function for the constant drawing made of it.
template <auto Step>
struct PlainStep {};

// A drawing action: a step from an Env to a result and the next Env. It is a value: it does
// nothing until run, may be run any number of times from any Env, and copying it is cheap
// (its steps are shared). Running one never recurses on how deeply `then` and `chain` are
// nested: the steps wait on a stack of their own.
template <class T>
class Drawing {
 public:
  using Result = T;

  // The drawing of one step function, Env -> (T, Env).
  template <detail::StepFunction<T> F>
  explicit Drawing(F step)
      : Drawing(detail::make<detail::StepNode<T, std::decay_t<F>>>(std::move(step))) {}

  // The drawing of a plain step function, made without allocating: a constant made so is
  // constant-initialised (constinit), so it can be used from any static initialiser.
  template <std::pair<T, Env> (*Step)(Env)>
  constexpr explicit Drawing(PlainStep<Step>) noexcept : handle_(detail::functionNode<T, Step>) {}

  std::pair<T, Env> run(Env e) const {
    if constexpr (std::is_same_v<T, Unit>) {
      return {Unit{}, detail::run(*handle_.node, nullptr, std::move(e))};
    } else {
      std::optional<T> result;
      Env end = detail::run(*handle_.node, &result, std::move(e));
      return {std::move(*result), std::move(end)};
    }
  }

 private:
  friend struct detail::Access;
  explicit Drawing(detail::Handle h) noexcept : handle_(std::move(h)) {}

  detail::Handle handle_;
};

// Runs a, then b on the Env that a left; yields b's result.
template <class A, class B>
Drawing<B> then(Drawing<A> a, Drawing<B> b) {
  return detail::Access::drawing<B>(
      detail::thenNode(detail::Access::take(std::move(a)), detail::Access::take(std::move(b))));
}

// Runs a, hands its result to f and runs the drawing f gives on the Env that a left.
template <class A, class F, class B = typename std::invoke_result_t<const F&, A>::Result>
Drawing<B> chain(Drawing<A> a, F f) {
  return detail::Access::drawing<B>(
      detail::make<detail::ChainNode<A, B, F>>(detail::Access::take(std::move(a)), std::move(f)));
}

// Runs the drawings in order, each on the Env the one before left.
template <class T>
Drawing<> drawAll(std::vector<Drawing<T>> ds) {
  std::vector<detail::Handle> handles;
  handles.reserve(ds.size());
  for (Drawing<T>& d : ds) handles.push_back(detail::Access::take(std::move(d)));
  return detail::Access::drawing<Unit>(detail::drawAllNode(std::move(handles)));
}

// drawAll over f(x) for the elements x in order; each f(x) is made when the run reaches it.
// xs is a std::vector or anything else with size() and elements by index, held by value (a
// run of indices need not store them).
template <detail::Indexable Xs, class F>
Drawing<> drawEach(Xs xs, F f) {
  return detail::Access::drawing<Unit>(
      detail::make<detail::DrawEachNode<Xs, F>>(std::move(xs), std::move(f)));
}

// The drawing that make() gives, made on the first run and kept for every later run: a
// builder that holds only its arguments composes its steps once, however often it runs.
// Runs that start together on several threads wait for the one that makes it.
template <class F, class D = std::invoke_result_t<const F&>>
D deferred(F make) {
  return detail::Access::drawing<typename D::Result>(
      detail::make<detail::DeferredNode<F>>(std::move(make)));
}

template <class T>
T runForResult(const Drawing<T>& d, Env e) {
  return d.run(std::move(e)).first;
}

template <class T>
Env runForEnv(const Drawing<T>& d, Env e) {
  return d.run(std::move(e)).second;
}

// The same drawing with its result dropped: the same steps, run without a place for it.
template <class T>
Drawing<> discardResult(Drawing<T> d) {
  if constexpr (std::is_same_v<T, Unit>) {
    return d;
  } else {
    return detail::Access::drawing<Unit>(detail::Access::take(std::move(d)));
  }
}

namespace detail {

// For the library's own groups: runs d from open(e), then leaves close(e, the Env that d
// left), with no run of its own for d.
template <class Open, class Close>
Drawing<> scoped(Drawing<> d, Open open, Close close) {
  return Access::drawing<Unit>(
      make<ScopeNode<Open, Close>>(Access::take(std::move(d)), std::move(open), std::move(close)));
}

}  // namespace detail

}  // namespace Draw
