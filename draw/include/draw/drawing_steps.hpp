#pragma once

// How a drawing is kept and run: a tree of steps, and a runner that walks it with a stack
// of its own, so that neither running nor freeing a tree recurses on its depth.

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "draw/env.hpp"

namespace Draw {

// The result of a drawing that yields no value.
struct Unit {
  friend constexpr bool operator==(Unit, Unit) = default;
};

template <class T = Unit>
class Drawing;

namespace detail {

class Node;

// A drawing without its result type: its step and what keeps the step alive (nothing for
// a step that is a constant).
struct Handle {
  Handle() = default;
  constexpr explicit Handle(const Node& constant) noexcept : node(&constant) {}
  Handle(const Node* n, std::shared_ptr<const void> o) noexcept : node(n), owner(std::move(o)) {}

  const Node* node = nullptr;
  std::shared_ptr<const void> owner;
};

class Runner;

// One step of a drawing. Entering it does its work on the runner's Env, or pushes what is
// left to do onto the runner's stack. `result` is where the step stores its result: an
// std::optional of its result type, or null when the result is not wanted (always for
// Unit). `index` is the step's own progress, for steps that are entered more than once.
// A step stays alive until everything it pushed has run.
class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  virtual void enter(Runner& r, void* result, std::size_t index) const = 0;
  // Moves the child drawings out to `out`; called only on a node that nothing else holds,
  // just before it is freed, so that freeing a deep tree does not recurse.
  virtual void unlink(std::vector<Handle>& /*out*/) const {}

 protected:
  constexpr Node() = default;
  // Nodes are freed through the shared_ptr that made them, never through a Node pointer.
  ~Node() = default;
};

// Lets go of the handles; every node that only they held is unlinked before it is freed.
void release(std::vector<Handle> pending) noexcept;
// The same for these handles; allocates only when one of them is the last holder.
void release(std::initializer_list<Handle*> handles) noexcept;

class Runner {
 public:
  explicit Runner(Env e) : env(std::move(e)) {}

  // The node is entered after everything pushed after it has run.
  void push(const Node& n, void* result = nullptr, std::size_t index = 0) {
    stack_.push_back(Item{&n, result, index});
  }
  // The same, and the handle's owner is kept until the node's work is done.
  void push(Handle h, void* result = nullptr) {
    if (h.owner) {
      holds_.push_back(std::move(h.owner));
      stack_.push_back(Item{nullptr, nullptr, 0});
    }
    stack_.push_back(Item{h.node, result, 0});
  }

  // Sets the Env to `inner` and keeps the current one until leaveScope.
  void enterScope(Env inner) {
    scopes_.push_back(std::move(env));
    env = std::move(inner);
  }
  // The Env that the last enterScope kept.
  Env leaveScope() {
    Env outer = std::move(scopes_.back());
    scopes_.pop_back();
    return outer;
  }

  // The Env of the run so far.
  Env env;

 private:
  friend Env run(const Node& root, void* result, Env e);
  // A null node marks where the last of holds_ may go.
  struct Item {
    const Node* node;
    void* result;
    std::size_t index;
  };
  std::vector<Item> stack_;
  std::vector<std::shared_ptr<const void>> holds_;
  std::vector<Env> scopes_;
};

// Runs the tree from e and returns the Env it ends with; the root's result goes to `result`.
Env run(const Node& root, void* result, Env e);

// A function from an Env to a T and the next Env.
template <class F, class T>
concept StepFunction = std::invocable<const F&, Env> &&
    std::convertible_to<std::invoke_result_t<const F&, Env>, std::pair<T, Env>>;

// What drawEach runs over: a size and the elements by index, as a std::vector has them.
template <class Xs>
concept Indexable = requires(const Xs& xs, std::size_t i) {
  { xs.size() } -> std::convertible_to<std::size_t>;
  xs[i];
};

template <class N, class... Args>
Handle make(Args&&... args) {
  auto node = std::make_shared<const N>(std::forward<Args>(args)...);
  const Node* n = node.get();
  return Handle(n, std::move(node));
}

template <class T>
void store(void* result, T&& value) {
  using V = std::decay_t<T>;
  if constexpr (!std::is_same_v<V, Unit>) {
    if (result != nullptr) static_cast<std::optional<V>*>(result)->emplace(std::forward<T>(value));
  }
}

// What the free functions of drawing.hpp need of a Drawing.
struct Access {
  template <class T>
  static Drawing<T> drawing(Handle h) noexcept {
    return Drawing<T>(std::move(h));
  }
  template <class T>
  static Handle take(Drawing<T> d) noexcept {
    return std::move(d.handle_);
  }
};

template <class T, class F>
class StepNode final : public Node {
 public:
  explicit constexpr StepNode(F step) : step_(std::move(step)) {}
  void enter(Runner& r, void* result, std::size_t) const override {
    std::pair<T, Env> p = step_(std::move(r.env));
    r.env = std::move(p.second);
    store(result, std::move(p.first));
  }

