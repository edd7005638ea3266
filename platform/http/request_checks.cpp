#include "request_checks.hpp"

#include <iterator>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>

#include "config.hpp"

namespace platform::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {

std::string_view withoutOws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The last coding of the list all Transfer-Encoding fields make together, parameters and
// all ("chunked;q=1" is not chunked); empty members do not count.
template <class Range>
std::string_view lastCoding(const Range& fields) {
  std::string_view last;
  for (auto it = fields.first; it != fields.second; ++it) {
    const std::string_view value = it->value();
    for (std::size_t start = 0; start <= value.size();) {
      std::size_t comma = value.find(',', start);
      if (comma == std::string_view::npos) comma = value.size();
      const std::string_view member = withoutOws(value.substr(start, comma - start));
      if (!member.empty()) last = member;
      start = comma + 1;
    }
  }
  return last;
}

}  // namespace

beast::error_code checkHeader(const RequestParser& parser) {
  const auto& message = parser.get();
  if (static_cast<std::size_t>(std::distance(message.begin(), message.end())) > kMaxHeaderFields) {
    return bhttp::error::header_limit;
  }
  const auto codings = message.equal_range(bhttp::field::transfer_encoding);
  if (codings.first != codings.second &&
      (!parser.chunked() || !beast::iequals(lastCoding(codings), "chunked"))) {
    return bhttp::error::bad_transfer_encoding;
  }
  const std::size_t hosts = message.count(bhttp::field::host);
  if (hosts > 1 || (hosts == 0 && message.version() >= 11)) return bhttp::error::bad_value;
  return {};
}

FieldsSize fieldsSize(const RequestParser& parser) {
  FieldsSize size;
  for (const auto& field : parser.get()) {
    ++size.count;
    size.bytes += field.name_string().size() + field.value().size() + 4;
  }
  return size;
}

beast::error_code checkTrailer(const RequestParser& parser, FieldsSize header) {
  const FieldsSize all = fieldsSize(parser);
  if (all.count - header.count > kMaxHeaderFields || all.bytes - header.bytes > kHeaderLimit) {
    return bhttp::error::header_limit;
  }
  return {};
}

beast::error_code checkUnparsedChunked(std::string_view unparsed) {
  // Beast parses the line end after a chunk's data with the next chunk-size line.
  if (unparsed.starts_with("\r\n")) unparsed.remove_prefix(2);
  // Until its line end arrives, a line of the limit is followed by a CR at most.
  const std::size_t lineEnd = unparsed.find("\r\n");
  if (lineEnd == std::string_view::npos) {
    return unparsed.size() > kChunkLineLimit + 1 ? bhttp::error::bad_chunk : beast::error_code{};
  }
  // A whole line left is the last chunk's: its trailer section is under way.
  if (lineEnd > kChunkLineLimit) return bhttp::error::bad_chunk;
  const std::size_t trailer = unparsed.size() - (lineEnd + 2);
  return trailer > kHeaderLimit + 1 ? bhttp::error::header_limit : beast::error_code{};
}

void ChunkLineCheck::operator()(std::uint64_t size, std::string_view extensions,
                                beast::error_code& ec) {
  std::size_t digits = 1;
  while (size >>= 4) ++digits;
  if (digits + extensions.size() > kChunkLineLimit) ec = bhttp::error::bad_chunk;
}

}  // namespace platform::http
