#include "platform/body/body.hpp"

#include <gtest/gtest.h>

namespace {

using platform::body::Body;

TEST(Body, AppendsMergeIntoOneOwnedPiece) {
  Body b;
  b.append("ab");
  b.push_back('c');
  b.append("");
  b.append("de");
  ASSERT_EQ(b.pieces().size(), 1u);
  EXPECT_EQ(b.str(), "abcde");
  EXPECT_EQ(b.size(), 5u);
}

TEST(Body, SharedTextIsReferencedNotCopied) {
  auto shared = std::make_shared<const std::string>(std::string(1000, 'x'));
  Body b;
  b.append("<p>");
  b.appendShared(shared);
  b.append("</p>");
  ASSERT_EQ(b.pieces().size(), 3u);
  EXPECT_EQ(b.pieces()[1].view().data(), shared->data());
  EXPECT_EQ(b.size(), 1007u);
  EXPECT_EQ(b.str(), "<p>" + *shared + "</p>");
}

TEST(Body, EmptyPiecesAreDropped) {
  Body b;
  b.appendShared(std::make_shared<const std::string>());
  b.appendShared(nullptr);
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(b.pieces().empty());
  EXPECT_EQ(Body(std::string()).pieces().size(), 0u);
}

}  // namespace
