#include "platform/http/server.hpp"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "config.hpp"
#include "connection.hpp"
#include "listen.hpp"
#include "shared_text_files.hpp"

namespace platform::http {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

unsigned cpusInAffinityMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

bool outOfResources(const boost::system::error_code& ec) {
  const int v = ec.value();
  return ec.category() == boost::system::system_category() &&
         (v == EMFILE || v == ENFILE || v == ENOBUFS || v == ENOMEM);
}

// A context makes its reactor (epoll, the eventfd that wakes it, a timerfd) and its socket
// and timer services with the first object that needs them. Made here, at start-up, so
// that running out of descriptors later cannot make the accept loop throw when it first
// aims a connection at a thread.
void makeEventMachinery(asio::io_context& context) {
  const tcp::socket socket(context);
  const asio::steady_timer timer(context);
}

void runLoop(asio::io_context& context) {
  // A throw escaping a completion handler ends only that handler; the loop goes on.
  while (true) {
    try {
      context.run();
      return;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "http: %s\n", e.what());
    }
  }
}

// HTTP/1 hands large texts to the socket with sendfile, which cannot be told MSG_NOSIGNAL: a
// peer gone mid-body would raise SIGPIPE on the sending thread. The server's threads block
// it while they serve; the thread that called run() gets its mask back, without a SIGPIPE
// left pending from the sends, when run() returns.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigset_t pipe = pipeSet();
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~SigpipeBlocked() {
    if (!sigismember(&old_, SIGPIPE)) {
      sigset_t pipe = pipeSet();
      const timespec now{};
      while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

 private:
  static sigset_t pipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
  }
  sigset_t old_;
};

}  // namespace

struct Server::Impl {
  Impl(ServerOptions o, Handler h)
      : options(o),
        handler(std::move(h)),
        config{handler, texts, options.idleTimeout, options.sendBufferBytes} {
    const unsigned n = options.threads ? options.threads : cpusInAffinityMask();
    for (unsigned i = 0; i < n; ++i) {
      contexts.push_back(std::make_unique<asio::io_context>(1));
      makeEventMachinery(*contexts.back());
      perThread.push_back(std::make_unique<PerThread>());
      work.emplace_back(contexts.back()->get_executor());
    }
    const Listener listener = listenOn(options.port);
    acceptor.emplace(*contexts.front());
    acceptor->assign(listener.family == AF_INET6 ? tcp::v6() : tcp::v4(), listener.fd);
    retry.emplace(*contexts.front());
    accept();
  }

  // Accepting survives every error: the next accept is always under way or the timer waits.
  void accept() {
    try {
      startAccept();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "http: accept: %s\n", e.what());
      pause(kAcceptRetry);
    }
  }

  void startAccept() {
    asio::io_context& target = *contexts[next];
    PerThread& targetThread = *perThread[next];
    next = (next + 1) % contexts.size();
    acceptor->async_accept(
        target, [this, &targetThread](boost::system::error_code ec, tcp::socket socket) {
          if (ec == asio::error::operation_aborted) return;
          if (ec) return pause(outOfResources(ec) ? kAcceptRetry : kAcceptPause);
          try {
            const asio::any_io_executor executor = socket.get_executor();
            asio::post(executor, [this, &targetThread, s = std::move(socket)]() mutable {
              serveConnection(std::move(s), config, targetThread);
            });
          } catch (const std::exception& e) {
            std::fprintf(stderr, "http: accept: %s\n", e.what());  // this connection is lost
          }
          accept();
        });
  }

  void pause(std::chrono::milliseconds time) {
    retry->expires_after(time);
    retry->async_wait([this](boost::system::error_code e) {
      if (!e) accept();
    });
  }

  ServerOptions options;
  Handler handler;
  SharedTextFiles texts;
  Config config;
  std::vector<std::unique_ptr<PerThread>> perThread;  // one per context, used on its thread only
  // Declared before the acceptor and timer, which belong to the first of them, and after
  // the handler and config, which the sessions they hold refer to.
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> retry;
  std::size_t next = 0;
};

Server::Server(ServerOptions options, Handler handler)
    : impl_(std::make_unique<Impl>(options, std::move(handler))) {}

Server::~Server() = default;

std::uint16_t Server::port() const {
  return impl_->acceptor->local_endpoint().port();
}

void Server::run() {
  const SigpipeBlocked blocked;  // the threads started here inherit the mask
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < impl_->contexts.size(); ++i) {
    threads.emplace_back([context = impl_->contexts[i].get()] { runLoop(*context); });
  }
  runLoop(*impl_->contexts.front());
  for (auto& t : threads) t.join();
}

void Server::stop() {
  for (auto& context : impl_->contexts) context->stop();
}

}  // namespace platform::http
