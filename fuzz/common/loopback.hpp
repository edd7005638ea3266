#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/running_server.hpp"

namespace fuzz {

// A server on an ephemeral loopback port, served from a background thread for the life of
// the fuzzing process, answering every request with a short page built from its query so
// that the query path runs too.
std::unique_ptr<testcommon::RunningServer> startLoopbackServer();

// One connection: sends `bytes`, ends the sending side and collects what comes back until
// the server closes. Aborts (a finding) when the server neither closes nor answers within
// `patience`: after the client's end every request is complete or broken, so nothing is
// left to wait for.
std::string exchange(std::uint16_t port, std::string_view bytes,
                     std::chrono::milliseconds patience = std::chrono::seconds(5));

}  // namespace fuzz
