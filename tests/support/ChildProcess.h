#pragma once
// Child processes for tests that run real programs (the application under a virtual display, the
// display server, the tools that drive it): started with extra environment variables, their
// output in a log file, stopped when the test ends.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kx::test {

using Clock = std::chrono::steady_clock;

// A child process started with extra environment variables, stopped when the test ends.
class TChild {
 public:
  TChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
         const std::string& logFile) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
      std::string s = *e;
      std::string key = s.substr(0, s.find('='));
      if (!env.count(key)) envStrings.push_back(s);
    }
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy) args.push_back(s.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TChild() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Waits up to Seconds for the process to end; true with its exit status when it did.
  bool Wait(double seconds, int& status) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    status = status_;
    return exited_;
  }
  // Whether the process still runs; once it ended, its exit status is kept for Wait.
  bool Running() {
    if (pid_ <= 0 || exited_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) != pid_) return true;
    exited_ = true;
    return false;
  }
  void Stop() {
    if (pid_ <= 0 || exited_) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (!Wait(10, status)) ::kill(pid_, SIGKILL), ::waitpid(pid_, nullptr, 0);
    exited_ = true;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// Asks Done every 20 ms until it answers true or Seconds have passed. A check that takes long
// itself (one that reads the screen) is asked after twice its own time instead, so that a wait
// leaves the processors mostly to the program it waits for.
inline bool WaitFor(double seconds, const std::function<bool()>& done) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    const auto asked = Clock::now();
    if (done()) return true;
    std::this_thread::sleep_for(std::max<Clock::duration>(std::chrono::milliseconds(20), 2 * (Clock::now() - asked)));
  }
  return done();
}

inline std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string d;
  while (std::getline(dirs, d, ':'))
    if (::access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
  return "";
}

// A virtual X display of its own (Xvfb picks a free display number), stopped with the test.
// It does not reset when its last client leaves: the tools that look at the screen come and go
// while the program connects, and a reset drops a connection still in its setup (the program
// then fails to start). Keys do not repeat however long a loaded machine holds them down. With
// a FrameBufferDir the screen's pixels are also a file there (FrameBufferFile, in XWD form)
// that a test reads without asking the server.
class TVirtualDisplay {
 public:
  // Empty Display() when Xvfb is not installed or did not start.
  explicit TVirtualDisplay(const std::string& logFile, const std::string& size = "1280x1024x24",
                           const std::string& frameBufferDir = "") {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<std::string> argv{xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", size,
                                  "-nolisten", "tcp", "-r", "-noreset"};
    if (!frameBufferDir.empty()) {
      argv.insert(argv.end(), {"-fbdir", frameBufferDir});
      frameBuffer_ = frameBufferDir + "/Xvfb_screen0";
    }
    server_ = std::make_unique<TChild>(argv, std::map<std::string, std::string>{}, logFile);
    ::close(fds[1]);
    std::string number;
    char c;
    while (server_->Started() && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  const std::string& Display() const { return display_; }
  const std::string& FrameBufferFile() const { return frameBuffer_; }
  void Stop() {
    if (server_) server_->Stop();
  }

 private:
  std::unique_ptr<TChild> server_;
  std::string display_;
  std::string frameBuffer_;
};

}  // namespace kx::test
