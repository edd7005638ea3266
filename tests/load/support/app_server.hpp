#pragma once

#include <chrono>

#include "common/running_server.hpp"

namespace load {

using testcommon::RunningServer;

// The real page handler on an ephemeral loopback port, served from background threads for
// one test and stopped when the test ends.
RunningServer appServer(std::chrono::milliseconds idleTimeout, unsigned threads = 4,
                        int sendBufferBytes = 0);

}  // namespace load
