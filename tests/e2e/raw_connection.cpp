/*
 * Sends raw bytes and reads HTTP/1 responses under a single time budget. Each send, read or wait
 * for the close gets only what remains of it, so a slow first answer leaves less time for the
 * next.
 */
#include "raw_connection.hpp"

#include <stdexcept>

#include "server_process.hpp"

namespace e2e {

// connection_ is declared before deadline_ and so initialised first: the budget starts after the
// connection has been constructed.
RawConnection::RawConnection(std::chrono::milliseconds budget)
    : connection_(kPort), deadline_(std::chrono::steady_clock::now() + budget) {}

std::chrono::milliseconds RawConnection::left() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

void RawConnection::send(std::string_view bytes) {
  if (!connection_.send(bytes, left())) throw std::runtime_error("could not send the request");
}

RawResponse RawConnection::readResponse(bool toHead) {
  auto r = connection_.readHttp1(left(), toHead);
  if (!r) {
    throw std::runtime_error(std::string(connection_.closed()
                                             ? "connection closed"
                                             : "no answer within the time allowed") +
                             " before a complete response, got: " + connection_.buffer());
  }
  // The server sends no trailer fields and no coding but chunked.
  if (!r->trailer.empty()) throw std::runtime_error("trailer after the last chunk: " + r->trailer);
  // A head answering HEAD may announce chunked without any chunks following, so it does not count
  // as a chunked body.
  RawResponse out{parseHead(r->head), std::move(r->body), r->chunked && !toHead, r->closeDelimited};
  const auto te = out.head.field("Transfer-Encoding");
  if (te && *te != "chunked") throw std::runtime_error("unexpected Transfer-Encoding " + *te);
  return out;
}

// The first check catches bytes already buffered behind the last response, the second those that
// arrive while waiting for the close.
bool RawConnection::closesWithNothingMore() {
  return connection_.buffer().empty() && connection_.closedWithin(left()) &&
         connection_.buffer().empty();
}

}  // namespace e2e