 private:
  F step_;
};

// A plain function as a step that holds nothing, so its node is made without allocating.
template <class T, std::pair<T, Env> (*Step)(Env)>
struct CallStep {
  std::pair<T, Env> operator()(Env e) const { return Step(std::move(e)); }
};

template <class T, std::pair<T, Env> (*Step)(Env)>
inline constexpr StepNode<T, CallStep<T, Step>> functionNode{CallStep<T, Step>{}};

// Runs a, dropping its result, then b with the result place of the whole.
Handle thenNode(Handle a, Handle b);
// Runs the drawings in order, their results dropped.
Handle drawAllNode(std::vector<Handle> ds);

template <class A, class B, class F>
class ChainNode final : public Node {
 public:
  ChainNode(Handle a, F f) : a_(std::move(a)), f_(std::move(f)) {}
  ~ChainNode() { release({&a_}); }

  void enter(Runner& r, void* result, std::size_t) const override {
    auto k = std::make_shared<const Continue>(*this);
    void* slot = std::is_same_v<A, Unit> ? nullptr : static_cast<void*>(&k->x);
    const Node& next = *k;
    r.push(Handle(&next, std::move(k)), result);
    r.push(*a_.node, slot);
  }
  void unlink(std::vector<Handle>& out) const override { out.push_back(std::move(a_)); }

 private:
  // What is left once a has run: f of its result, run with the chain's result place.
  class Continue final : public Node {
   public:
    explicit Continue(const ChainNode& c) : chain_(c) {}
    void enter(Runner& r, void* result, std::size_t) const override {
      if constexpr (std::is_same_v<A, Unit>) {
        r.push(Access::take(chain_.f_(Unit{})), result);
      } else {
        r.push(Access::take(chain_.f_(std::move(*x))), result);
      }
    }
    mutable std::optional<A> x;

   private:
    const ChainNode& chain_;
  };

  mutable Handle a_;
  F f_;
};

template <class Xs, class F>
class DrawEachNode final : public Node {
 public:
  DrawEachNode(Xs xs, F f) : xs_(std::move(xs)), f_(std::move(f)) {}
  void enter(Runner& r, void* /*result*/, std::size_t i) const override {
    const auto n = static_cast<std::size_t>(xs_.size());
    if (i >= n) return;
    if (i + 1 < n) r.push(*this, nullptr, i + 1);
    r.push(Access::take(f_(xs_[i])));
  }

 private:
  Xs xs_;
  F f_;
};

// Runs d from open(e), then replaces the Env by close(e, the Env that d left).
template <class Open, class Close>
class ScopeNode final : public Node {
 public:
  ScopeNode(Handle d, Open open, Close close)
      : d_(std::move(d)), open_(std::move(open)), close_(std::move(close)) {}
  ~ScopeNode() { release({&d_}); }

  void enter(Runner& r, void*, std::size_t index) const override {
    if (index == 0) {
      r.enterScope(open_(r.env));
      r.push(*this, nullptr, 1);
      r.push(*d_.node);
    } else {
      Env outer = r.leaveScope();
      r.env = close_(std::move(outer), std::move(r.env));
    }
  }
  void unlink(std::vector<Handle>& out) const override { out.push_back(std::move(d_)); }

 private:
  mutable Handle d_;
  Open open_;
  Close close_;
};

template <class F>
class DeferredNode final : public Node {
 public:
  explicit DeferredNode(F make) : make_(std::move(make)) {}
  ~DeferredNode() {
    if (made_) release({&*made_});
  }

  void enter(Runner& r, void* result, std::size_t) const override {
    std::call_once(once_, [this] { made_.emplace(Access::take(make_())); });
    r.push(*made_->node, result);
  }
  void unlink(std::vector<Handle>& out) const override {
    if (made_) out.push_back(std::move(*made_));
  }

 private:
  F make_;
  mutable std::once_flag once_;
  mutable std::optional<Handle> made_;
};

}  // namespace detail

}  // namespace Draw
