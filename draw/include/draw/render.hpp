#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

#include "draw/drawing.hpp"

namespace Draw {

// Runs d from initEnv and wraps what it drew in an `svg` element 2w wide and 2h high whose
// one group moves the drawing's origin to the centre.
MarkupTree render(std::int64_t w, std::int64_t h, const Drawing<>& d);

template <class T>
MarkupTree render(std::int64_t w, std::int64_t h, Drawing<T> d) {
  return render(w, h, discardResult(std::move(d)));
}

// A picture file that could not be written: what() is the file name, ": " and the
// system's reason.
class FileError : public std::system_error {
 public:
  FileError(std::string fileName, int error);
  const std::string& fileName() const noexcept { return fileName_; }

 private:
  std::string fileName_;
};

// Writes the picture's text to the named file (created or emptied), then prints
// "Written to file <name>" on standard output. Throws FileError, printing nothing, when
// the file cannot be written.
void draw(const std::string& fileName, const MarkupTree& picture);

}  // namespace Draw
