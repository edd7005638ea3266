#include "draw/render.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "draw/number_text.hpp"
#include "internal.hpp"

namespace Draw {

namespace {

// The graphics drawn so far, as a result.
const Drawing<MarkupTree> readGraphics([](Env e) {
  MarkupTree m = e.graphics();
  return std::pair{std::move(m), std::move(e)};
});

// 2n in 64-bit two's complement: wraps instead of overflowing.
std::int64_t doubled(std::int64_t n) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(n) * 2u);
}

}  // namespace

MarkupTree render(std::int64_t w, std::int64_t h, const Drawing<>& d) {
  MarkupTree m = runForResult(then(d, readGraphics), initEnv);
  std::string centre = "translate(";
  appendInt(centre, w);
  centre.push_back(' ');
  appendInt(centre, h);
  centre.push_back(')');
  MarkupTree group = MarkupTree::element("g", {{"transform", std::move(centre)}}, std::move(m));
  return MarkupTree::element("svg", {{"width", showInt(doubled(w))}, {"height", showInt(doubled(h))}},
                             std::move(group));
}

FileError::FileError(std::string fileName, int error)
    : std::system_error(error, std::generic_category(), fileName), fileName_(std::move(fileName)) {}

void draw(const std::string& fileName, const MarkupTree& picture) {
  const std::string text =
      platform::markup::toString(picture, platform::markup::Mode::KeepControls);
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(fileName.c_str(), "wb"));
  if (!file) throw FileError(fileName, errno);
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
      std::fflush(file.get()) != 0) {
    throw FileError(fileName, errno);
  }
  // Closing can still fail (a full disk on some file systems); the file is written only
  // when it succeeds.
  if (std::fclose(file.release()) != 0) throw FileError(fileName, errno);
  std::fputs("Written to file ", stdout);
  std::fputs(fileName.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace Draw
