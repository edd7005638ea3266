#pragma once

#include <chrono>
#include <cstddef>

namespace platform::http {

// A busy spell's memory (connection buffers, nghttp2 sessions, the answers under way) goes
// back to malloc when its connections close, but glibc keeps freed pages resident while
// live chunks lie above them, so a server that was busy once would stay large for good.
// So when the last connection of a thread closes, the thread hands free pages back to the
// system, at most once a second. One per thread, used only there.
class IdleTrim {
 public:
  static constexpr std::chrono::seconds kMinInterval{1};

  // Held by a connection for its life.
  class Hold {
   public:
    explicit Hold(IdleTrim& owner) : owner_(&owner) { ++owner_->open_; }
    Hold(Hold&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Hold& operator=(Hold&&) = delete;
    ~Hold() {
      if (owner_) owner_->leave();
    }

   private:
    IdleTrim* owner_;
  };

  Hold hold() { return Hold(*this); }

 private:
  void leave();

  std::size_t open_ = 0;
  std::chrono::steady_clock::time_point lastTrim_{};
};

}  // namespace platform::http
