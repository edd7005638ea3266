/*
 * Runs a shell command with popen and gathers its output to the end of the stream before pclose
 * waits for it, since a command blocked on a full pipe would not exit.
 */
#include "command.hpp"

#include <cstdio>
#include <stdexcept>

namespace testcommon {

std::string runCommand(const std::string& command, int& status) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed: " + command);
  std::string out;
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  status = ::pclose(pipe);
  return out;
}

}  // namespace testcommon
