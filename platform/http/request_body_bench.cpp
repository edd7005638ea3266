// What the server's thread spends draining a request body, by how the body is framed: one
// POST per iteration over a kept-open loopback connection, timed by the server thread's CPU
// clock, so the client's sending and the scheduler's waits do not count.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "platform/http/server.hpp"

namespace platform::http {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr std::size_t kBodyBytes = 1 << 20;  // of the body's own bytes, per request

// A POST whose body is kBodyBytes of 'x': in chunks of `chunk` bytes, or with a
// Content-Length when `chunk` is 0.
std::string request(std::size_t chunk) {
  std::string r = "POST / HTTP/1.1\r\nHost: b\r\n";
  if (chunk == 0)
    return r + "Content-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n" +
           std::string(kBodyBytes, 'x');
  r += "Transfer-Encoding: chunked\r\n\r\n";
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", chunk);
  const std::string one = size + std::string(chunk, 'x') + "\r\n";
  for (std::size_t n = 0; n < kBodyBytes; n += chunk) r += one;
  return r + "0\r\n\r\n";
}

double cpuSeconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_DrainRequestBody(benchmark::State& state) {
  const std::size_t chunk = static_cast<std::size_t>(state.range(0));
  Server server(ServerOptions{0, std::chrono::seconds(30), 1},
                [](const Request&, Responder& responder) { responder.respond(Response{}); });
  std::thread serving([&server] { server.run(); });
  clockid_t serverClock{};
  pthread_getcpuclockid(serving.native_handle(), &serverClock);

  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::address_v4::loopback(), server.port()});
  socket.set_option(tcp::no_delay(true));
  const std::string bytes = request(chunk);
  asio::streambuf answer;
  for (auto _ : state) {
    const double before = cpuSeconds(serverClock);
    asio::write(socket, asio::buffer(bytes));
    // An empty answer on HTTP/1.1 ends with its last chunk.
    asio::read_until(socket, answer, "0\r\n\r\n");
    answer.consume(answer.size());
    state.SetIterationTime(cpuSeconds(serverClock) - before);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["wire_bytes"] = static_cast<double>(bytes.size());
  server.stop();
  serving.join();
}
// 0: Content-Length. The rest are chunk sizes.
BENCHMARK(BM_DrainRequestBody)
    ->Arg(0)
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->Arg(65536)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::http
