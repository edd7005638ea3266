/*
 * Reads and writes whole files as raw bytes and creates uniquely named files and directories,
 * throwing std::system_error with the path when an open, a write or a creation fails.
 */
#include "files.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace e2e {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "open " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::system_error(errno, std::generic_category(), "write " + p.string());
}

std::filesystem::path newFile(const std::filesystem::path& dir, std::string_view prefix) {
  std::string name = (dir / prefix).string() + "XXXXXX";
  // mkstemp fills in the six X in place and creates the file, which reserves the name; the
  // descriptor is not needed after that.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "mkstemp " + name);
  ::close(fd);
  return name;
}

TempDir::TempDir(std::string_view prefix) {
  std::string name = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
  }
  path_ = name;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The overload with an error_code reports failure without throwing, since an exception leaving a
  // destructor would end the program.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace e2e
