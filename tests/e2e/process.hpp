#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

// How a child ended, as waitpid reported it.
struct Exit {
  bool exited = false;  // false: killed by `signal`
  int code = 0;
  int signal = 0;

  bool ok() const { return exited && code == 0; }
  std::string describe() const;
};

// One child process, started with fork/exec, its standard output and error going to files.
// The child is always reaped: the destructor kills one that is still running, and the child
// dies with the test process too, so a crashed or killed test never leaves one behind.
class Process {
 public:
  // argv[0] is the program's path; stdin is /dev/null.
  Process(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
          const std::filesystem::path& stdoutFile, const std::filesystem::path& stderrFile);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }

  // The exit, once the child has ended; never blocks.
  std::optional<Exit> poll();
  // Waits at most `timeout` for the child to end.
  std::optional<Exit> waitFor(std::chrono::milliseconds timeout);
  // Asks the child to end with SIGTERM, then kills it if it has not ended within `grace`.
  Exit stop(std::chrono::milliseconds grace = std::chrono::milliseconds{3000});

 private:
  pid_t pid_ = -1;
  std::optional<Exit> exit_;
};

// Runs a program to its end (killed after `timeout`) and returns its exit and output.
struct RunResult {
  Exit exit;
  bool timedOut = false;
  std::string out;
  std::string err;
};
RunResult run(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
              std::chrono::milliseconds timeout);

}  // namespace e2e
