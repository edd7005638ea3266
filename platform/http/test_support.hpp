#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/command.hpp"

namespace platform::http::testing {

// The exact bytes of `text` as one HTTP/1.1 chunk and the last chunk.
std::string chunked(std::string_view text);

// `response` with the value of its Date field replaced by "*", so that whole answers can be
// compared byte for byte.
std::string withoutDate(const std::string& response);

using testcommon::runCommand;

// `size` bytes that are not a repeat of a short pattern, so slips and reorderings show.
std::string patternText(std::size_t size);

// Whether `date` has the form of an IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT".
bool isImfFixdate(std::string_view date);

}  // namespace platform::http::testing
