/*
 * Builds a GET without a body, so the blank line after the headers completes it.
 */
#include "connection.hpp"

namespace load {

std::string get(std::string_view target, bool close) {
  std::string request = "GET ";
  request.append(target);
  request.append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  // HTTP/1.1 keeps connections open by default, so only closing needs a header.
  if (close) request.append("Connection: close\r\n");
  request.append("\r\n");
  return request;
}

}  // namespace load
