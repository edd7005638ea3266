// Each picture page is byte for byte the page around the SVG that export-examples writes.

#include <gtest/gtest.h>

#include <string>

#include "clients.hpp"
#include "served.hpp"

namespace e2e {
namespace {

class Pictures : public ServedWith<Client> {};

TEST_P(Pictures, AreThePageAroundTheExportedSvg) {
  const PicturePages& expected = expectedPictures();
  ASSERT_EQ(expected.of("ex6").size(), 943186u);
  for (std::string_view picture : kPictures) {
    SCOPED_TRACE(std::string(picture));
    const Reply reply = fetch(GetParam(), {"/?example=" + std::string(picture), "GET", {}}, dir());
    ASSERT_TRUE(reply.ok()) << describe(reply);
    EXPECT_TRUE(sameBytes(reply.body, expected.of(picture)));
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, Pictures, ::testing::ValuesIn(kAllClients),
                         [](const auto& p) { return std::string(name(p.param)); });

}  // namespace
}  // namespace e2e
