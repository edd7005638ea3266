/*
 * Runs a handler and turns whatever it does into exactly one response. The handler writes into a
 * responder on the stack; a throw or a missing answer goes through handlerFailed, which logs the
 * cause and builds a 500 with plainResponse.
 */
#include "invoke_handler.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace platform::http {
namespace {

class OnceResponder final : public Responder {
 public:
  // The first answer is kept and later ones are dropped without an error.
  void respond(Response response) override {
    if (!response_) response_.emplace(std::move(response));
  }
  std::optional<Response> response_;
};

Response handlerFailed(const Request& request, const char* why) {
  std::fprintf(stderr, "http: handler failed for %.*s %.*s: %s\n",
               static_cast<int>(request.method.size()), request.method.data(),
               static_cast<int>(request.target.size()), request.target.data(), why);
  return plainResponse(500, "Something went wrong");
}

}  // namespace

Response plainResponse(unsigned status, std::string_view text) {
  Response response;
  response.status = status;
  response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  response.headers.push_back({"Content-Length", std::to_string(text.size())});
  response.body = Body(std::string(text));
  return response;
}

Response invokeHandler(const Handler& handler, const Request& request) {
  OnceResponder responder;
  try {
    handler(request, responder);
  } catch (const std::exception& e) {
    // An answer given before the throw is discarded with the responder, so the client gets the
    // 500.
    return handlerFailed(request, e.what());
  } catch (...) {
    return handlerFailed(request, "unknown exception");
  }
  if (!responder.response_) return handlerFailed(request, "returned without a response");
  return std::move(*responder.response_);
}

}  // namespace platform::http
