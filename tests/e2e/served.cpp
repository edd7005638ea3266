/*
 * Surrounds each test with the start and stop of its own server, and supplies the expected pages
 * and the comparison that tests use on replies.
 */
#include "served.hpp"

#include <algorithm>
#include <string>

#include "paths.hpp"

namespace e2e {

void Served::SetUp() {
  try {
    server_.emplace(kServerBinary, dir());
  } catch (const std::exception& e) {
    FAIL() << "could not start graphics-examples: " << e.what();
  }
}

void Served::TearDown() {
  // GoogleTest calls TearDown even after a fatal failure in SetUp, when there is no server to
  // check.
  if (!server_) return;
  if (auto e = server_->ended()) {
    ADD_FAILURE() << "graphics-examples ended during the test (" << e->describe()
                  << "), stderr: " << server_->stderrText();
  }
  server_.reset();
}

const PicturePages& expectedPictures() {
  // The export runs on the first call; if it throws, the static stays uninitialised and the next
  // call tries again.
  static const PicturePages pages = exportedPicturePages(kExportBinary);
  return pages;
}

::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const std::size_t at = static_cast<std::size_t>(diff.first - actual.begin());
  // Shows up to 40 bytes before the difference: at 100 the excerpt covers bytes 60 to 139. `from`
  // never exceeds either size, even when one side is a prefix of the other, so substr cannot
  // throw.
  const std::size_t from = at < 40 ? 0 : at - 40;
  return ::testing::AssertionFailure()
         << "got " << actual.size() << " bytes, expected " << expected.size()
         << "; first difference at byte " << at << "\n  got:      \""
         << std::string(actual.substr(from, 80)) << "\"\n  expected: \""
         << std::string(expected.substr(from, 80)) << "\"";
}

}  // namespace e2e
