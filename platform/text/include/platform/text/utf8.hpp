#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// Decodes bytes as UTF-8 into text, held as valid UTF-8: every maximal invalid sequence
// becomes U+FFFD. Two decoded texts are equal exactly when their code points are, so they
// compare as plain strings.
std::string decodeUtf8(std::string_view bytes);

}  // namespace platform::text
