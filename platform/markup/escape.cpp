/*
 * Copies text into a string while replacing or dropping the bytes that kClasses marks. Both
 * functions find the longest run of bytes that need no change and append it in one call, then deal
 * with the single byte that ended the run.
 */
#include "escape.hpp"

namespace platform::markup {

namespace {

std::string_view entity(char c) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    // Callers pass a byte of class kEscape, so what is left here is the apostrophe.
    default: return "&#39;";
  }
}

}  // namespace

bool appendEscaped(std::string& out, std::string_view s) {
  bool controls = false;
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p != end) {
    const char* run = p;
    while (p != end && kClasses[static_cast<unsigned char>(*p)] == kPlain) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    // The run stopped at a byte that is not plain, so it is either an escape or a control
    // character.
    if (kClasses[static_cast<unsigned char>(*p)] == kEscape) {
      out.append(entity(*p));
    } else {
      controls = true;
      out.push_back(*p);
    }
    ++p;
  }
  return controls;
}

void appendWithoutControls(std::string& out, std::string_view s) {
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p != end) {
    const char* run = p;
    while (p != end && kClasses[static_cast<unsigned char>(*p)] != kControl) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p != end) ++p;
  }
}

}  // namespace platform::markup
