#include "platform/rtl/Process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace kx {

namespace {

TProcessService*& InstalledProcessService() {
  static TProcessService* service = nullptr;
  return service;
}

// The caller's environment with the request's variables replacing those of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& x : extra)
      if (nameOf(x) == nameOf(entry)) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

}  // namespace

TProcessResult TRealProcessService::Run(const TProcessRequest& request) {
  TProcessResult result;
  if (request.Program.empty() || request.Program[0] != '/') {
    result.Error = "the program path is not absolute: " + request.Program;
    return result;
  }
  if (!IsExecutableFile(request.Program)) {
    result.Error = "the program is missing or cannot be run: " + request.Program;
    return result;
  }
  std::vector<std::string> args;
  args.push_back(request.Program);
  args.insert(args.end(), request.Args.begin(), request.Args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = MergedEnvironment(request.Env);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The working folder is entered by the child only (the caller's stays as it is).
  std::string workDir = request.WorkDir;
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, request.Program.c_str(), &actions, &attr, argv.data(),
                             envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.Error = std::string("cannot run ") + request.Program + ": " + std::strerror(rc);
    return result;
  }
  result.Started = true;

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(request.TimeoutMs);
  int status = 0;
  auto nextTick = Clock::now();
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.Error = std::string("lost the program: ") + std::strerror(errno);
      ::kill(-pid, SIGKILL);
      return result;
    }
    if (Clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.TimedOut = true;
      char limit[32];
      std::snprintf(limit, sizeof limit, "%.1f", request.TimeoutMs / 1000.0);
      result.Error = std::string("the program did not finish within ") + limit + " s";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (request.WhileWaiting && Clock::now() >= nextTick) {
      try {
        request.WhileWaiting();
      } catch (...) {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw;
      }
      nextTick = Clock::now() + std::chrono::milliseconds(100);
    }
  }
  // What the program started in its group and left behind goes with it.
  ::kill(-pid, SIGKILL);
  if (WIFEXITED(status)) {
    result.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.Error = "the program ended by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

TProcessResult TRecordingProcessService::Run(const TProcessRequest& request) {
  Requests.push_back(request);
  return Script ? Script(request) : Answer;
}

TProcessService& ProcessService() {
  static TRealProcessService real;
  TProcessService* s = InstalledProcessService();
  return s ? *s : real;
}

void InstallProcessService(TProcessService* service) { InstalledProcessService() = service; }

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

Integer UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, Integer(std::thread::hardware_concurrency()));
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace kx
