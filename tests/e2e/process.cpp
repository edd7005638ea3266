/*
 * Starts a child with fork and exec, waits for it by polling, and ends it with signals when it
 * runs too long. Once the child is reaped its result is kept in exit_, and poll, waitFor, stop and
 * the destructor all look there before touching the pid. run() combines these steps and turns the
 * two output files into strings.
 */
#include "process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "files.hpp"

namespace e2e {

namespace {

Exit fromStatus(int status) {
  Exit e;
  if (WIFEXITED(status)) {
    e.exited = true;
    e.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    e.signal = WTERMSIG(status);
  }
  return e;
}

// Only async-signal-safe calls between fork and exec: the child of a threaded process.
[[noreturn]] void execChild(char* const* argv, const char* dir, const char* out, const char* err,
                            pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the parent died before prctl took effect
  const int in = ::open("/dev/null", O_RDONLY);
  const int o = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = ::open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // chdir comes after the opens, so relative output paths resolve against the parent's directory,
  // while a relative argv[0] resolves against `dir`. A failure here or in execv reaches the parent
  // as exit status 127, not as an exception from the constructor.
  if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
      ::chdir(dir) != 0) {
    ::_exit(127);
  }
  ::execv(argv[0], argv);
  ::_exit(127);
}

}  // namespace

std::string Exit::describe() const {
  if (exited) return "exit status " + std::to_string(code);
  return std::string("killed by signal ") + ::strsignal(signal);
}

Process::Process(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                 const std::filesystem::path& stdoutFile, const std::filesystem::path& stderrFile) {
  if (argv.empty()) throw std::invalid_argument("Process: empty argv");
  // Everything the child needs is prepared before fork, so the child allocates nothing.
  std::vector<std::string> args = argv;
  // These pointers lead into the strings of `args`, which must stay unchanged until the fork;
  // execv needs the null pointer at the end.
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const std::string dir = workDir.string();
  const std::string out = stdoutFile.string();
  const std::string err = stderrFile.string();
  const pid_t parent = ::getpid();

  pid_ = ::fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid_ == 0) execChild(cargs.data(), dir.c_str(), out.c_str(), err.c_str(), parent);
}

Process::~Process() {
  if (!exit_) stop(std::chrono::milliseconds{500});
}

std::optional<Exit> Process::poll() {
  if (exit_) return exit_;
  int status = 0;
  pid_t r;
  do {
    // With WNOHANG the result is 0 while the child still runs, so exit_ stays empty and the caller
    // can ask again.
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) exit_ = fromStatus(status);
  return exit_;
}

std::optional<Exit> Process::waitFor(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!poll()) {
    // The deadline is tested after a poll, so even a zero timeout notices a child that has already
    // ended.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  return exit_;
}

Exit Process::stop(std::chrono::milliseconds grace) {
  // Polling first keeps the signals below from going to a reaped pid, which the system may have
  // given to another process.
  if (poll()) return *exit_;
  ::kill(pid_, SIGTERM);
  if (waitFor(grace)) return *exit_;
  ::kill(pid_, SIGKILL);
  // SIGKILL cannot be caught, so this wait ends; blocking here is what reaps the child.
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  exit_ = fromStatus(status);
  return *exit_;
}

RunResult run(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
              std::chrono::milliseconds timeout) {
  const std::filesystem::path outFile = newFile(workDir, "out-");
  const std::filesystem::path errFile = newFile(workDir, "err-");
  RunResult result;
  {
    // On both paths the child has ended before this block closes, so the files read below get no
    // more output from it. A timeout can add up to 500 ms of grace to the time allowed.
    Process p(argv, workDir, outFile, errFile);
    if (auto e = p.waitFor(timeout)) {
      result.exit = *e;
    } else {
      result.timedOut = true;
      result.exit = p.stop(std::chrono::milliseconds{500});
    }
  }
  result.out = readFile(outFile);
  result.err = readFile(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return result;
}

}  // namespace e2e
