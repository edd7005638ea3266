#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/body/body.hpp"

namespace platform::http {

// Large shared texts of response bodies (a picture, written once and sent with every page
// that shows it), each kept once more in a memory file so that HTTP/1 can hand it to the
// socket with sendfile: the kernel then refers to the file's pages instead of allocating
// and filling fresh socket buffers for every answer, which was most of the cost of sending
// a large page. One per thread, used only there, so it needs no lock. At most kMaxFiles
// texts are kept, never dropped; the rest are written from memory as before.
class TextFiles {
 public:
  static constexpr std::size_t kMinSize = 64 * 1024;
  static constexpr std::size_t kMaxFiles = 16;

  TextFiles() = default;
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // The descriptor of a file holding exactly `text`, a shared piece of `body`, from offset 0;
  // -1 when the text is small, when kMaxFiles are kept already or the file could not be
  // made. A kept text is held through a copy of `body`, so its bytes cannot go away or
  // change while the file stands for them.
  int fileFor(std::string_view text, const body::Body& body);

 private:
  struct Entry {
    const char* data;
    std::size_t size;
    int fd;  // -1: making the file failed; not tried again
    body::Body keep;
  };
  std::vector<Entry> entries_;
};

}  // namespace platform::http
