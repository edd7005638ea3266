#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "config.hpp"
#include "per_thread.hpp"

namespace platform::http {

// Serves an accepted connection: reads until its first bytes tell the HTTP/2 preface from an
// HTTP/1 request, then hands socket and bytes to the matching session. Call on the socket's
// own executor; `thread` belongs to that executor's thread.
void serveConnection(boost::asio::ip::tcp::socket socket, const Config& config, PerThread& thread);

}  // namespace platform::http
