#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace e2e {

// The page as the browser gets it: a fixed head, the content, a fixed tail with the menu.
inline constexpr std::string_view kPageHead =
    "<!DOCTYPE HTML>\n<html><head><title>Graphics Examples</title></head><body><h1>Example</h1>"
    "<br>";
inline constexpr std::string_view kPrompt = "<div>Please select example below.</div>";
inline constexpr std::string_view kPageTail =
    "<br><form><select name=\"example\"><option value=\"ex1\">Example 1</option><option "
    "value=\"ex2\">Example 2</option><option value=\"ex4\">Example 4</option><option "
    "value=\"ex5\">Example 5</option><option value=\"ex6\">Example 6</option></select><br><input "
    "type=\"submit\" value=\"Show me!\"></form></body></html>";
static_assert(kPageHead.size() == 93 && kPageTail.size() == 295);
static_assert(kPageHead.size() + kPrompt.size() + kPageTail.size() == 427);

std::string page(std::string_view content);
inline std::string promptPage() {
  return page(kPrompt);
}

inline constexpr std::array<std::string_view, 5> kPictures = {"ex1", "ex2", "ex4", "ex5", "ex6"};

// The five picture pages, built from the files export-examples writes; the tool runs in a
// temporary directory of its own.
struct PicturePages {
  std::array<std::string, 5> pages;  // in the order of kPictures

  const std::string& of(std::string_view picture) const;
};
PicturePages exportedPicturePages(const std::filesystem::path& exportTool);

}  // namespace e2e
