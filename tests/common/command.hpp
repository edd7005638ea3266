#pragma once

#include <string>

namespace testcommon {

// Runs `command` through the shell; its standard output, and its exit status (as from
// waitpid) in `status`.
std::string runCommand(const std::string& command, int& status);

}  // namespace testcommon
