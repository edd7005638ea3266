#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "files.hpp"
#include "pages.hpp"
#include "server_process.hpp"

namespace e2e {

// A test against a fresh graphics-examples of its own. The server must still be running when
// the test ends (a crash fails the test), and is stopped and reaped whatever happened.
class Served : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_{"ge-e2e-"};
  std::optional<ServerProcess> server_;
};

template <class Param>
class ServedWith : public Served, public ::testing::WithParamInterface<Param> {};

// The picture pages, built from export-examples once per test process.
const PicturePages& expectedPictures();

// Byte equality that reports the sizes and the first differing place instead of printing
// a megabyte.
::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected);

}  // namespace e2e
