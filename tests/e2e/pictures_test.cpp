// Each picture page is byte for byte the page around the SVG that export-examples writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

class PicturesOverOneConnection : public Served {};

// Five streams of one HTTP/2 connection at the same time, the big ones interleaving their
// DATA frames. (curl 7.88 cannot reuse a prior-knowledge connection, so nghttp does this.)
TEST_F(PicturesOverOneConnection, AllFiveAtOnceOverHttp2) {
  const PicturePages& expected = expectedPictures();
  std::vector<std::string> targets;
  for (std::string_view picture : kPictures) targets.push_back("/?example=" + std::string(picture));
  const std::vector<StreamSummary> streams = nghttpMultiplexed(targets, dir());
  ASSERT_EQ(streams.size(), kPictures.size());
  for (const StreamSummary& s : streams) {
    SCOPED_TRACE(s.path);
    const std::string_view picture = std::string_view(s.path).substr(s.path.find('=') + 1);
    EXPECT_EQ(s.status, 200);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(s.dataBytes, expected.of(picture).size());
  }
}

}  // namespace
}  // namespace e2e
