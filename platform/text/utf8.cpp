#include "platform/text/utf8.hpp"

#include <utf8.h>

#include <iterator>

namespace platform::text {

std::string decodeUtf8(std::string_view bytes) {
  // Most keys and values are short ASCII; skip the library's walk for them.
  bool ascii = true;
  for (const char c : bytes) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(out));
  return out;
}

}  // namespace platform::text
