// The response reader every HTTP/1 test trusts: where it cuts the stream decides what those
// tests compare, so each framing is checked against bytes written out by hand.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "connection.hpp"
#include "loopback.hpp"

namespace testcommon {
namespace {

using namespace std::chrono_literals;

// Plays the server: one accepted loopback connection that sends what the test says.
class ScriptedPeer {
 public:
  // Leaves the port at 0 so that the kernel picks a free one, which getsockname then reads back.
  // Tests running at the same time therefore do not compete for a fixed port.
  ScriptedPeer() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
      throw std::runtime_error("listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
  }
  ~ScriptedPeer() {
    end();
    ::close(listener_);
  }
  // A copy would close the same descriptors a second time.
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  std::uint16_t port() const { return port_; }
  // Takes the client's connection, which the backlog already holds.
  void accept() { peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); }
  void send(std::string_view bytes) { sendAll(peer_, bytes); }
  // Clears peer_ so that the destructor can call this again after a test has. The tests' clients
  // send nothing, so no unread data turns the close into a reset.
  void end() {
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }

 private:
  int listener_;
  int peer_ = -1;
  std::uint16_t port_ = 0;
};

// One response as sent and what the reader should make of it. The entries are filled by position,
// so the order of the fields matters.
struct Expected {
  // Handed to the reader, since the bytes alone cannot tell that a Content-Length of 5 has no body
  // after it.
  bool headOnly;
  std::string wire;
  std::string body;
  std::string trailer = {};
  bool chunked = false;
  bool closeDelimited = false;
};

// The responses are sent back to back in this order. The one without a length has to stay last,
// because its body takes in everything up to the end of the connection. In the first chunked one,
// the chunks of 3 and 2 bytes join to "abcde", while the extension ";x=1" shows only in the wire
// bytes.
const std::vector<Expected>& pipelined() {
  static const std::vector<Expected> responses = {
      {false, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
      {false,
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "3;x=1\r\nabc\r\n2\r\nde\r\n0\r\nX-Sum: 5\r\n\r\n",
       "abcde", "X-Sum: 5\r\n", true},
      // Answers to HEAD: a Content-Length or chunked head with no body after it.
      {true, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", ""},
      {true, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "", "", true},
      {false, "HTTP/1.1 100 Continue\r\n\r\n", ""},
      {false, "HTTP/1.1 204 No Content\r\n\r\n", ""},
      {false, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "", "", true},
      {false, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nup to the end", "up to the end",
       "", false, true},
  };
  return responses;
}

// The parameter chooses whether the stream is sent one byte at a time or in a single call.
class Http1Reader : public ::testing::TestWithParam<bool> {};

TEST_P(Http1Reader, SplitsPipelinedResponsesExactlyAsFramed) {
  const bool byteByByte = GetParam();
  ScriptedPeer peer;
  Connection c(peer.port());
  peer.accept();
  std::string stream;
  for (const Expected& e : pipelined()) stream += e.wire;
  // Sends from a second thread so that the reader runs while bytes are still arriving and has to
  // cope with elements that are only partly there.
  std::thread writer([&] {
    if (byteByByte) {
      for (char ch : stream) peer.send(std::string_view(&ch, 1));
    } else {
      peer.send(stream);
    }
    // Completes the last response, which has no other end; without it that read would run into its
    // timeout.
    peer.end();
  });
  for (const Expected& e : pipelined()) {
    // Each read has to stop at exactly the right byte: one too many or too few would also spoil
    // the next response in the stream.
    const auto r = c.readHttp1(5s, e.headOnly);
    ASSERT_TRUE(r) << e.wire;
    EXPECT_EQ(r->wire, e.wire);
    EXPECT_EQ(r->head, e.wire.substr(0, e.wire.find("\r\n\r\n") + 4));
    // "HTTP/1.1 " is 9 characters long, so the three digits of the status start at index 9.
    EXPECT_EQ(r->status, std::stoul(e.wire.substr(9, 3)));
    EXPECT_EQ(r->body, e.body);
    EXPECT_EQ(r->trailer, e.trailer);
    EXPECT_EQ(r->chunked, e.chunked);
    EXPECT_EQ(r->closeDelimited, e.closeDelimited);
  }
  writer.join();
  // The responses together account for the entire stream.
  EXPECT_EQ(c.buffer(), "");
}

INSTANTIATE_TEST_SUITE_P(Arrival, Http1Reader, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "byte_by_byte" : "at_once"; });

struct Broken {
  const char* name;
  std::string bytes;
  // Separates a response cut off by the end of the stream from one that is malformed or merely
  // late.
  bool closed;  // the peer ends the connection after them
};

// Found by GoogleTest when it prints the parameter, so a failure shows the case's name.
void PrintTo(const Broken& b, std::ostream* os) {
  *os << b.name;
}

class Http1ReaderRefuses : public ::testing::TestWithParam<Broken> {};

TEST_P(Http1ReaderRefuses, AnIncompleteOrBrokenResponseAndKeepsTheBytes) {
  ScriptedPeer peer;
  Connection c(peer.port());
  peer.accept();
  // Sent before anything reads, which works without a thread because these few bytes fit in the
  // socket buffers.
  peer.send(GetParam().bytes);
  if (GetParam().closed) peer.end();
  // Kept short because the two cases that are valid so far but still open wait out the whole time.
  EXPECT_FALSE(c.readHttp1(300ms));
  // The parser had already taken some of these bytes; the reader removes them from the buffer only
  // once a response is whole.
  EXPECT_EQ(c.buffer(), GetParam().bytes);
  if (GetParam().closed) {
    // A second read parses the kept bytes afresh and fails again. It is tried only after a close,
    // since readResponse() would otherwise wait up to its fixed 10 seconds.
    EXPECT_EQ(c.readResponse(), "");
  }
}

// EndInTheBody and LengthNotYetThere send the same bytes, 3 of the 5 announced: the first is
// refused on the end of the stream, the second when the time runs out.
INSTANTIATE_TEST_SUITE_P(
    Cases, Http1ReaderRefuses,
    ::testing::Values(
        Broken{"EndInTheHead", "HTTP/1.1 200 OK\r\nContent-Le", true},
        Broken{"EndInTheBody", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", true},
        Broken{"EndInAChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nab", true},
        Broken{"EndBeforeTheTrailerEnds",
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: 1\r\n", true},
        Broken{"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", true},
        Broken{"ChunkSizeNotHex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
               false},
        // Only the end of the connection ends such a body; time running out does not.
        Broken{"CloseDelimitedStillOpen", "HTTP/1.0 200 OK\r\n\r\nso far", false},
        Broken{"LengthNotYetThere", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace testcommon
