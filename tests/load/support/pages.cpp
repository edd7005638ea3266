/*
 * Keeps the list of pages and fetches each once as a reference. The fetches share one keep-alive
 * connection, so each answer is read in full before the next request goes out.
 */
#include "pages.hpp"

#include <stdexcept>

#include "connection.hpp"

namespace load {

const std::vector<std::string>& pageTargets() {
  // Built once, on first use, so the returned reference stays valid and threads can share it.
  static const std::vector<std::string> targets = {
      "/",
      "/?example=ex1",
      "/?example=ex2",
      "/?example=ex3",
      "/?example=ex4",
      "/?example=ex5",
      "/?example=ex6",
  };
  return targets;
}

std::map<std::string, std::string> fetchReferences(std::uint16_t port) {
  std::map<std::string, std::string> pages;
  Connection c(port);
  for (const std::string& target : pageTargets()) {
    if (!c.send(get(target))) throw std::runtime_error("could not send " + target);
    auto response = c.readHttp1();
    if (!response || response->status != 200) {
      // Throwing stops a test from comparing against an incomplete set.
      throw std::runtime_error("no whole answer for " + target);
    }
    pages[target] = std::move(response->body);
  }
  return pages;
}

}  // namespace load
