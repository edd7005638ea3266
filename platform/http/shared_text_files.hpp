#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string_view>

#include "platform/body/body.hpp"

namespace platform::http {

// Large shared texts of response bodies (a picture, written once and sent with every page
// that shows it), each kept once more in a file so that HTTP/1 can hand it to the socket
// with sendfile: the kernel then refers to the file's pages instead of allocating and
// filling fresh socket buffers for every answer. One file per text for the whole server:
// sendfile with an explicit offset moves no file position, so every thread sends from the
// same descriptor. The file is an unnamed one on a disk-backed file system where there is
// one, as the kernel's sendfile from page-cache pages costs less than from shmem pages, and
// a memory file otherwise. At most kMaxFiles texts are kept, never dropped; the rest, and a
// text whose file could not be made, are written from memory.
//
// Safe to use from every thread: finding a text takes no lock; making one takes a mutex, so
// each text is made once.
class SharedTextFiles {
 public:
  static constexpr std::size_t kMinSize = 64 * 1024;
  static constexpr std::size_t kMaxFiles = 16;

  SharedTextFiles() = default;
  ~SharedTextFiles();
  SharedTextFiles(const SharedTextFiles&) = delete;
  SharedTextFiles& operator=(const SharedTextFiles&) = delete;

  // The descriptor of a file holding exactly `text`, a shared piece of `body`, from offset 0;
  // -1 when the text is small, when kMaxFiles are kept already or the file could not be
  // made. A kept text is held through a copy of `body`, so its bytes cannot go away or
  // change while the file stands for them.
  int fileFor(std::string_view text, const body::Body& body);

 private:
  struct Entry {
    const char* data = nullptr;
    std::size_t size = 0;
    int fd = -1;  // -1: making the file failed; not tried again
    body::Body keep;
  };
  int find(std::string_view text, std::size_t count) const;

  // entries_[i] is written once, before count_ passes i, and only read after.
  std::array<Entry, kMaxFiles> entries_;
  std::atomic<std::size_t> count_{0};
  std::mutex making_;
};

}  // namespace platform::http
