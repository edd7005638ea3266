#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::body {

// The bytes of a response body as a short run of pieces. Small pieces are owned; large,
// long-lived texts (a picture written once) are shared and referred to without a copy, so
// a socket write can gather them straight from where they are kept.
class Body {
 public:
  class Piece {
   public:
    explicit Piece(std::string owned) : owned_(std::move(owned)) {}
    explicit Piece(std::shared_ptr<const std::string> shared) : shared_(std::move(shared)) {}

    // Valid while the piece is neither moved nor changed.
    std::string_view view() const { return shared_ ? std::string_view(*shared_) : owned_; }
    bool isShared() const { return shared_ != nullptr; }

   private:
    friend class Body;
    std::string owned_;
    std::shared_ptr<const std::string> shared_;
  };

  Body() = default;
  explicit Body(std::string text) {
    size_ = text.size();
    if (!text.empty()) pieces_.emplace_back(std::move(text));
  }

  // Appends a copy of `bytes`, growing the last piece when it is an owned one.
  void append(std::string_view bytes) {
    if (bytes.empty()) return;
    ownedTail().append(bytes);
    size_ += bytes.size();
  }

  void push_back(char c) {
    ownedTail().push_back(c);
    ++size_;
  }

  // Appends text built elsewhere, taking over its buffer when it can.
  void appendOwned(std::string&& bytes) {
    if (bytes.empty()) return;
    size_ += bytes.size();
    if (pieces_.empty() || pieces_.back().isShared()) {
      pieces_.emplace_back(std::move(bytes));
    } else {
      pieces_.back().owned_.append(bytes);
    }
  }

  // Appends a shared text by reference; it must not change while the body lives.
  void appendShared(std::shared_ptr<const std::string> text) {
    if (!text || text->empty()) return;
    size_ += text->size();
    pieces_.emplace_back(std::move(text));
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::vector<Piece>& pieces() const { return pieces_; }

  std::string str() const {
    std::string out;
    out.reserve(size_);
    for (const auto& p : pieces_) out.append(p.view());
    return out;
  }

 private:
  std::string& ownedTail() {
    if (pieces_.empty() || pieces_.back().isShared()) pieces_.emplace_back(std::string());
    return pieces_.back().owned_;
  }

  std::vector<Piece> pieces_;
  std::size_t size_ = 0;
};

}  // namespace platform::body
