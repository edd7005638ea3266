/*
 * Calls Server::app and Server::decodeQuery directly, with no socket between. answer() builds a
 * request, passes it to the app with a Recorder as responder and hands back what was recorded, so
 * an App test is a query in and a response out. The body sizes are exact byte counts, so a change
 * to the template, the prompt or a picture shows up here.
 */
#include "server/app.hpp"

#include <gtest/gtest.h>

#include "examples/pictures.hpp"

namespace {

using platform::http::QueryPair;
using platform::http::Request;
using platform::http::Response;

class Recorder : public platform::http::Responder {
 public:
  void respond(Response r) override {
    ++calls;
    response = std::move(r);
  }
  int calls = 0;
  Response response;
};

Response answer(std::vector<QueryPair> query, std::string_view method = "GET",
                std::string_view target = "/") {
  Request request;
  request.method = method;
  request.target = target;
  request.version = 11;
  request.query = std::move(query);
  Recorder r;
  Server::app(request, r);
  // The app has to answer before it returns: the Recorder is a local and is gone after this
  // function.
  EXPECT_EQ(r.calls, 1);
  return std::move(r.response);
}

TEST(App, AnswersWithThePageAndNoHeaderOfItsOwn) {
  const Response r = answer({});
  EXPECT_EQ(r.status, 200u);
  EXPECT_TRUE(r.headers.empty());
  EXPECT_EQ(r.body.size(), 427u);
  EXPECT_EQ(r.body.str(), platform::markup::toString(Server::page({})));
}

TEST(App, PictureTextIsSharedNotCopied) {
  const Response a = answer({{"example", "ex6"}});
  const Response b = answer({{"example", "ex6"}});
  ASSERT_EQ(a.body.pieces().size(), 3u);
  EXPECT_TRUE(a.body.pieces()[1].isShared());
  // Equal addresses, not just equal text, show that both responses point at one buffer.
  EXPECT_EQ(a.body.pieces()[1].view().data(), b.body.pieces()[1].view().data());
  EXPECT_EQ(a.body.size(), 943186u);
}

TEST(App, InvalidUtf8GivesThePrompt) {
  // The bad byte decodes to U+FFFD, so the value matches no picture; in the next line the key no
  // longer reads "example".
  EXPECT_EQ(answer({{"example", "ex\xFF"}}).body.size(), 427u);
  EXPECT_EQ(answer({{"ex\xC3", "ex1"}}).body.size(), 427u);
}

TEST(App, MethodAndPathPlayNoPart) {
  const std::string ex6 = answer({{"example", "ex6"}}).body.str();
  EXPECT_EQ(answer({{"example", "ex6"}}, "DELETE", "/some/where?example=ex6").body.str(), ex6);
}

TEST(DecodeQuery, KeepsOrderAndAbsentValues) {
  const auto q = Server::decodeQuery({{"a", std::nullopt}, {"b", ""}, {"\xFF", "\xC3\xA9"}});
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].key, "a");
  EXPECT_FALSE(q[0].value.has_value());
  EXPECT_EQ(q[1].value, "");
  EXPECT_EQ(q[2].key, "\xEF\xBF\xBD");
  EXPECT_EQ(q[2].value, "\xC3\xA9");
}

}  // namespace
