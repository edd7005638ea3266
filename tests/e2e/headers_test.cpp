// The response head every client sees: 200, the server's own Server and Date fields, and
// the body framed by the connection, never by a Content-Length.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "clients.hpp"
#include "served.hpp"

namespace e2e {
namespace {

long long nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A Date a minute off is a broken clock cache, not scheduling.
constexpr long long kDateSlack = 60;

void expectDate(const std::optional<std::string>& date) {
  ASSERT_TRUE(date.has_value()) << "no Date field";
  const auto t = parseImfFixdate(*date);
  ASSERT_TRUE(t.has_value()) << "not an IMF-fixdate: \"" << *date << "\"";
  EXPECT_LE(std::llabs(*t - nowSeconds()), kDateSlack) << *date;
}

class ResponseHead : public ServedWith<Client> {};

TEST_P(ResponseHead, HasStatusServerDateAndConnectionFraming) {
  const Client client = GetParam();
  for (const char* target : {"/", "/?example=ex6"}) {
    SCOPED_TRACE(target);
    const Reply reply = fetch(client, {target, "GET", {}}, dir());
    ASSERT_TRUE(reply.ok()) << describe(reply);
    const Head& head = reply.head;
    EXPECT_EQ(head.status(), 200) << head.statusLine;
    EXPECT_EQ(head.count("Server"), 1u);
    EXPECT_NE(head.field("Server").value_or(""), "");
    EXPECT_EQ(head.count("Date"), 1u);
    expectDate(head.field("Date"));
    EXPECT_EQ(head.count("Content-Length"), 0u) << head.field("Content-Length").value_or("");
    switch (client) {
      case Client::Curl11:
        EXPECT_EQ(head.statusLine.rfind("HTTP/1.1 200", 0), 0u) << head.statusLine;
        EXPECT_EQ(head.field("Transfer-Encoding"), "chunked");
        break;
      case Client::Curl10:
        // A 1.0 client understands no chunks: the end of the connection ends the body.
        EXPECT_EQ(head.count("Transfer-Encoding"), 0u);
        EXPECT_NE(head.field("Connection").value_or(""), "keep-alive");
        break;
      case Client::CurlH2:
        EXPECT_EQ(head.statusLine.rfind("HTTP/2 200", 0), 0u) << head.statusLine;
        EXPECT_EQ(head.count("Transfer-Encoding"), 0u);
        EXPECT_EQ(head.count("Connection"), 0u);
        break;
      case Client::Nghttp:
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, ResponseHead, ::testing::ValuesIn(kCurlClients),
                         [](const auto& p) { return std::string(name(p.param)); });

class NghttpHead : public Served {};

TEST_F(NghttpHead, HasStatusServerAndDate) {
  const auto fields = nghttpHead("/?example=ex4", dir());
  Head head;
  head.fields = fields;
  EXPECT_EQ(head.field(":status"), "200");
  EXPECT_EQ(head.count("server"), 1u);
  EXPECT_EQ(head.count("date"), 1u);
  expectDate(head.field("date"));
  EXPECT_EQ(head.count("content-length"), 0u);
}

}  // namespace
}  // namespace e2e
