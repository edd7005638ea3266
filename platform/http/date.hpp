#pragma once

#include <ctime>
#include <string_view>

namespace platform::http {

// IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT") is always this long.
inline constexpr std::size_t kHttpDateSize = 29;

// Writes the IMF-fixdate of `t` (UTC) into `out`.
void formatHttpDate(std::time_t t, char (&out)[kHttpDateSize]);

// The current time as IMF-fixdate. Formatted at most once a second per thread: each thread
// keeps its own text, so reading it takes no lock; valid until the thread's next call.
std::string_view currentHttpDate();

}  // namespace platform::http
