// Prints how long the first ex6 page of a fresh process takes: building the picture,
// keeping its text and writing the page, as the first request for it pays.

#include <chrono>
#include <cstdio>

#include "platform/body/body.hpp"
#include "server/page.hpp"

int main() {
  const auto start = std::chrono::steady_clock::now();
  platform::body::Body body;
  platform::markup::write(Server::page({{"example", "ex6"}}), platform::markup::Mode::Body, body);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("first ex6 page: %zu bytes in %.3f ms\n", body.size(),
              std::chrono::duration<double, std::milli>(elapsed).count());
  return body.size() == 943186 ? 0 : 1;
}
