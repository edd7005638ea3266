#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace e2e {

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, std::string_view bytes);

// A new empty file in `dir` whose name starts with `prefix` and no other caller gets.
std::filesystem::path newFile(const std::filesystem::path& dir, std::string_view prefix);

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace e2e
