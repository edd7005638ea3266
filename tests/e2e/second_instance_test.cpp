// A second copy cannot have the port: it must say so in one line and fail, and leave the
// first one serving.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "clients.hpp"
#include "files.hpp"
#include "paths.hpp"
#include "process.hpp"
#include "served.hpp"

namespace e2e {
namespace {

class SecondCopy : public Served {};

TEST_F(SecondCopy, ExitsWithStatus1AndOneLineWhileTheFirstServes) {
  const auto out = newFile(dir(), "second-out-");
  const auto err = newFile(dir(), "second-err-");
  Process second({kServerBinary}, dir(), out, err);
  const auto exit = second.waitFor(std::chrono::milliseconds{10000});
  ASSERT_TRUE(exit.has_value()) << "the second copy kept running";
  EXPECT_TRUE(exit->exited && exit->code == 1) << exit->describe();

  const std::string message = readFile(err);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_TRUE(message.ends_with('\n')) << message;
  EXPECT_TRUE(message.starts_with("graphics-examples: ")) << message;
  EXPECT_EQ(readFile(out), "");

  const Reply reply = fetch(Client::Curl11, {"/", "GET", {}}, dir());
  ASSERT_TRUE(reply.ok()) << describe(reply);
  EXPECT_EQ(reply.body, promptPage());
}

}  // namespace
}  // namespace e2e
