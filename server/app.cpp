/*
 * Answers each request with a page built from its decoded query, sent with status 200. The server
 * started in main calls app, which decodes the pairs, writes the page into the response body and
 * hands the response over.
 */
#include "server/app.hpp"

#include "platform/text/utf8.hpp"

namespace Server {

DecodedQuery decodeQuery(const std::vector<platform::http::QueryPair>& pairs) {
  DecodedQuery query;
  query.reserve(pairs.size());
  for (const auto& p : pairs) {
    DecodedPair& d = query.emplace_back();
    d.key = platform::text::decodeUtf8(p.key);
    // A pair without a value leaves d.value untouched.
    if (p.value) d.value = platform::text::decodeUtf8(*p.value);
  }
  return query;
}

void app(const platform::http::Request& request, platform::http::Responder& respond) {
  platform::http::Response response;
  response.status = 200;
  platform::markup::write(page(decodeQuery(request.query)), platform::markup::Mode::Body,
                          response.body);
  respond.respond(std::move(response));
}

void main() {
  platform::http::ServerOptions options;
  options.port = 8000;
  platform::http::Server server(options, app);
  server.run();
}

}  // namespace Server
