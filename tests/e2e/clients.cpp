#include "clients.hpp"

#include <chrono>
#include <regex>
#include <stdexcept>

#include "files.hpp"

namespace e2e {

namespace {

// A client that hangs must fail its test, not the whole run.
constexpr std::chrono::milliseconds kClientTimeout{30000};
constexpr const char* kMaxTime = "25";
constexpr const char* kBase = "http://127.0.0.1:8000";

std::vector<std::string> curlBase(Client client) {
  // --noproxy: a proxy from the environment must never see these requests.
  // --globoff: brackets and braces in a target are bytes to send, not curl patterns.
  std::vector<std::string> args = {"/usr/bin/curl", "--silent",   "--show-error", "--noproxy", "*",
                                   "--globoff",     "--max-time", kMaxTime};
  switch (client) {
    case Client::Curl10:
      args.emplace_back("--http1.0");
      break;
    case Client::Curl11:
      args.emplace_back("--http1.1");
      break;
    case Client::CurlH2:
      args.emplace_back("--http2-prior-knowledge");
      break;
    case Client::Nghttp:
      throw std::logic_error("nghttp is not curl");
  }
  return args;
}

}  // namespace

std::string_view name(Client c) {
  switch (c) {
    case Client::Curl10:
      return "curl_http1_0";
    case Client::Curl11:
      return "curl_http1_1";
    case Client::CurlH2:
      return "curl_http2_prior_knowledge";
    case Client::Nghttp:
      return "nghttp";
  }
  return "unknown";
}

void PrintTo(Client c, std::ostream* os) {
  *os << name(c);
}

std::vector<std::string> commandLine(Client client, const Request& request,
                                     const std::filesystem::path& dir,
                                     const std::filesystem::path* headFile) {
  std::optional<std::filesystem::path> bodyFile;
  if (request.body) {
    bodyFile = newFile(dir, "request-body-");
    writeFile(*bodyFile, *request.body);
  }
  const std::string url = kBase + request.target;
  if (client == Client::Nghttp) {
    std::vector<std::string> args = {"/usr/bin/nghttp", "--timeout=25"};
    if (bodyFile) args.push_back("--data=" + bodyFile->string());
    if (request.method != "GET" && request.method != "POST") {
      args.push_back("--header=:method: " + request.method);
    }
    args.push_back(url);
    return args;
  }
  std::vector<std::string> args = curlBase(client);
  if (headFile) {
    args.emplace_back("--dump-header");
    args.push_back(headFile->string());
  }
  if (bodyFile) {
    args.emplace_back("--data-binary");
    args.push_back("@" + bodyFile->string());
  }
  if (request.method != (bodyFile ? "POST" : "GET")) {
    args.emplace_back("--request");
    args.push_back(request.method);
  }
  args.push_back(url);
  return args;
}

Reply fetch(Client client, const Request& request, const std::filesystem::path& dir) {
  const std::filesystem::path headFile = newFile(dir, "response-head-");
  const bool curl = client != Client::Nghttp;
  RunResult r =
      run(commandLine(client, request, dir, curl ? &headFile : nullptr), dir, kClientTimeout);
  Reply reply;
  reply.exit = r.exit;
  reply.timedOut = r.timedOut;
  reply.body = std::move(r.out);
  reply.stderrText = std::move(r.err);
  if (curl) reply.head = parseHead(readFile(headFile));
  return reply;
}

Reply fetchHead(Client client, std::string_view target, const std::filesystem::path& dir) {
  std::vector<std::string> args = curlBase(client);
  args.emplace_back("--head");
  args.push_back(kBase + std::string(target));
  RunResult r = run(args, dir, kClientTimeout);
  Reply reply;
  reply.exit = r.exit;
  reply.timedOut = r.timedOut;
  reply.head = parseHead(r.out);
  reply.body = std::move(r.out);
  reply.stderrText = std::move(r.err);
  return reply;
}

std::vector<std::pair<std::string, std::string>> nghttpHead(std::string_view target,
                                                            const std::filesystem::path& dir) {
  const RunResult r = run(
      {"/usr/bin/nghttp", "--timeout=25", "--null-out", "--verbose", kBase + std::string(target)},
      dir, kClientTimeout);
  if (r.timedOut || !r.exit.ok()) {
    throw std::runtime_error("nghttp failed: " + r.exit.describe() + ", " + r.err);
  }
  // Lines like "[  0.001] recv (stream_id=1) :status: 200"; the request's own fields are
  // "send" lines.
  static const std::regex kLine(R"(^\[[ 0-9.]+\] recv \(stream_id=[0-9]+\) (:?[^:]+): (.*)$)");
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  while (start < r.out.size()) {
    auto end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(line, m, kLine)) fields.emplace_back(m[1], m[2]);
    start = end + 1;
  }
  return fields;
}

std::vector<StreamSummary> nghttpMultiplexed(const std::vector<std::string>& targets,
                                             const std::filesystem::path& dir) {
  std::vector<std::string> args = {"/usr/bin/nghttp", "--timeout=25", "--null-out", "--verbose"};
  for (const auto& t : targets) args.push_back(kBase + t);
  const RunResult r = run(args, dir, kClientTimeout);
  if (r.timedOut || !r.exit.ok()) {
    throw std::runtime_error("nghttp failed: " + r.exit.describe() + ", " + r.err);
  }
  static const std::regex kSendHeaders(
      R"(^\[[ 0-9.]+\] send HEADERS frame <.*stream_id=([0-9]+)>$)");
  static const std::regex kPath(R"(^\s+:path: (.*)$)");
  static const std::regex kStatus(
      R"(^\[[ 0-9.]+\] recv \(stream_id=([0-9]+)\) :status: ([0-9]+)$)");
  static const std::regex kData(
      R"(^\[[ 0-9.]+\] recv DATA frame <length=([0-9]+), flags=0x([0-9a-f]+), stream_id=([0-9]+)>$)");
  std::vector<std::pair<int, StreamSummary>> streams;
  auto stream = [&](int id) -> StreamSummary& {
    for (auto& [i, s] : streams) {
      if (i == id) return s;
    }
    return streams.emplace_back(id, StreamSummary{}).second;
  };
  int sending = -1;  // the stream whose request fields follow
  std::size_t start = 0;
  while (start < r.out.size()) {
    auto end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    if (std::regex_match(line, m, kSendHeaders)) {
      sending = std::stoi(m[1]);
    } else if (sending >= 0 && std::regex_match(line, m, kPath)) {
      stream(sending).path = m[1];
    } else if (std::regex_match(line, m, kStatus)) {
      stream(std::stoi(m[1])).status = std::stoi(m[2]);
    } else if (std::regex_match(line, m, kData)) {
      StreamSummary& s = stream(std::stoi(m[3]));
      s.dataBytes += std::stoul(m[1]);
      if (std::stoul(m[2], nullptr, 16) & 0x1) s.ended = true;
    } else if (line.starts_with("[")) {
      sending = -1;
    }
  }
  std::vector<StreamSummary> result;
  for (auto& [id, s] : streams) result.push_back(std::move(s));
  return result;
}

std::string describe(const Reply& r) {
  std::string s = r.timedOut ? "timed out, " : "";
  s += r.exit.describe() + ", status line \"" + r.head.statusLine + "\", " +
       std::to_string(r.body.size()) + " body bytes";
  if (!r.stderrText.empty()) s += ", stderr: " + r.stderrText;
  return s;
}

}  // namespace e2e
