#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "process.hpp"

namespace e2e {

inline constexpr std::uint16_t kPort = 8000;

// Whether a TCP connect to 127.0.0.1:`port` succeeds right now.
bool portAccepts(std::uint16_t port);

// A running graphics-examples that accepts on port 8000. The constructor returns only once
// this very process accepts, and throws (with the server's stderr) when it does not; the
// destructor stops and reaps it.
class ServerProcess {
 public:
  ServerProcess(const std::filesystem::path& binary, const std::filesystem::path& dir);

  // The exit, when the server has ended by itself.
  std::optional<Exit> ended() { return process_.poll(); }
  std::string stderrText() const;

 private:
  std::filesystem::path stderr_;
  Process process_;
};

}  // namespace e2e
