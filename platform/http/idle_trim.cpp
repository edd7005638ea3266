#include "idle_trim.hpp"

#include <malloc.h>

namespace platform::http {

void IdleTrim::leave() {
  if (--open_ != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastTrim_ < kMinInterval) return;
  lastTrim_ = now;
  ::malloc_trim(0);
}

}  // namespace platform::http
