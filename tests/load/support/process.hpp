#pragma once

#include <sys/resource.h>
#include <cstddef>

namespace load {

// This process's resident set, from /proc/self/statm.
std::size_t residentBytes();
// Descriptors this process has open, from /proc/self/fd.
std::size_t openDescriptors();

// Sets the soft RLIMIT_NOFILE for one test and puts the old one back after it. The soft
// limit can go up to the hard one and down to anything.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft);
  ~DescriptorLimit();
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  static rlim_t hard();

 private:
  rlimit saved_;
};

}  // namespace load
