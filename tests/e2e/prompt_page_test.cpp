// Every request that does not ask for a picture gets the same 427 bytes, whatever its client,
// method, path or body.

#include <gtest/gtest.h>

#include <string>

#include "clients.hpp"
#include "served.hpp"

namespace e2e {
namespace {

class PromptPage : public ServedWith<Client> {};

TEST_P(PromptPage, IsTheSameForEveryPathMethodAndBody) {
  const Client client = GetParam();
  const bool nghttp = client == Client::Nghttp;
  const Request requests[] = {
      {"/", "GET", {}},
      {"/index.html", "GET", {}},
      {"/a/b/c.svg?x=1&y", "GET", {}},
      {"/?", "GET", {}},
      {"/", "POST", "example=ex1"},  // a form body is not a query
      // Larger than any read buffer, so the server has to drain it to answer.
      {"/?q=large", "POST", std::string(200 * 1024, 'x')},
      {"/", "PUT", "a body"},
      {"/", "DELETE", {}},
      {"/", "OPTIONS", {}},
      {"/", "BREW", {}},
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(request.method + " " + request.target);
    const Reply reply = fetch(client, request, dir());
    ASSERT_TRUE(reply.ok()) << describe(reply);
    if (!nghttp) {
      EXPECT_EQ(reply.head.status(), 200) << reply.head.statusLine;
    }
    EXPECT_EQ(reply.body.size(), 427u);
    EXPECT_EQ(reply.body, promptPage());
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, PromptPage, ::testing::ValuesIn(kAllClients),
                         [](const auto& p) { return std::string(name(p.param)); });

class HeadRequest : public ServedWith<Client> {};

TEST_P(HeadRequest, GetsTheHeadWithoutABody) {
  for (const char* target : {"/", "/?example=ex6"}) {
    SCOPED_TRACE(target);
    const Reply reply = fetchHead(GetParam(), target, dir());
    ASSERT_TRUE(reply.ok()) << describe(reply);
    EXPECT_EQ(reply.head.status(), 200) << reply.head.statusLine;
    // curl prints the head of a HEAD answer; anything after its blank line would be a body.
    ASSERT_GE(reply.body.size(), 4u);
    EXPECT_EQ(reply.body.find("\r\n\r\n"), reply.body.size() - 4) << reply.body;
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, HeadRequest, ::testing::ValuesIn(kCurlClients),
                         [](const auto& p) { return std::string(name(p.param)); });

}  // namespace
}  // namespace e2e
