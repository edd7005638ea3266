#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "headers.hpp"
#include "process.hpp"

namespace e2e {

// The real clients the server must satisfy, each run as its own process.
enum class Client { Curl10, Curl11, CurlH2, Nghttp };

inline constexpr Client kAllClients[] = {Client::Curl10, Client::Curl11, Client::CurlH2,
                                         Client::Nghttp};
// The ones that can send any method and show the response head.
inline constexpr Client kCurlClients[] = {Client::Curl10, Client::Curl11, Client::CurlH2};

std::string_view name(Client c);  // usable as a GoogleTest parameter name
void PrintTo(Client c, std::ostream* os);

struct Request {
  std::string target = "/";  // path and query, sent as written
  std::string method = "GET";
  std::optional<std::string> body;
};

struct Reply {
  Exit exit;
  bool timedOut = false;
  Head head;  // empty for nghttp
  std::string body;
  std::string stderrText;

  bool ok() const { return !timedOut && exit.ok(); }
};

// The command line that sends `request` to the server on 127.0.0.1:8000 with `client`,
// writing the body to standard output; temporary files go to `dir`. With `headFile`, curl
// writes the response head there.
std::vector<std::string> commandLine(Client client, const Request& request,
                                     const std::filesystem::path& dir,
                                     const std::filesystem::path* headFile);

// Runs `client` for `request` and collects its answer.
Reply fetch(Client client, const Request& request, const std::filesystem::path& dir);

// A HEAD request with curl: the answer must be the head alone.
Reply fetchHead(Client client, std::string_view target, const std::filesystem::path& dir);

// The response head fields nghttp reports (names in lower case, pseudo-fields included).
std::vector<std::pair<std::string, std::string>> nghttpHead(std::string_view target,
                                                            const std::filesystem::path& dir);

// What nghttp saw of each stream when it sent all `targets` at once over one connection.
struct StreamSummary {
  std::string path;
  int status = 0;
  std::size_t dataBytes = 0;  // DATA frame payload, padding included (the server sends none)
  bool ended = false;         // END_STREAM seen
};
std::vector<StreamSummary> nghttpMultiplexed(const std::vector<std::string>& targets,
                                             const std::filesystem::path& dir);

// How a reply went, for failure messages.
std::string describe(const Reply& r);

}  // namespace e2e
