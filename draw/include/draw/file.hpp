#pragma once

#include <string>
#include <system_error>

#include "draw/env.hpp"

namespace Draw {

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
