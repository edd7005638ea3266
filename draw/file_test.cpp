/*
 * Checks what draw leaves on disk, what it prints and what it throws. The fixture gives each test
 * a directory of its own and deletes it afterwards. The tests capture stdout around draw, whose
 * report may appear only after a complete write, and compare the file's bytes with the expected
 * text.
 */
#include "draw/file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "draw/render.hpp"
#include "draw/shapes.hpp"
#include "test_support.hpp"

namespace {

using namespace Draw;
using Draw::testing::text;

// Running an empty list changes nothing; it serves the tests in which the content of the picture
// does not matter.
const Drawing<> kNothing = drawAll(std::vector<Drawing<>>{});

class DrawFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() /
           ("draw_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir_;
};

TEST_F(DrawFile, ReplacesTheFileAndThenReports) {
  const auto file = (dir_ / "pic.svg").string();
  // The temporary stream closes at the end of the statement, so the old content is on disk before
  // draw opens the file. Without truncation its tail would remain behind the shorter picture.
  std::ofstream(file) << std::string(5000, 'x');
  const MarkupTree picture = render(2, 2, polygon({Pt(0, 0)}));
  ::testing::internal::CaptureStdout();
  draw(file, picture);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Written to file " + file + "\n");
  EXPECT_EQ(read(file), text(picture));
  EXPECT_EQ(read(file).substr(read(file).size() - 6), "</svg>");
}

TEST_F(DrawFile, KeepsControlCharacters) {
  const auto file = (dir_ / "c.svg").string();
  ::testing::internal::CaptureStdout();
  // The hex escape ends at z because z is not a hex digit; a letter from a to f there would become
  // part of the escape.
  draw(file, MarkupTree::text("a\x01z"));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read(file), "a\x01z");
}

TEST_F(DrawFile, FailureIsThrownWithTheNameAndNothingIsPrinted) {
  // The directory in between is not created, so opening the file fails.
  const auto file = (dir_ / "missing" / "pic.svg").string();
  ::testing::internal::CaptureStdout();
  try {
    draw(file, render(1, 1, kNothing));
    // Unlike a fatal failure, this lets the test go on and end the capture below.
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.fileName(), file);
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(DrawFile, FullDeviceIsAFailureToo) {
  // The device can be opened but has no room for data, so the error comes from writing or
  // flushing, not from opening.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(draw("/dev/full", render(1, 1, kNothing)), FileError);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
