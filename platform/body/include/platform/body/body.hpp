#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::body {

// The bytes of a response body as a short run of pieces. Small pieces are owned; large,
// long-lived texts (a picture written once) are shared and referred to without a copy, so
// a socket write can gather them straight from where they are kept.
class Body {
 public:
  class Piece {
   public:
    using Shared = std::shared_ptr<const std::string>;

    explicit Piece(std::string owned) : text_(std::move(owned)) {}
    explicit Piece(Shared shared) : text_(std::move(shared)) {}

    std::string_view view() const {
      if (const Shared* shared = std::get_if<Shared>(&text_)) return **shared;
      return std::get<std::string>(text_);
    }
    bool isShared() const { return std::holds_alternative<Shared>(text_); }

   private:
    friend class Body;
    std::variant<std::string, Shared> text_;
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
      std::get<std::string>(pieces_.back().text_).append(bytes);
    }
  }

  // Appends a shared text by reference; it must not change while the body lives.
  void appendShared(Piece::Shared text) {
    if (!text || text->empty()) return;
    size_ += text->size();
    pieces_.emplace_back(std::move(text));
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The pieces and the bytes their views show stay where they are, for a write under way to
  // refer to, until the body is changed or destroyed; moving the body keeps them too.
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
    return std::get<std::string>(pieces_.back().text_);
  }

  std::vector<Piece> pieces_;
  std::size_t size_ = 0;
};

}  // namespace platform::body
