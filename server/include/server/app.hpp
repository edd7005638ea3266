#pragma once

#include <vector>

#include "platform/http/server.hpp"
#include "server/page.hpp"

namespace Server {

// The query pairs decoded from UTF-8, invalid bytes becoming U+FFFD, in their order.
DecodedQuery decodeQuery(const std::vector<platform::http::QueryPair>& pairs);

// Answers every request with the page for its query: status 200, no header of its own, the
// page written in UTF-8. Looks at nothing of the request but the query.
void app(const platform::http::Request& request, platform::http::Responder& respond);

// Serves the page on TCP port 8000 until the process is stopped; throws when it cannot
// listen.
void main();

}  // namespace Server
