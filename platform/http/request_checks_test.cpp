// Requests Beast's parser takes but the server must refuse with 400 and a close: framing a
// proxy in front could read otherwise (Transfer-Encoding), a missing or repeated Host, and
// chunk-size lines or trailers past their bounds. Each is tried on a fresh connection and
// pipelined behind an answered request, which the server parses from its buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/connection.hpp"
#include "common/running_server.hpp"
#include "platform/http/server.hpp"
#include "test_support.hpp"

namespace platform::http {
namespace {

using testcommon::Connection;
using testcommon::RunningServer;
using namespace std::chrono_literals;
using testing::withoutDate;

void echo(const Request& request, Responder& responder) {
  Response r;
  r.body = Body(std::string(request.method) + " " + std::string(request.target));
  responder.respond(std::move(r));
}

std::string ok(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nServer: graphics-examples\r\nDate: *\r\n"
         "Transfer-Encoding: chunked\r\n\r\n" +
         testing::chunked(body);
}

const std::string kBadRequest =
    "HTTP/1.1 400 Bad Request\r\nServer: graphics-examples\r\nDate: *\r\n"
    "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\nConnection: close\r\n\r\n"
    "Bad Request";

const std::string kChunkedHead =
    "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";

std::string trailerFields(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "T-" + std::to_string(i) + ": 1\r\n";
  return out;
}

struct Case {
  const char* name;
  std::string request;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

class Refused : public ::testing::TestWithParam<Case> {
 protected:
  RunningServer server_{echo};
};

TEST_P(Refused, AloneOrPipelinedIs400AndClose) {
  Connection alone(server_.port());
  alone.send(GetParam().request);
  EXPECT_EQ(withoutDate(alone.readToClose()), kBadRequest);

  Connection pipelined(server_.port());
  pipelined.send("GET /first HTTP/1.1\r\nHost: x\r\n\r\n" + GetParam().request);
  EXPECT_EQ(withoutDate(pipelined.readResponse()), ok("GET /first"));
  EXPECT_EQ(withoutDate(pipelined.readToClose()), kBadRequest);
}

// What Beast's parser itself refuses: the request line, field syntax, lengths, the bounds of
// the header section.
INSTANTIATE_TEST_SUITE_P(
    Parser, Refused,
    ::testing::Values(
        Case{"NoTargetOrVersion", "GET\r\n\r\n"}, Case{"UnknownVersion", "GET / HTTP/9.9\r\n\r\n"},
        Case{"MethodNotAToken", "G(T / HTTP/1.1\r\nHost: x\r\n\r\n"},
        Case{"TextAfterTheVersion", "GET / HTTP/1.1 extra\r\n\r\n"},
        Case{"BlankInAFieldName", "GET / HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n"},
        Case{"FieldWithoutColon", "GET / HTTP/1.1\r\nHost: x\r\nNo-Colon\r\nX: y\r\n\r\n"},
        Case{"TwoContentLengths",
             "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello"},
        Case{"ChunkSizeNotHex",
             "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n"},
        Case{"HeaderOver16KiB",
             "GET / HTTP/1.1\r\nHost: x\r\nX: " + std::string(17 * 1024, 'a') + "\r\n\r\n"},
        Case{"HundredAndOneFields",
             [] {
               std::string r = "GET / HTTP/1.1\r\nHost: x\r\n";
               for (int i = 0; i < 100; ++i) r += "X-" + std::to_string(i) + ": 1\r\n";
               return r + "\r\n";
             }()}),
    [](const auto& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Host, Refused,
    ::testing::Values(Case{"none_on_1_1", "GET / HTTP/1.1\r\n\r\n"},
                      Case{"two_on_1_1", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"},
                      Case{"the_same_twice", "GET / HTTP/1.1\r\nHost: a\r\nHost: a\r\n\r\n"},
                      Case{"two_on_1_0", "GET / HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ChunkBounds, Refused,
    ::testing::Values(
        Case{"line_over_4k_whole",
             kChunkedHead + "1;" + std::string(4095, 'e') + "\r\nx\r\n0\r\n\r\n"},
        Case{"line_over_4k_unended", kChunkedHead + "1;" + std::string(5000, 'e')},
        Case{"line_over_4k_after_a_chunk",
             kChunkedHead + "2\r\nab\r\n1;e=\"" + std::string(5000, 'v')},
        Case{"last_line_over_4k", kChunkedHead + "0;" + std::string(4095, 'e') + "\r\n\r\n"},
        Case{"trailer_101_fields", kChunkedHead + "0\r\n" + trailerFields(101) + "\r\n"},
        Case{"trailer_over_16k_whole",
             kChunkedHead + "0\r\nT: " + std::string(17000, 'v') + "\r\n\r\n"},
        Case{"trailer_over_16k_unended", kChunkedHead + "0\r\nT: " + std::string(17000, 'v')}),
    [](const auto& p) { return std::string(p.param.name); });

struct Framing {
  std::string name;
  std::string fields;  // Transfer-Encoding and Content-Length field lines
};

std::ostream& operator<<(std::ostream& out, const Framing& f) {
  return out << f.name;
}

std::vector<Framing> badFramings() {
  const std::vector<std::pair<const char*, std::string>> codings = {
      {"gzip", "Transfer-Encoding: gzip\r\n"},
      {"identity", "Transfer-Encoding: identity\r\n"},
      {"xchunked", "Transfer-Encoding: xchunked\r\n"},
      {"chunked_then_gzip", "Transfer-Encoding: chunked, gzip\r\n"},
      {"empty", "Transfer-Encoding: \r\n"},
      {"only_commas", "Transfer-Encoding: , ,\r\n"},
      {"chunked_with_parameter", "Transfer-Encoding: chunked;q=1\r\n"},
      {"chunked_twice", "Transfer-Encoding: chunked, chunked\r\n"},
      {"chunked_then_gzip_field", "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n"}};
  const std::string length = "Content-Length: 10\r\n";
  std::vector<Framing> out;
  for (const auto& [name, field] : codings) {
    out.push_back({name, field});
    out.push_back({std::string(name) + "_after_length", length + field});
    out.push_back({std::string(name) + "_before_length", field + length});
  }
  // Chunked itself is fine, but not beside a length.
  out.push_back({"chunked_after_length", length + "Transfer-Encoding: chunked\r\n"});
  out.push_back({"chunked_before_length", "Transfer-Encoding: chunked\r\n" + length});
  return out;
}

// Beast ignores a Transfer-Encoding that does not end in chunked, or with a length after it
// reads the length: the body would then be taken as the next request, or read otherwise by
// a proxy in front.
class BadFraming : public ::testing::TestWithParam<Framing> {
 protected:
  RunningServer server_{echo};
};

TEST_P(BadFraming, Is400AndCloseAloneOrPipelined) {
  const std::string request =
      "POST /te HTTP/1.1\r\nHost: x\r\n" + GetParam().fields + "\r\n5\r\nhello\r\n0\r\n\r\n";
  Connection alone(server_.port());
  alone.send(request);
  EXPECT_EQ(withoutDate(alone.readToClose()), kBadRequest);

  Connection pipelined(server_.port());
  pipelined.send("GET /first HTTP/1.1\r\nHost: x\r\n\r\n" + request);
  EXPECT_EQ(withoutDate(pipelined.readResponse()), ok("GET /first"));
  EXPECT_EQ(withoutDate(pipelined.readToClose()), kBadRequest);
}

INSTANTIATE_TEST_SUITE_P(TransferEncoding, BadFraming, ::testing::ValuesIn(badFramings()),
                         [](const auto& p) { return p.param.name; });

// Just inside the bounds, and codings that end in chunked: answered, and the connection goes
// on. Each is sent in two parts cut at `cut`, so that the server sees the begun line or
// trailer waiting in its buffer at its largest.
struct Accepted {
  const char* name;
  std::string request;
  std::size_t cut;
};

std::ostream& operator<<(std::ostream& out, const Accepted& a) {
  return out << a.name;
}

class Inside : public ::testing::TestWithParam<Accepted> {
 protected:
  RunningServer server_{echo};
};

TEST_P(Inside, IsAnsweredAndTheConnectionGoesOn) {
  const Accepted& a = GetParam();
  Connection c(server_.port());
  c.send(a.request.substr(0, a.cut));
  std::this_thread::sleep_for(20ms);
  c.send(a.request.substr(a.cut) + "GET /next HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(withoutDate(c.readResponse()), ok("POST /c"));
  EXPECT_EQ(withoutDate(c.readResponse()), ok("GET /next"));
}

// `request` cut just before the first line end after `from`: its CR has come, its LF not.
Accepted cutAtLineEnd(const char* name, std::string request, std::size_t from) {
  const std::size_t cut = request.find("\r\n", from) + 1;
  return {name, std::move(request), cut};
}

const std::string kLine4k = "1;" + std::string(4094, 'e');  // a chunk-size line of 4 KiB
const std::string kTrailer16k = "T: " + std::string(16 * 1024 - 5, 'v') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Bounds, Inside,
    ::testing::Values(
        cutAtLineEnd("line_of_4k", kChunkedHead + kLine4k + "\r\nx\r\n0\r\n\r\n",
                     kChunkedHead.size()),
        cutAtLineEnd("line_of_4k_after_a_chunk",
                     kChunkedHead + "2\r\nab\r\n" + kLine4k + "\r\nx\r\n0\r\n\r\n",
                     kChunkedHead.size() + 9),
        cutAtLineEnd("last_line_of_4k", kChunkedHead + "0;" + std::string(4094, 'e') + "\r\n\r\n",
                     kChunkedHead.size()),
        cutAtLineEnd("trailer_100_fields", kChunkedHead + "0\r\n" + trailerFields(100) + "\r\n",
                     kChunkedHead.size() + 3 + trailerFields(100).size()),
        cutAtLineEnd("trailer_of_16k", kChunkedHead + "0\r\n" + kTrailer16k + "\r\n",
                     kChunkedHead.size() + 3 + kTrailer16k.size()),
        Accepted{"coding_case",
                 "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: Chunked\r\n\r\n"
                 "2\r\nab\r\n0\r\n\r\n",
                 30},
        Accepted{"gzip_then_chunked",
                 "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip ,\t chunked\r\n\r\n"
                 "2\r\nab\r\n0\r\n\r\n",
                 30},
        Accepted{"codings_in_two_fields",
                 "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n"
                 "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
                 30}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace platform::http
