/*
 * Pins down how a Body divides its bytes into pieces: which appends extend the last piece, which
 * start a new one and which add none. Two tests compare data() pointers as well as text, because a
 * copy would have the same text at another address.
 */
#include "platform/body/body.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
  // 3 + 1000 + 4 bytes. The closing tag needs a third piece because a shared one is never
  // extended.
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

// Writes under way refer to the pieces' bytes while the body that holds them moves, as a
// response does into a connection's queue.
TEST(Body, MovingKeepsEveryPieceWhereItIs) {
  auto shared = std::make_shared<const std::string>(std::string(100, 'x'));
  Body b;
  b.append("ab");  // short enough to live inside the string object
  b.appendShared(shared);
  b.append(std::string(100, 'y'));
  // The bytes of "ab" may lie inside the piece object itself, so their address survives only if
  // the move hands over the vector's storage instead of moving its elements.
  std::vector<const char*> before;
  for (const auto& p : b.pieces()) before.push_back(p.view().data());
  const std::string text = b.str();

  Body moved(std::move(b));
  Body assigned;
  assigned = std::move(moved);
  ASSERT_EQ(assigned.pieces().size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(assigned.pieces()[i].view().data(), before[i]) << i;
  }
  EXPECT_EQ(assigned.str(), text);
  EXPECT_FALSE(assigned.pieces()[0].isShared());
  EXPECT_TRUE(assigned.pieces()[1].isShared());
}

}  // namespace
