/*
 * Wraps content in the fixed page head and tail, and builds the expected picture pages by running
 * the export tool in a temporary directory and reading one .svg per name. Names and pages are
 * paired by index alone, so both arrays must keep the same order.
 */
#include "pages.hpp"

#include <chrono>
#include <stdexcept>

#include "files.hpp"
#include "process.hpp"

namespace e2e {

std::string page(std::string_view content) {
  std::string p;
  p.reserve(kPageHead.size() + content.size() + kPageTail.size());
  p.append(kPageHead).append(content).append(kPageTail);
  return p;
}

const std::string& PicturePages::of(std::string_view picture) const {
  for (std::size_t i = 0; i < kPictures.size(); ++i) {
    if (kPictures[i] == picture) return pages[i];
  }
  throw std::invalid_argument("no picture " + std::string(picture));
}

PicturePages exportedPicturePages(const std::filesystem::path& exportTool) {
  const TempDir dir("ge-e2e-export-");
  const RunResult r = run({exportTool.string()}, dir.path(), std::chrono::milliseconds{60000});
  if (r.timedOut || !r.exit.ok()) {
    // A tool that exits with 0 after SIGTERM has still timed out, so the flag is tested too.
    throw std::runtime_error("export-examples failed: " + r.exit.describe() + ", " + r.err);
  }
  PicturePages result;
  for (std::size_t i = 0; i < kPictures.size(); ++i) {
    result.pages[i] = page(readFile(dir.path() / (std::string(kPictures[i]) + ".svg")));
  }
  return result;
}

}  // namespace e2e
