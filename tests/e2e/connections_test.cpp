// Many answers over one connection: HTTP/1.1 keep-alive with a real client, HTTP/2 streams
// at the same time, and HTTP/2 flow control with windows far smaller than a picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients.hpp"
#include "files.hpp"
#include "served.hpp"

namespace e2e {
namespace {

class OneConnection : public Served {};

TEST_F(OneConnection, Http11ServesOneRequestAfterAnother) {
  const std::vector<std::string> targets = {"/?example=ex6", "/", "/?example=ex1"};
  std::vector<std::string> args = {
      "/usr/bin/curl", "--silent", "--show-error", "--noproxy",   "*",
      "--max-time",    "25",       "--http1.1",    "--write-out", "%{num_connects}\n"};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    args.push_back("http://127.0.0.1:8000" + targets[i]);
    args.emplace_back("--output");
    args.push_back((dir() / ("body" + std::to_string(i))).string());
  }
  const RunResult r = run(args, dir(), std::chrono::milliseconds{30000});
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(r.exit.ok()) << r.exit.describe() << ", " << r.err;
  // Each transfer reports the connections it had to open: the first one only.
  EXPECT_EQ(r.out, "1\n0\n0\n");
  EXPECT_TRUE(sameBytes(readFile(dir() / "body0"), expectedPictures().of("ex6")));
  EXPECT_EQ(readFile(dir() / "body1"), promptPage());
  EXPECT_TRUE(sameBytes(readFile(dir() / "body2"), expectedPictures().of("ex1")));
}

// The big pictures interleave their DATA frames. (curl 7.88 cannot reuse a prior-knowledge
// connection, so nghttp does this.)
TEST_F(OneConnection, Http2ServesFivePicturesAtOnce) {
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

// A 1 KiB stream window and a 4 KiB connection window: the 943 KB page goes out in about a
// thousand pieces, each waiting for nghttp's WINDOW_UPDATE.
TEST_F(OneConnection, Http2HonoursSmallFlowControlWindows) {
  std::vector<std::string> args =
      commandLine(Client::Nghttp, {"/?example=ex6", "GET", {}}, dir(), nullptr);
  args.insert(args.begin() + 1, {"--window-bits=10", "--connection-window-bits=12"});
  const RunResult r = run(args, dir(), std::chrono::milliseconds{30000});
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(r.exit.ok()) << r.exit.describe() << ", " << r.err;
  EXPECT_TRUE(sameBytes(r.out, expectedPictures().of("ex6")));
}

}  // namespace
}  // namespace e2e
