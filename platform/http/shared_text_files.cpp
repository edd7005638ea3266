/*
 * Looks up or makes the file that stands for a large text. fileFor searches the table without a
 * lock, and on a miss takes the mutex, searches again and adds an entry, which count_ then makes
 * visible to other threads. makeFile tries a disk file first and falls back on memory.
 */
#include "shared_text_files.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform::http {
namespace {

// An unnamed file in the first of these folders whose file system is not tmpfs; it goes away
// with its descriptor.
int openDiskFile() {
  const char* tmpdir = std::getenv("TMPDIR");
  for (const char* folder : {tmpdir, "/var/tmp", "/tmp"}) {
    if (folder == nullptr || *folder == '\0') continue;
    const int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Fails where the folder is missing or its file system has no O_TMPFILE; the next folder is
    // tried.
    if (fd < 0) continue;
    struct statfs fs;
    if (::fstatfs(fd, &fs) == 0 && fs.f_type != TMPFS_MAGIC) return fd;
    ::close(fd);
  }
  return -1;
}

bool writeAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, since repeating it might never end.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int makeFile(std::string_view text) {
  const int disk = openDiskFile();
  if (disk >= 0) {
    if (writeAll(disk, text)) return disk;
    ::close(disk);  // the disk is full, for instance: memory still holds it
  }
  const int memory = ::memfd_create("ge-text", MFD_CLOEXEC);
  if (memory < 0) return -1;
  if (writeAll(memory, text)) return memory;
  ::close(memory);
  return -1;
}

}  // namespace

SharedTextFiles::~SharedTextFiles() {
  const std::size_t count = count_.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i) {
    if (entries_[i].fd >= 0) ::close(entries_[i].fd);
  }
}

int SharedTextFiles::find(std::string_view text, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) {
    const Entry& e = entries_[i];
    // Compares address and length, not bytes. This holds because the entry keeps the body alive,
    // so no other text can take over the address.
    if (e.data == text.data() && e.size == text.size()) return static_cast<int>(i);
  }
  return -1;
}

int SharedTextFiles::fileFor(std::string_view text, const body::Body& body) {
  if (text.size() < kMinSize) return -1;
  const std::size_t seen = count_.load(std::memory_order_acquire);
  if (const int i = find(text, seen); i >= 0) return entries_[i].fd;
  if (seen == kMaxFiles) return -1;
  const std::lock_guard lock(making_);
  // Another thread may have made it, or filled the table, since.
  const std::size_t count = count_.load(std::memory_order_relaxed);
  if (const int i = find(text, count); i >= 0) return entries_[i].fd;
  if (count == kMaxFiles) return -1;
  // Stored even when makeFile gives -1: the failure uses up a place and later calls return at
  // once.
  entries_[count] = {text.data(), text.size(), makeFile(text), body};
  // Must come after the entry is complete, as readers without the lock trust everything below
  // count_.
  count_.store(count + 1, std::memory_order_release);
  return entries_[count].fd;
}

}  // namespace platform::http
