// What nghttp2 reports of the requests it receives, and their answers.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "date.hpp"
#include "invoke_handler.hpp"
#include "http2_session.hpp"

namespace platform::http {
namespace {

Http2Session* sessionOf(void* p) {
  return static_cast<Http2Session*>(p);
}

nghttp2_nv header(std::string_view name, std::string_view value) {
  return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
          reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(),
          value.size(), NGHTTP2_NV_FLAG_NONE};
}

bool isRequestBlock(const nghttp2_frame* frame) {
  return frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat != NGHTTP2_HCAT_PUSH_RESPONSE;
}

}  // namespace

Http2Session::Stream* Http2Session::streamOf(std::int32_t id) const {
  return static_cast<Stream*>(nghttp2_session_get_stream_user_data(session_, id));
}

int Http2Session::onBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* p) {
  Http2Session& self = *sessionOf(p);
  // The block must be whole within the idle timeout of the read that brought its start. The
  // timer waits for no later a time, so it sees this when it wakes.
  self.headerDeadline_ = self.readAt_ + self.config_.idleTimeout;
  self.blockStream_ = nullptr;
  if (!isRequestBlock(frame)) return 0;
  const std::int32_t id = frame->hd.stream_id;
  if (frame->headers.cat != NGHTTP2_HCAT_REQUEST) {
    self.blockStream_ = self.streamOf(id);
    if (self.blockStream_) self.blockStream_->request.beginTrailers();
    return 0;
  }
  auto stream = std::make_unique<Stream>();
  stream->id = id;
  if (nghttp2_session_set_stream_user_data(self.session_, id, stream.get()) != 0) {
    return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;  // resets the stream
  }
  self.blockStream_ = stream.get();
  self.streams_[id] = std::move(stream);
  return 0;
}

int Http2Session::onHeader(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                           std::size_t namelen, const std::uint8_t* value, std::size_t valuelen,
                           std::uint8_t, void* p) {
  // Once a request is malformed its other fields are passed over unread, at the cost of
  // this test alone: a block can decode to many thousand fields.
  Stream* stream = sessionOf(p)->blockStream_;
  if (!stream || stream->request.malformed() || stream->id != frame->hd.stream_id) return 0;
  stream->request.addField({reinterpret_cast<const char*>(name), namelen},
                           {reinterpret_cast<const char*>(value), valuelen});
  return 0;
}

int Http2Session::onDataChunk(nghttp2_session*, std::uint8_t, std::int32_t id, const std::uint8_t*,
                              std::size_t length, void* p) {
  Http2Session& self = *sessionOf(p);
  Stream* stream = self.streamOf(id);
  if (!stream || stream->answered) return 0;
  stream->request.addBody(length);
  if (stream->request.malformed()) self.answer(*stream);
  return 0;
}

int Http2Session::onFrameRecv(nghttp2_session*, const nghttp2_frame* frame, void* p) {
  Http2Session& self = *sessionOf(p);
  // No frame can come between the parts of a header block, so any whole frame ends one:
  // a HEADERS frame is reported once its block is complete.
  self.headerDeadline_ = kNoDeadline;
  self.blockStream_ = nullptr;
  Stream* stream = frame->hd.stream_id == 0 ? nullptr : self.streamOf(frame->hd.stream_id);
  if (!stream) return 0;
  self.touchIdle();
  const bool last = frame->hd.flags & NGHTTP2_FLAG_END_STREAM;
  if (frame->hd.type == NGHTTP2_HEADERS) {
    stream->request.endBlock(last);
  } else if (frame->hd.type == NGHTTP2_DATA && last) {
    stream->request.endRequest();
  } else {
    return 0;
  }
  if (!stream->answered && (last || stream->request.malformed())) self.answer(*stream);
  return 0;
}

int Http2Session::onFrameSend(nghttp2_session*, const nghttp2_frame* frame, void* p) {
  Http2Session& self = *sessionOf(p);
  if (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) return 0;
  self.writeCarriesAnswers_ = true;
  // A malformed request whose peer is still sending is told to stop once it has its answer.
  const std::int32_t id = frame->hd.stream_id;
  Stream* stream = self.streamOf(id);
  if (stream && stream->request.malformed() && (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) &&
      nghttp2_session_get_stream_remote_close(self.session_, id) == 0) {
    self.resetStream(id, NGHTTP2_PROTOCOL_ERROR);
  }
  return 0;
}

int Http2Session::onStreamClose(nghttp2_session*, std::int32_t id, std::uint32_t, void* p) {
  Http2Session& self = *sessionOf(p);
  const auto it = self.streams_.find(id);
  if (it == self.streams_.end()) return 0;
  if (self.blockStream_ == it->second.get()) self.blockStream_ = nullptr;
  self.retired_.push_back(std::move(it->second));
  self.streams_.erase(it);
  return 0;
}

void Http2Session::answer(Stream& stream) {
  stream.answered = true;
  const Http2Request& r = stream.request;
  if (r.malformed()) {
    stream.response = plainResponse(400, "Bad Request");
    if (r.tooLarge() && ++oversizedHeaderLists_ > kMaxOversizedHeaderLists) {
      goAway(NGHTTP2_ENHANCE_YOUR_CALM);
    }
  } else {
    Request request;
    request.method = r.method();
    request.target = r.path();
    request.version = 20;
    splitQueryInto(request.target, request.query);
    stream.response = invokeHandler(config_.handler, request);
  }
  submit(stream);
}

void Http2Session::submit(Stream& stream) {
  const Response& response = stream.response;
  char status[8];
  const auto end = std::to_chars(status, status + sizeof status, response.status).ptr;
  // Every name is lowered before nva points at any, so no pointer outlives a move.
  std::vector<std::string> names;
  for (const Header& h : response.headers) {
    std::string& name = names.emplace_back(h.name);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  std::vector<nghttp2_nv> nva;
  nva.reserve(3 + response.headers.size());
  nva.push_back(header(":status", {status, static_cast<std::size_t>(end - status)}));
  nva.push_back(header("server", kServerName));
  nva.push_back(header("date", currentHttpDate()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // HTTP/2 frames the body itself; these would only contradict it.
    if (name == "connection" || name == "transfer-encoding" || name == "keep-alive") continue;
    nva.push_back(header(name, response.headers[i].value));
  }
  nghttp2_data_provider provider{};
  provider.source.ptr = &stream;
  provider.read_callback = &Http2Session::onReadData;
  const bool withBody = stream.request.method() != "HEAD" && !response.body.empty();
  // nghttp2 copies the fields; the body it reads through the provider while the stream lives.
  if (nghttp2_submit_response(session_, stream.id, nva.data(), nva.size(),
                              withBody ? &provider : nullptr) != 0) {
    resetStream(stream.id, NGHTTP2_INTERNAL_ERROR);
  }
}

}  // namespace platform::http
