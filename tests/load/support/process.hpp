#pragma once

#include <sys/resource.h>
#include <cstddef>

namespace load {

// This process's resident set, from /proc/self/statm.
std::size_t residentBytes();

// Whether the resident set tells how much the server keeps. Under ASan it does not: freed
// blocks sit in its quarantine (256 MiB by default) with their shadow, so the RSS climbs
// with any churn. There the leak check at exit stands in; the plain builds bound the RSS.
constexpr bool residentSetIsMeaningful() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}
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
