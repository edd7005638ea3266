#pragma once

#include <string>

namespace load {

// Runs `command` through the shell; its standard output and error together, and its exit
// status (as from waitpid) in `status`.
std::string runCommand(const std::string& command, int& status);

}  // namespace load
