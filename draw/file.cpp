#include "draw/file.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace Draw {

FileError::FileError(std::string fileName, int error)
    : std::system_error(error, std::generic_category(), fileName), fileName_(std::move(fileName)) {}

void draw(const std::string& fileName, const MarkupTree& picture) {
  const std::string text = platform::markup::toString(picture, platform::markup::Mode::KeepControls);
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(fileName.c_str(), "wb"));
  if (!file) throw FileError(fileName, errno);
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
      std::fflush(file.get()) != 0) {
    throw FileError(fileName, errno);
  }
  // Closing can still fail (a full disk on some file systems); the file is written only
  // when it succeeds.
  if (std::fclose(file.release()) != 0) throw FileError(fileName, errno);
  std::fputs("Written to file ", stdout);
  std::fputs(fileName.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace Draw
