/*
 * Measures this process through /proc and adjusts its descriptor limit. The two readers return 0
 * when /proc cannot be opened, while the DescriptorLimit constructor throws.
 */
#include "process.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace load {

std::size_t residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const int n = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  // statm counts in pages, so 250 resident pages of 4096 bytes give 1024000.
  return n == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

std::size_t openDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return 0;
  std::size_t n = 0;
  while (const dirent* e = ::readdir(dir)) {
    // Leaves out the "." and ".." entries.
    if (e->d_name[0] != '.') ++n;
  }
  ::closedir(dir);
  return n - 1;  // the directory stream's own
}

DescriptorLimit::DescriptorLimit(rlim_t soft) {
  if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) {
    throw std::system_error(errno, std::system_category(), "getrlimit");
  }
  // Starting from the saved values keeps the hard limit as it was; lowering it could not be undone
  // without privileges. A request above it is cut to it, since setrlimit would refuse it.
  rlimit wanted = saved_;
  wanted.rlim_cur = soft < saved_.rlim_max ? soft : saved_.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &wanted) != 0) {
    throw std::system_error(errno, std::system_category(), "setrlimit");
  }
}

DescriptorLimit::~DescriptorLimit() {
  ::setrlimit(RLIMIT_NOFILE, &saved_);
}

rlim_t DescriptorLimit::hard() {
  // Zeroed first, so a failed getrlimit yields 0.
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  return r.rlim_max;
}

}  // namespace load
