// Requests that HTTP/2 calls malformed get the 400 answer HTTP/1 gives, on their own stream,
// without the handler ever seeing them; what breaks the connection itself still ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>

#include "common/running_server.hpp"
#include "http2_peer.hpp"
#include "test_support.hpp"

namespace platform::http {
namespace {

using testcommon::RunningServer;
using namespace std::chrono_literals;
using testcommon::h2wire::appendFrameHeader;
using testcommon::h2wire::appendLiteral;
using testcommon::h2wire::frame;
using testing::getBlock;
using testing::headers;
using testing::Http2Peer;
using testing::opening;
using testing::StreamOutcome;

constexpr std::uint32_t kProtocolError = 0x1;

// Counts the requests that reach it.
struct CountingApp {
  std::atomic<int> calls{0};
  Handler handler() {
    // The handler captures this, so the app must outlive the server that may call it; each test
    // declares the app first, which destroys it last.
    return [this](const Request& request, Responder& responder) {
      ++calls;
      Response r;
      r.body = Body(std::string(request.method) + " " + std::string(request.target));
      responder.respond(std::move(r));
    };
  }
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// Encodes the fields in the order given and keeps repeats, since some cases turn on a field's
// place or on its coming twice.
std::string block(const Fields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) appendLiteral(out, name, value);
  return out;
}

const Fields kGet = {
    {":method", "GET"}, {":scheme", "http"}, {":authority", "127.0.0.1"}, {":path", "/x"}};

Fields without(const std::string& name) {
  Fields out;
  for (const auto& f : kGet) {
    if (f.first != name) out.push_back(f);
  }
  return out;
}

// Takes its fields by value, so kGet stays as it is, and adds the new ones at the end. That is how
// pseudo_after_regular gets :path behind accept: without() removes it from its place and with()
// puts it last.
Fields with(Fields fields, std::initializer_list<std::pair<std::string, std::string>> more) {
  fields.insert(fields.end(), more);
  return fields;
}

struct Malformed {
  const char* name;
  Fields fields;
  bool endStream = true;  // else a request body would follow
};

void PrintTo(const Malformed& m, std::ostream* os) {
  *os << m.name;
}

// Checks that `got` is the 400 answer, whole, and that its stream then ended.
void expectBadRequest(const StreamOutcome& got, bool peerEnded) {
  // A failed ASSERT leaves only this function, so the calling test goes on. The ASSERTs on field()
  // must stand before its result is dereferenced, as it is null for a missing field.
  ASSERT_FALSE(got.goaway) << "the connection was ended, code " << *got.goaway;
  ASSERT_NE(got.field(":status"), nullptr) << "no answer; reset code " << got.reset.value_or(0);
  EXPECT_EQ(*got.field(":status"), "400");
  ASSERT_NE(got.field("content-type"), nullptr);
  EXPECT_EQ(*got.field("content-type"), "text/plain; charset=utf-8");
  ASSERT_NE(got.field("server"), nullptr);
  EXPECT_EQ(*got.field("server"), "graphics-examples");
  ASSERT_NE(got.field("date"), nullptr);
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  const std::string& date = *got.field("date");
  // The time changes from run to run, so only the fixed shape is checked: 29 characters, a comma
  // after the three-letter day and GMT at the end.
  EXPECT_TRUE(date.size() == 29 && date[3] == ',' && date.ends_with(" GMT")) << date;
  EXPECT_EQ(got.body, "Bad Request");
  EXPECT_TRUE(got.ended);
  // A request still sending is told to stop; one that ended closes with the answer.
  if (peerEnded) {
    EXPECT_FALSE(got.reset);
  } else {
    // An empty optional never equals a value, so a missing RST_STREAM fails here as well as a
    // wrong code.
    EXPECT_EQ(got.reset, kProtocolError);
  }
}

class Http2Malformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(Http2Malformed, Gets400OnItsStreamAndTheConnectionGoesOn) {
  CountingApp app;
  RunningServer server(app.handler());
  Http2Peer peer(server.port());
  peer.send(opening() + headers(1, block(GetParam().fields), GetParam().endStream));
  expectBadRequest(peer.await(1, 5s), GetParam().endStream);
  EXPECT_EQ(app.calls, 0) << "the handler saw a malformed request";

