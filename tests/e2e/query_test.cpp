// Which content a query chooses: only the first `example` pair counts, its value decoded
// from percent-encoding and UTF-8 and compared exactly.

#include <gtest/gtest.h>

#include <string>

#include "clients.hpp"
#include "served.hpp"

namespace e2e {
namespace {

struct QueryCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* target;
  const char* picture;  // nullptr: the prompt
};

// GoogleTest finds this by argument-dependent lookup and shows the target for a parameter instead
// of the raw bytes of the struct.
void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << c.target;
}

// %31 is '1' and %65 is 'e', so those rows spell ex1, ex6 and the key example. '+' and %20 both
// stand for a blank, which leaves "ex1 ", a value equal to no picture name.
const QueryCase kCases[] = {
    {"UnknownPicture", "/?example=ex3", nullptr},
    {"ValueIsCaseSensitive", "/?example=Ex1", nullptr},
    {"TrailingBlank", "/?example=ex1+", nullptr},
    {"TrailingEncodedBlank", "/?example=ex1%20", nullptr},
    {"EmptyValue", "/?example=", nullptr},
    {"KeyWithoutValue", "/?example", nullptr},
    {"KeyIsCaseSensitive", "/?Example=ex1", nullptr},
    {"FirstUnknownWinsOverLaterPicture", "/?example=ex9&example=ex1", nullptr},
    {"FirstPictureWins", "/?example=ex2&example=ex1", "ex2"},
    {"SemicolonSeparatesPairs", "/?a=1;example=ex5", "ex5"},
    {"OtherPairsBefore", "/?x=&y&example=ex4", "ex4"},
    {"PercentEncodedDigit", "/?example=ex%31", "ex1"},
    {"PercentEncodedLetter", "/?example=%65x6", "ex6"},
    {"PercentEncodedKey", "/?%65xample=ex2", "ex2"},
    {"InvalidUtf8", "/?example=%FF", nullptr},
    {"InvalidUtf8AfterPicture", "/?example=ex1%FF", nullptr},
    {"NulAfterPicture", "/?example=ex1%00", nullptr},
    {"AnyPath", "/some/where.html?example=ex4", "ex4"},
};

// Each row gets a server of its own, which the clients in the loop then share.
class Query : public ServedWith<QueryCase> {};

TEST_P(Query, ChoosesTheContent) {
  const QueryCase& c = GetParam();
  // of() throws for a name not in kPictures, so a mistyped row fails instead of quietly expecting
  // the prompt.
  const std::string expected = c.picture ? expectedPictures().of(c.picture) : promptPage();
  // HTTP/1 takes the query from the request line, HTTP/2 from :path.
  for (Client client : kCurlClients) {
    SCOPED_TRACE(std::string(name(client)) + " " + c.target);
    const Reply reply = fetch(client, {c.target, "GET", {}}, dir());
    ASSERT_TRUE(reply.ok()) << describe(reply);
    // Rows that expect the prompt need 200 as well: an unknown or malformed value is not an error.
    EXPECT_EQ(reply.head.status(), 200);
    EXPECT_TRUE(sameBytes(reply.body, expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Query, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
