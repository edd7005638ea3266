#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

// What RFC 9113 §8 asks of a request's fields, checked one field at a time as nghttp2
// decodes them, with the HTTP/1 bounds on a header section applied to each header block:
// any request that breaks a rule is malformed and gets 400, as a malformed HTTP/1 request
// does. nghttp2's own messaging checks are off, since they can only reset the stream.
class Http2Request {
 public:
  // A decoded field of the block under way. False once the request is malformed: nothing
  // more need be looked at, so a block that decodes to far more than it weighs costs no more
  // work than its bytes.
  bool addField(std::string_view name, std::string_view value);
  // The block under way is complete; `last` tells whether it ended the request.
  void endBlock(bool last);
  // Another block begins, which can only be the trailers.
  void beginTrailers();
  // Body bytes received, padding not counted.
  void addBody(std::size_t n);
  // The request ended with its last DATA frame.
  void endRequest();

  bool malformed() const { return verdict_ != Verdict::fine; }
  // Over the bounds on the header list, which also makes it malformed.
  bool tooLarge() const { return verdict_ == Verdict::tooLarge; }
  const std::string& method() const { return method_; }
  const std::string& path() const { return path_; }

 private:
  enum class Verdict { fine, malformed, tooLarge };
  enum Seen : unsigned { kMethod = 1, kScheme = 2, kAuthority = 4, kPath = 8, kHost = 16 };

  bool fail(Verdict v = Verdict::malformed) {
    verdict_ = v;
    return false;
  }
  bool pseudoField(std::string_view name, std::string_view value);
  bool regularField(std::string_view name, std::string_view value);
  bool once(Seen what);
  void checkPseudoFields();

  Verdict verdict_ = Verdict::fine;
  bool trailers_ = false;
  bool regularSeen_ = false;
  unsigned seen_ = 0;
  std::size_t listBytes_ = 0;  // as SETTINGS_MAX_HEADER_LIST_SIZE counts them
  std::size_t fields_ = 0;     // regular fields of the block under way
  std::optional<std::uint64_t> contentLength_;
  std::uint64_t bodyBytes_ = 0;
  std::string method_;
  std::string path_;
  std::string scheme_;
};

}  // namespace platform::http