  // Client streams have odd, rising numbers, so the next request is 3. Its answer shows that the
  // connection survived, and the count of 1 shows that the handler does get called, which gives
  // the earlier 0 its meaning.
  peer.send(headers(3, getBlock("/after")));
  const StreamOutcome next = peer.await(3, 5s);
  ASSERT_NE(next.field(":status"), nullptr);
  EXPECT_EQ(*next.field(":status"), "200");
  EXPECT_EQ(next.body, "GET /after");
  EXPECT_EQ(app.calls, 1);
}

// content_length_without_body fails only when the block ends: the field parses to 5, HEADERS ends
// the request with 0 body bytes, and 0 is not 5. duplicate_path fails at the second :path although
// its value is valid. The last two leave the stream open and so expect the reset.
INSTANTIATE_TEST_SUITE_P(
    Requests, Http2Malformed,
    ::testing::Values(
        Malformed{"missing_path", without(":path")},
        Malformed{"missing_method", without(":method")},
        Malformed{"missing_scheme", without(":scheme")},
        Malformed{"no_authority_or_host", without(":authority")},
        Malformed{"empty_path", with(without(":path"), {{":path", ""}})},
        Malformed{"upper_case_name", with(kGet, {{"User-Agent", "t"}})},
        Malformed{"connection_field", with(kGet, {{"connection", "keep-alive"}})},
        Malformed{"transfer_encoding", with(kGet, {{"transfer-encoding", "chunked"}})},
        Malformed{"te_not_trailers", with(kGet, {{"te", "gzip"}})},
        Malformed{"pseudo_after_regular",
                  with(without(":path"), {{"accept", "*/*"}, {":path", "/x"}})},
        Malformed{"duplicate_path", with(kGet, {{":path", "/y"}})},
        Malformed{"unknown_pseudo", with(kGet, {{":status", "200"}})},
        Malformed{"newline_in_value", with(kGet, {{"x-a", "b\nc"}})},
        Malformed{"content_length_not_a_number", with(kGet, {{"content-length", "1x"}})},
        Malformed{"content_length_without_body", with(kGet, {{"content-length", "5"}})},
        Malformed{"missing_path_body_to_follow", without(":path"), false},
        Malformed{"connection_field_body_to_follow", with(kGet, {{"connection", "close"}}), false}),
    [](const auto& p) { return std::string(p.param.name); });

// A body longer than its content-length is found out at its DATA frame.
TEST(Http2Malformed, BodyLongerThanItsContentLength) {
  CountingApp app;
  RunningServer server(app.handler());
  Http2Peer peer(server.port());
  std::string data;
  // Eight bytes of DATA without END_STREAM against a declared 4: 8 > 4 is enough to refuse the
  // request while it is still open, so false is passed as peerEnded below.
  appendFrameHeader(data, 8, 0x0, 0x0, 1);
  data += "12345678";
  peer.send(opening() + headers(1, block(with(kGet, {{"content-length", "4"}})), false) + data);
  expectBadRequest(peer.await(1, 5s), false);
  EXPECT_EQ(app.calls, 0);
}

// The header list a request may have: the HTTP/1 bounds, advertised in the server's SETTINGS.
struct Sized {
  const char* name;
  Fields fields;
  bool fits;
};

void PrintTo(const Sized& s, std::ostream* os) {
  *os << s.name;
}

// kGet's four pseudo-header fields do not count towards the limit on fields, so n is the number
// that does. At about 40 bytes each, 101 fields stay far below 16384 bytes, so only the count can
// refuse them.
Fields manyFields(std::size_t n) {
  Fields out = kGet;
  for (std::size_t i = 0; i < n; ++i) out.emplace_back("x-f" + std::to_string(i), "v");
  return out;
}

// Fields whose name, value and 32 bytes of overhead each (as SETTINGS_MAX_HEADER_LIST_SIZE
// counts them) come to `total` with kGet's.
Fields listOf(std::size_t total) {
  Fields out = kGet;
  std::size_t size = 0;
  for (const auto& [n, v] : out) size += n.size() + v.size() + 32;
  for (int i = 0; size < total; ++i) {
    const std::string name = "x-" + std::to_string(i);
    // kGet counts 175 bytes, and a field with a 4000-byte value and a name such as x-0 counts
    // 4035. For 16384, four of those bring the size to 16315, and the last value gets 16384 -
    // 16315 - 3 - 32 = 34 bytes to land exactly on the total. The subtraction is unsigned, so a
    // total must leave room for its last field's name and overhead.
    const std::size_t value = std::min<std::size_t>(4000, total - size - name.size() - 32);
    out.emplace_back(name, std::string(value, 'v'));
    size += name.size() + value + 32;
  }
  return out;
}

class Http2HeaderList : public ::testing::TestWithParam<Sized> {};

TEST_P(Http2HeaderList, IsBoundAsAnHttp1HeaderSection) {
  CountingApp app;
  RunningServer server(app.handler());
  Http2Peer peer(server.port());
  peer.send(opening() + headers(1, block(GetParam().fields)));
  // The server's SETTINGS come first and are taken here, since await() would read past them. Each
  // entry is a 2-byte id and a 4-byte value, so 16384 is 00 00 40 00; the pattern needs its
  // explicit length because it holds NULs.
  const auto settings = peer.next(5s);
  ASSERT_TRUE(settings && settings->type == 0x4);
  // SETTINGS_MAX_HEADER_LIST_SIZE (6) is 16384.
  EXPECT_NE(settings->payload.find(std::string("\0\x06\0\0\x40\0", 6)), std::string::npos);
  const StreamOutcome got = peer.await(1, 5s);
  if (GetParam().fits) {
    ASSERT_NE(got.field(":status"), nullptr);
    EXPECT_EQ(*got.field(":status"), "200");
    EXPECT_EQ(app.calls, 1);
  } else {
    expectBadRequest(got, true);
    EXPECT_EQ(app.calls, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, Http2HeaderList,
                         ::testing::Values(Sized{"fields_100", manyFields(100), true},
                                           Sized{"fields_101", manyFields(101), false},
                                           Sized{"bytes_16384", listOf(16384), true},
                                           Sized{"bytes_16385", listOf(16385), false}),
                         [](const auto& p) { return std::string(p.param.name); });

// What breaks the connection itself stays a connection error: GOAWAY, then the close.
struct Broken {
  const char* name;
  std::string bytes;
  std::uint32_t code;
};

void PrintTo(const Broken& b, std::ostream* os) {
  *os << b.name;
}

class Http2ConnectionError : public ::testing::TestWithParam<Broken> {};

TEST_P(Http2ConnectionError, EndsTheConnectionWithGoaway) {
  CountingApp app;
  RunningServer server(app.handler());
  Http2Peer peer(server.port());
  peer.send(GetParam().bytes);
  const StreamOutcome got = peer.await(1, 5s);
  ASSERT_TRUE(got.goaway) << "no GOAWAY";
  EXPECT_EQ(*got.goaway, GetParam().code);
  EXPECT_EQ(got.field(":status"), nullptr);
  // next() gives nothing both on a close and on a timeout, so closed() must tell which it was.
  EXPECT_FALSE(peer.next(2s)) << "the connection stayed open";
  EXPECT_TRUE(peer.closed());
  EXPECT_EQ(app.calls, 0);
}

// The codes are HTTP/2's PROTOCOL_ERROR (0x1), FRAME_SIZE_ERROR (0x6) and COMPRESSION_ERROR (0x9).
// In frame_too_large the 16400 zero bytes alone exceed 16384.
INSTANTIATE_TEST_SUITE_P(
    Frames, Http2ConnectionError,
    ::testing::Values(
        // The preface must be followed by SETTINGS.
        Broken{"no_settings_after_preface",
               std::string(testcommon::h2wire::kPreface) + frame(0x6, 0, 0, "12345678"), 0x1},
        // HEADERS larger than the 16 KiB frame size the server allows.
        Broken{"frame_too_large",
               opening() + frame(0x1, 0x5, 1, getBlock("/") + std::string(16400, '\0')), 0x6},
        // An index far beyond both HPACK tables.
        Broken{"hpack_bad_index", opening() + frame(0x1, 0x5, 1, "\xff\xff\xff\xff\x0f"), 0x9}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace platform::http
