/*
 * Runs the export tool as a separate process in a fresh temporary directory and checks its exit
 * status, its two output streams and the files it leaves. One test covers a full export, the other
 * a failure part of the way through.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "examples/pictures.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ExportExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time apart; a leftover
    // directory of the same name is cleared first.
    dir_ = fs::temp_directory_path() /
           ("export_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool in the directory; returns its exit status.
  int run() {
    // The tool writes to its current directory, hence the cd. EXPORT_EXAMPLES must be a string
    // literal, as it is joined to its neighbours.
    const std::string cmd = "cd '" + dir_.string() + "' && '" EXPORT_EXAMPLES "' >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    // A shell that did not exit normally gives -1, which matches neither expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

TEST_F(ExportExamples, WritesTheFivePicturesInOrder) {
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(read(dir_ / "out.txt"),
            "Written to file ex1.svg\nWritten to file ex2.svg\nWritten to file ex4.svg\n"
            "Written to file ex5.svg\nWritten to file ex6.svg\n");
  EXPECT_EQ(read(dir_ / "err.txt"), "");
  const std::pair<const char*, const Draw::MarkupTree& (*)()> files[] = {
      {"ex1.svg", ExamplesDraw::ex1}, {"ex2.svg", ExamplesDraw::ex2}, {"ex4.svg", ExamplesDraw::ex4},
      {"ex5.svg", ExamplesDraw::ex5}, {"ex6.svg", ExamplesDraw::ex6}};
  for (const auto& [name, picture] : files) {
    EXPECT_EQ(read(dir_ / name), platform::markup::toString(picture())) << name;
  }
}

TEST_F(ExportExamples, StopsAtTheFirstFileItCannotWrite) {
  // A directory in the way fails the open even for root, unlike a permission bit.
  fs::create_directory(dir_ / "ex4.svg");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(read(dir_ / "out.txt"), "Written to file ex1.svg\nWritten to file ex2.svg\n");
  // The message starts with the last part of the tool's path, not the whole path.
  EXPECT_EQ(read(dir_ / "err.txt"), "export-examples: ex4.svg: Is a directory\n");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "ex2.svg"));
  EXPECT_FALSE(fs::exists(dir_ / "ex5.svg"));
  EXPECT_FALSE(fs::exists(dir_ / "ex6.svg"));
}

}  // namespace
