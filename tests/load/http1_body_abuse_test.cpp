// Chunked request bodies as attacks: a chunk-size line or a trailer section that never ends
// must get a 400 and a close with the server's memory flat, and a body of one-byte chunks
// must not cost many times what large chunks do. A long legal pipelined stream, bodies and
// all, is answered whole.
#include <ctime>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app_server.hpp"
#include "connection.hpp"
#include "pages.hpp"
#include "process.hpp"

namespace load {
namespace {

using namespace std::chrono_literals;

const std::string kChunkedHead = "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n";

struct Attack {
  const char* name;
  std::string start;   // after the header
  std::string repeat;  // then this, for ever
};

std::ostream& operator<<(std::ostream& out, const Attack& a) {
  return out << a.name;
}

class EndlessChunkedPart : public ::testing::TestWithParam<Attack> {};

TEST_P(EndlessChunkedPart, Is400AndCloseWithMemoryFlat) {
  constexpr std::size_t kBudget = std::size_t{64} << 20;  // what the attack sends at most
  const auto server = appServer(10s, 2);
  fetchReferences(server.port());  // the pages made once, as before any attack
  const std::size_t rssBefore = residentBytes();

  Connection c(server.port());
  ASSERT_TRUE(c.send(kChunkedHead + GetParam().start));
  std::string block;
  while (block.size() < 64 * 1024) block += GetParam().repeat;
  std::size_t sent = 0;
  std::size_t rssPeak = rssBefore;
  // Until an answer arrives; the server drains input for a while after it, so that sending
  // goes on succeeding.
  while (sent < kBudget && c.buffer().empty() && !c.closed()) {
    if (!c.send(block, 5s)) break;
    sent += block.size();
    rssPeak = std::max(rssPeak, residentBytes());
    c.receiveSome(0ms);
  }
  const auto r = c.readHttp1(5s);
  const bool closed = c.closedWithin(3s);
  c.close();
  std::this_thread::sleep_for(1200ms);  // a thread hands free pages back at most once a second
  const std::size_t rssAfter = residentBytes();

  std::cout << GetParam().name << ": sent " << sent / 1024 << " KiB before the answer ("
            << (r ? std::to_string(r->status) : std::string("none")) << "), "
            << (closed ? "closed" : "kept open") << "; VmRSS " << rssBefore / 1024
            << " KiB before, " << rssPeak / 1024 << " KiB at most during, " << rssAfter / 1024
            << " KiB after\n";
  ASSERT_TRUE(r.has_value()) << "no answer after " << sent << " bytes";
  EXPECT_EQ(r->status, 400u);
  EXPECT_EQ(r->body, "Bad Request");
  EXPECT_TRUE(closed);
  EXPECT_LT(sent, kBudget);
  if (residentSetIsMeaningful()) {
    EXPECT_LT(rssPeak - std::min(rssPeak, rssBefore), std::size_t{8} << 20);
    EXPECT_LT(rssAfter - std::min(rssAfter, rssBefore), std::size_t{4} << 20);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, EndlessChunkedPart,
    ::testing::Values(Attack{"chunk_extension", "1;", "a"},
                      Attack{"quoted_extension_value", "1;e=\"", "v"},
                      Attack{"extension_after_chunks", "5\r\nhello\r\n3\r\nabc\r\n1;e", "x"},
                      Attack{"trailer_fields", "0\r\n", "X-Trailer: 0123456789\r\n"},
                      Attack{"one_trailer_field", "0\r\nX-Trailer: ", "v"}),
    [](const auto& p) { return std::string(p.param.name); });

double cpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process's CPU time (the server's, and the client's sending, which is small beside it)
// per MiB of a POST of `wire` bytes of chunks of `chunk` bytes each.
double cpuPerMiB(Connection& c, const std::string& page, std::size_t chunk, std::size_t wire) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", chunk);
  const std::string one = size + std::string(chunk, 'x') + "\r\n";
  std::string request = kChunkedHead;
  while (request.size() < wire) request += one;
  request += "0\r\n\r\n";
  const double before = cpuSeconds();
  EXPECT_TRUE(c.send(request, 30s));
  const auto r = c.readHttp1(30s);
  const double used = cpuSeconds() - before;
  EXPECT_TRUE(r && r->status == 200 && r->body == page) << "chunks of " << chunk;
  return used / (static_cast<double>(request.size()) / (1 << 20));
}

// The fault this stands for is a trip through the event loop for every chunk, some 80 times
// the cost of large chunks per byte; parsed in one pass, one-byte chunks cost a few times as
// much. The margin leaves room for a loaded machine and the sanitizers.
TEST(OneByteChunks, CostAFewTimesWhatLargeChunksDoPerByte) {
  constexpr std::size_t kWire = std::size_t{8} << 20;
  const auto server = appServer(10s, 1);
  const std::string page = fetchReferences(server.port()).at("/");
  Connection c(server.port());
  cpuPerMiB(c, page, 65536, kWire);  // warm
  const double large = cpuPerMiB(c, page, 65536, kWire);
  const double tiny = cpuPerMiB(c, page, 1, kWire);
  std::cout << "CPU per MiB of request: " << large * 1e3 << " ms in 64 KiB chunks, " << tiny * 1e3
            << " ms in one-byte chunks (" << tiny / large << " times)\n";
  RecordProperty("one_byte_chunk_cost_ratio", static_cast<int>(tiny / large));
  // An asynchronous read per chunk costs some fifty times as much: the margin is for a busy
  // machine, not for that.
  EXPECT_LT(tiny, 20 * large);
}

// A stream far longer than any bound on what waits unparsed, of requests with bodies of
// every framing, chunk extensions and trailers among them, read as it is answered.
TEST(Http1Pipelining, ALongLegalStreamIsAnsweredWhole) {
  constexpr int kRequests = 3000;
  const auto server = appServer(10s, 2);
  const auto reference = fetchReferences(server.port());
  const std::string& page = reference.at("/");
  const std::string kinds[] = {
      "GET / HTTP/1.1\r\nHost: a\r\n\r\n",
      "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 300\r\n\r\n" + std::string(300, 'c'),
      kChunkedHead + "1;name=value;q=\"a b\"\r\nx\r\n100\r\n" + std::string(256, 'y') +
          "\r\n0;last\r\nX-Trailer: 1\r\nX-Other: 2\r\n\r\n",
      kChunkedHead + "3;" + std::string(3000, 'e') + "\r\nabc\r\n0\r\n" +
          "X-Big: " + std::string(8000, 't') + "\r\n\r\n"};
  std::string stream;
  for (int i = 0; i < kRequests; ++i) stream += kinds[i % 4];

  Connection c(server.port());
  bool sentAll = false;
  std::thread sender([&] { sentAll = c.send(stream, 30s); });
  int whole = 0;
  for (int i = 0; i < kRequests; ++i) {
    const auto r = c.readHttp1(10s);
    if (!r) break;
    whole += r->status == 200 && r->body == page;
  }
  sender.join();
  std::cout << "pipelined " << stream.size() / 1024 << " KiB in " << kRequests
            << " requests: " << whole << " answered whole\n";
  EXPECT_TRUE(sentAll);
  EXPECT_EQ(whole, kRequests);
}

}  // namespace
}  // namespace load
