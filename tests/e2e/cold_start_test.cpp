// A fresh server builds each picture on its first request; two clients asking for it at
// the same moment must both get the one finished page.

#include <gtest/gtest.h>

#include <string>

#include "clients.hpp"
#include "files.hpp"
#include "process.hpp"
#include "served.hpp"

namespace e2e {
namespace {

class ColdPicture : public ServedWith<std::string_view> {};

TEST_P(ColdPicture, TwoClientsAtOnceGetTheSameBytes) {
  const std::string& expected = expectedPictures().of(GetParam());
  const Request request{"/?example=" + std::string(GetParam()), "GET", {}};
  // One on each protocol: their sessions ask the handler from different code paths.
  const auto outA = newFile(dir(), "a-out-"), errA = newFile(dir(), "a-err-");
  const auto outB = newFile(dir(), "b-out-"), errB = newFile(dir(), "b-err-");
  Process a(commandLine(Client::Curl11, request, dir(), nullptr), dir(), outA, errA);
  Process b(commandLine(Client::CurlH2, request, dir(), nullptr), dir(), outB, errB);
  const auto exitA = a.waitFor(std::chrono::milliseconds{30000});
  const auto exitB = b.waitFor(std::chrono::milliseconds{30000});
  ASSERT_TRUE(exitA && exitA->ok())
      << (exitA ? exitA->describe() : "timed out") << ", " << readFile(errA);
  ASSERT_TRUE(exitB && exitB->ok())
      << (exitB ? exitB->describe() : "timed out") << ", " << readFile(errB);
  const std::string bodyA = readFile(outA);
  const std::string bodyB = readFile(outB);
  EXPECT_TRUE(sameBytes(bodyA, bodyB));
  EXPECT_TRUE(sameBytes(bodyA, expected));
}

INSTANTIATE_TEST_SUITE_P(Pictures, ColdPicture, ::testing::ValuesIn(kPictures),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace e2e
