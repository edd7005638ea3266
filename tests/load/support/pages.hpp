#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace load {

// The targets the tests mix: the prompt page and every example choice, an unknown one too.
const std::vector<std::string>& pageTargets();

// Each target's body as the server gives it over HTTP/1.1 now, to compare later answers
// with byte for byte. Throws std::runtime_error when one does not come back whole.
std::map<std::string, std::string> fetchReferences(std::uint16_t port);

}  // namespace load
