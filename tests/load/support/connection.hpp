#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/connection.hpp"

namespace load {

using std::chrono::milliseconds;
using testcommon::Connection;
using testcommon::Http1Response;

// An HTTP/1.1 GET request for `target`, asking to close after it when `close` is set.
std::string get(std::string_view target, bool close = false);

}  // namespace load
