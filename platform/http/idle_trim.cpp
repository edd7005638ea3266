#include "idle_trim.hpp"

#include <malloc.h>

namespace platform::http {

namespace {

// The sanitizers bring their own allocator, so glibc's heap is never set up and there is
// nothing to trim; malloc_trim would set it up on first use, unguarded, and two threads
// doing so at once crash in it.
constexpr bool kGlibcAllocates =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

}  // namespace

void IdleTrim::leave() {
  if (--open_ != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastTrim_ < kMinInterval) return;
  lastTrim_ = now;
  if (kGlibcAllocates) ::malloc_trim(0);
}

}  // namespace platform::http
