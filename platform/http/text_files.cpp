/*
 * Copies large texts into memory files and remembers each by address and length. A lookup scans
 * the entries first, so a text seen before gets its earlier descriptor. The destructor closes them
 * all.
 */
#include "text_files.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace platform::http {
namespace {

int makeFile(std::string_view text) {
  const int fd = ::memfd_create("ge-text", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take just part of the text, so the loop goes on from `done`.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return fd;
}

}  // namespace

TextFiles::~TextFiles() {
  for (const Entry& e : entries_) {
    if (e.fd >= 0) ::close(e.fd);
  }
}

int TextFiles::fileFor(std::string_view text, const body::Body& body) {
  if (text.size() < kMinSize) return -1;
  for (const Entry& e : entries_) {
    if (e.data == text.data() && e.size == text.size()) return e.fd;
  }
  if (entries_.size() == kMaxFiles) return -1;
  const int fd = makeFile(text);
  // A failed file is recorded too and uses up one of the kMaxFiles places.
  entries_.push_back({text.data(), text.size(), fd, body});
  return fd;
}

}  // namespace platform::http
