/*
 * Runs and frees trees of drawing steps with stacks on the heap, so deep nesting does not deepen
 * the call stack. run pops one item at a time and lets the node's enter push what is left to do;
 * the last item pushed runs first. On the way out, the destructors here pass their children to
 * release, which empties dying nodes through unlink.
 */
#include "draw/drawing.hpp"

namespace Draw::detail {

namespace {

class Then final : public Node {
 public:
  Then(Handle a, Handle b) : a_(std::move(a)), b_(std::move(b)) {}
  ~Then() { release({&a_, &b_}); }

  // b goes on the stack first so that a runs before it. a gets no result place, so its result is
  // dropped, while b writes into the place meant for the whole.
  void enter(Runner& r, void* result, std::size_t) const override {
    r.push(*b_.node, result);
    r.push(*a_.node);
  }
  void unlink(std::vector<Handle>& out) const override {
    out.push_back(std::move(a_));
    out.push_back(std::move(b_));
  }

 private:
  // Mutable because nodes are held as const, yet unlink has to move the children out.
  mutable Handle a_;
  mutable Handle b_;
};

class DrawAll final : public Node {
 public:
  explicit DrawAll(std::vector<Handle> ds) : ds_(std::move(ds)) {}
  ~DrawAll() { release(std::move(ds_)); }

  void enter(Runner& r, void*, std::size_t i) const override {
    if (i >= ds_.size()) return;
    // The node pushes itself with the next index below the current drawing, so a long list takes
    // one waiting item, not one for each drawing.
    if (i + 1 < ds_.size()) r.push(*this, nullptr, i + 1);
    r.push(*ds_[i].node);
  }
  void unlink(std::vector<Handle>& out) const override {
    for (Handle& d : ds_) out.push_back(std::move(d));
  }

 private:
  mutable std::vector<Handle> ds_;
};

}  // namespace

void release(std::vector<Handle> pending) noexcept {
  while (!pending.empty()) {
    Handle h = std::move(pending.back());
    pending.pop_back();
    // The last holder takes the children over, so the node dies with none to recurse into.
    if (h.owner.use_count() == 1) h.node->unlink(pending);
  }
}

void release(std::initializer_list<Handle*> handles) noexcept {
  std::vector<Handle> pending;
  for (Handle* h : handles) {
    // The count is 0 for a constant and above 1 for a shared node; those handles stay where they
    // are and go with their member.
    if (h->owner.use_count() == 1) pending.push_back(std::move(*h));
  }
  if (!pending.empty()) release(std::move(pending));
}

Handle thenNode(Handle a, Handle b) {
  return make<Then>(std::move(a), std::move(b));
}

Handle drawAllNode(std::vector<Handle> ds) {
  return make<DrawAll>(std::move(ds));
}

Env run(const Node& root, void* result, Env e) {
  Runner r(std::move(e));
  root.enter(r, result, 0);
  while (!r.stack_.empty()) {
    // Copied before the pop, since enter may push and move the stack's storage.
    const Runner::Item item = r.stack_.back();
    r.stack_.pop_back();
    if (item.node == nullptr) {
      r.holds_.pop_back();
    } else {
      item.node->enter(r, item.result, item.index);
    }
  }
  return std::move(r.env);
}

}  // namespace Draw::detail
