#pragma once

#include <string_view>

#include "platform/http/message.hpp"

namespace platform::http {

// The handler's answer; 500 (and one line on stderr) when it throws or does not respond.
Response invokeHandler(const Handler& handler, const Request& request);

// A short text/plain answer with a Content-Length, for 400 and 500.
Response plainResponse(unsigned status, std::string_view text);

}  // namespace platform::http
