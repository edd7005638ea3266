/*
 * Builds command lines for curl and nghttp, runs them as child processes against the local server
 * and turns their output into replies or stream summaries. commandLine picks the arguments, fetch
 * adds a file for curl's response head and parses it afterwards, and fetchHead takes the head from
 * standard output instead. The functions named after nghttp read its verbose log line by line,
 * through the small parsers in the unnamed namespace. A failed or timed-out run is reported in the
 * Reply by the fetch functions but thrown by the nghttp ones.
 */
#include "clients.hpp"

#include <charconv>
#include <chrono>
#include <stdexcept>

#include "files.hpp"

namespace e2e {

namespace {

// A client that hangs must fail its test, not the whole run.
constexpr std::chrono::milliseconds kClientTimeout{30000};
// In seconds, and shorter than kClientTimeout, so curl normally gives up by itself and says why
// before its process is timed out.
constexpr const char* kMaxTime = "25";
constexpr const char* kBase = "http://127.0.0.1:8000";

std::vector<std::string> curlBase(Client client) {
  // --noproxy: a proxy from the environment must never see these requests.
  // --globoff: brackets and braces in a target are bytes to send, not curl patterns.
  std::vector<std::string> args = {"/usr/bin/curl", "--silent",   "--show-error", "--noproxy", "*",
                                   "--globoff",     "--max-time", kMaxTime};
  // Each case forces one protocol version. Prior knowledge means HTTP/2 from the first byte, with
  // no HTTP/1.1 Upgrade before it.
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

// nghttp --verbose prints one event a line, "[  0.001] recv ...", and the fields of a frame
// it sends on indented lines below it.
std::vector<std::string_view> lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. A last line without a newline
  // counts too: "a\nb" and "a\nb\n" both give "a" and "b".
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    out.push_back(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
  }
  return out;
}

// "[  0.001] recv x" gives "recv x". A line without a time, such as an indented request field,
// gives an empty view, which matches none of the event prefixes.
std::string_view withoutTime(std::string_view line) {
  if (!line.starts_with("[")) return {};
  const auto end = line.find("] ");
  return end == std::string_view::npos ? std::string_view{} : line.substr(end + 2);
}

// The rest of `s` after the first `key`; numbers read from it stop at the first non-digit.
std::optional<std::string_view> after(std::string_view s, std::string_view key) {
  const auto at = s.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  return s.substr(at + key.size());
}

// Reads the digits at the start of `s` and ignores the rest: "13, flags" gives 13 in base 10. No
// leading digit, or a value too large for the type, gives nullopt.
std::optional<unsigned long> number(std::string_view s, int base) {
  unsigned long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc{} || end == s.data()) return std::nullopt;
  return v;
}

struct ReceivedField {
  unsigned long stream;
  std::string name;  // pseudo-fields keep their ':'
  std::string value;
};

// "recv (stream_id=13) :status: 200"
std::optional<ReceivedField> receivedField(std::string_view line) {
  std::string_view event = withoutTime(line);
  if (!event.starts_with("recv (stream_id=")) return std::nullopt;
  event.remove_prefix(std::string_view("recv (stream_id=").size());
  const auto close = event.find(") ");
  // Without a ") " close is npos and the whole rest is read here; the next check drops such a line
  // before close + 2 is used.
  const auto id = number(event.substr(0, close), 10);
  if (close == std::string_view::npos || !id) return std::nullopt;
  const std::string_view field = event.substr(close + 2);
  // In ":status: 200" this finds index 7, so the name is ":status" and the value "200".
  const auto sep = field.find(": ", 1);  // from 1: a pseudo-field name starts with ':'
  if (sep == std::string_view::npos) return std::nullopt;
  return ReceivedField{*id, std::string(field.substr(0, sep)), std::string(field.substr(sep + 2))};
}

}  // namespace

// GoogleTest parameter names may hold only letters, digits and underscores, hence "http1_0" with
// no dot.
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

// GoogleTest finds this overload through the argument's namespace and prints the name in its
// messages instead of a raw value.
void PrintTo(Client c, std::ostream* os) {
  *os << name(c);
}

std::vector<std::string> commandLine(Client client, const Request& request,
                                     const std::filesystem::path& dir,
                                     const std::filesystem::path* headFile) {
  std::optional<std::filesystem::path> bodyFile;
  if (request.body) {
    // Both clients take the body from a file, so its bytes need no quoting. Each call makes a new
    // file, so command lines built in the same directory never share one.
    bodyFile = newFile(dir, "request-body-");
    writeFile(*bodyFile, *request.body);
  }
  const std::string url = kBase + request.target;
  if (client == Client::Nghttp) {
    std::vector<std::string> args = {"/usr/bin/nghttp", "--timeout=25"};
    if (bodyFile) args.push_back("--data=" + bodyFile->string());
    // nghttp picks GET by itself, or POST when it has --data; another method has to replace the
    // :method field.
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
    // --data-binary sends the file unchanged, where plain --data would strip its line breaks.
    args.push_back(std::string("@").append(bodyFile->string()));
  }
  // curl sends POST with a body and GET without one, so --request is added only when the method
  // differs: a PUT with a body needs it, a POST with one does not.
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
  // curl has finished by now, so the file is complete. If no answer came it is still empty, and so
  // is the parsed head, whose status() is then 0.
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
  // parseHead has copied what it needs, so the text can be moved now. The body of this Reply is
  // the head as curl printed it.
  reply.body = std::move(r.out);
  reply.stderrText = std::move(r.err);
  return reply;
}

std::vector<std::pair<std::string, std::string>> nghttpHead(std::string_view target,
                                                            const std::filesystem::path& dir) {
  // --null-out drops the response body, which would otherwise mix with the log on standard output.
  const RunResult r = run(
      {"/usr/bin/nghttp", "--timeout=25", "--null-out", "--verbose", kBase + std::string(target)},
      dir, kClientTimeout);
  if (r.timedOut || !r.exit.ok()) {
    throw std::runtime_error("nghttp failed: " + r.exit.describe() + ", " + r.err);
  }
  std::vector<std::pair<std::string, std::string>> fields;
  for (std::string_view line : lines(r.out)) {
    if (const auto f = receivedField(line)) fields.emplace_back(f->name, f->value);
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
  // Kept in the order the log first names each stream, which is also the order of the result and
  // need not be that of `targets`.
  std::vector<std::pair<unsigned long, StreamSummary>> streams;
  // Finds a stream's summary or adds an empty one. The reference is good only until the next new
  // stream, because emplace_back may move the elements.
  auto stream = [&](unsigned long id) -> StreamSummary& {
    for (auto& [i, s] : streams) {
      if (i == id) return s;
    }
    return streams.emplace_back(id, StreamSummary{}).second;
  };
  // The stream whose request fields follow; 0, the connection's, for none.
  unsigned long sending = 0;
  for (std::string_view line : lines(r.out)) {
    const std::string_view event = withoutTime(line);
    if (event.starts_with("send HEADERS frame <")) {
      // The indented lines after this event belong to its stream: with stream_id=13 here, a
      // following ":path: /" sets the path of stream 13.
      sending = number(after(event, "stream_id=").value_or(""), 10).value_or(0);
    } else if (const auto f = receivedField(line); f && f->name == ":status") {
      stream(f->stream).status = static_cast<int>(number(f->value, 10).value_or(0));
    } else if (event.starts_with("recv DATA frame <")) {
      // A line with length=8192, flags=0x01 and stream_id=13 adds 8192 bytes to stream 13 and
      // marks it ended. The flags are in hexadecimal.
      const auto length = number(after(event, "length=").value_or(""), 10);
      const auto flags = number(after(event, "flags=0x").value_or(""), 16);
      const auto id = number(after(event, "stream_id=").value_or(""), 10);
      // Skipping such a line would leave the byte count short and blame the server for it.
      if (!length || !flags || !id)
        throw std::runtime_error("unreadable nghttp line: " + std::string(line));
      StreamSummary& s = stream(*id);
      s.dataBytes += *length;
      if (*flags & 0x1) s.ended = true;  // END_STREAM
    } else if (line.starts_with("[")) {
      // A timed event not handled above ends the block of request fields, so later indented lines
      // are not credited to the old stream.
      sending = 0;
    } else if (const auto path = after(line, ":path: "); sending != 0 && path) {
      stream(sending).path = std::string(*path);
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
