/*
 * Starts a program with fork and exec in a process group of its own, watches it until it ends or
 * breaks a bound, and reports the outcome as a result record. Run prepares the argument and
 * environment arrays before the fork; the child then sets itself up and sends back an errno
 * through a pipe if it cannot exec. After that a polling loop checks for the end, the deadline and
 * the memory of the group, in that order, and calls the caller's callback between turns. Callers
 * reach a runner through one process-wide slot, where null stands for the real one.
 */
#include "platform/rtl/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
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
  // With LANG=C requested, an inherited LANG=de is dropped and LANG=C is appended at the end. An
  // entry without "=" counts as a name as a whole.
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

namespace {

// Blocks until the child has ended and collects it, so that no zombie stays behind. A signal that
// interrupts the wait only starts it again.
void WaitForChild(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The child's side of the start, between fork and exec: only calls that are safe there. An
// error is written to Report as its errno.
[[noreturn]] void StartChild(const TProcessRequest& request, char* const* argv, char* const* envp,
                             int report) {
  ::setpgid(0, 0);
  // Ignored signals and the signal mask survive an exec, so both are reset here. The actions go
  // first: a signal that was pending must not run one of the parent's handlers once the mask is
  // lifted. The calls for SIGKILL and SIGSTOP fail, which does no harm.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int in = ::open("/dev/null", O_RDONLY), out = ::open("/dev/null", O_WRONLY);
  // From here the first error is kept and the later steps are skipped, so the parent is told the
  // original cause.
  int error = in < 0 || out < 0 ? errno : 0;
  if (!error && (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)) error = errno;
  if (!error && !request.WorkDir.empty() && ::chdir(request.WorkDir.c_str()) != 0) error = errno;
  // The soft and the hard limit are set alike, so an unprivileged program cannot raise its own
  // bound. Limits are inherited through fork and exec, which carries them to the processes it
  // starts.
  auto bound = [&error](int resource, Int64 value) {
    const struct rlimit limit = {rlim_t(value), rlim_t(value)};
    if (!error && ::setrlimit(resource, &limit) != 0) error = errno;
  };
  if (request.MaxFileBytes > 0) bound(RLIMIT_FSIZE, request.MaxFileBytes);
  if (request.MaxMemoryBytes > 0 || request.MaxFileBytes > 0) bound(RLIMIT_CORE, 0);
  // execve returns only when it has failed. The child then leaves by _exit, which neither runs the
  // parent's exit handlers nor flushes its copied stdio buffers a second time.
  if (!error) {
    ::execve(request.Program.c_str(), argv, envp);
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The processes of the group whose leader is Group, from the process table.
std::vector<pid_t> GroupMembers(pid_t group) {
  std::vector<pid_t> members;
  DIR* proc = ::opendir("/proc");
  if (!proc) return members;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    // Skips entries that are not process numbers, such as "self". A process may also vanish
    // between the listing and the read, so a failed open or read below just passes it over.
    if (id <= 0 || *end != 0) continue;
    char path[64], stat[512];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", id);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t got = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (got <= 0) continue;
    stat[got] = 0;
    // "pid (name) state parent group ...": the name may hold blanks and parentheses.
    const char* close = std::strrchr(stat, ')');
    char state = 0;
    long parent = 0, pgrp = 0;
    // From "812 (a b) c) S 700 812" the last parenthesis leaves " S 700 812", which gives parent
    // 700 and group 812.
    if (close && std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &pgrp) == 3 && pgrp == group)
      members.push_back(pid_t(id));
  }
  ::closedir(proc);
  return members;
}

// The address space of process Pid in bytes (0 when it is gone).
Int64 AddressSpace(pid_t pid) {
  char path[64], statm[128];
  std::snprintf(path, sizeof path, "/proc/%ld/statm", long(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t got = ::read(fd, statm, sizeof statm - 1);
  ::close(fd);
  if (got <= 0) return 0;
  statm[got] = 0;
  // The first field of statm is the total size in pages: 2560 pages of 4096 bytes make 10485760
  // bytes.
  return Int64(std::strtoll(statm, nullptr, 10)) * ::sysconf(_SC_PAGESIZE);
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
  // The pointer arrays refer into these strings, so each vector is filled before any pointer is
  // taken; growing it later could move the text. All of it is built before the fork, because
  // allocating in the child could hang on a lock that another thread held.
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

  // The child tells through a pipe that closes at its exec why it could not run the program.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    result.Error = std::string("cannot run ") + request.Program + ": " + std::strerror(errno);
    return result;
  }
  const pid_t pid = ::fork();
  if (pid == 0) StartChild(request, argv.data(), envp.data(), report[1]);
  // Kept at once, as the close may change errno. The parent must close its write end, or the read
  // below would never meet the end of the pipe.
  const int forkError = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    result.Error = std::string("cannot run ") + request.Program + ": " + std::strerror(forkError);
    return result;
  }
  ::setpgid(pid, pid);  // as the child does, so that the group exists before either goes on
  int childError = 0;
  ssize_t got;
  while ((got = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  int status = 0;
  // Bytes in the pipe are the child's errno; an empty, closed pipe means that the exec took place.
  // The failed child still has to be collected.
  if (got > 0) {
    WaitForChild(pid, status);
    result.Error = std::string("cannot run ") + request.Program + ": " + std::strerror(childError);
    return result;
  }
  result.Started = true;

  using Clock = std::chrono::steady_clock;
  // A steady clock keeps the limit independent of changes to the system time.
  const auto deadline = Clock::now() + std::chrono::milliseconds(request.TimeoutMs);
  auto nextTick = Clock::now();
  // The memory bound: the group's members are looked up ten times a second, their memory at
  // every turn.
  std::vector<pid_t> members;
  auto nextMembers = Clock::now();
  for (;;) {
    // Asked before the deadline is checked, so a program that has already ended counts as finished
    // even when the time is up.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.Error = std::string("lost the program: ") + std::strerror(errno);
      ::kill(-pid, SIGKILL);
      return result;
    }
    if (Clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      WaitForChild(pid, status);
      result.TimedOut = true;
      char limit[32];
      std::snprintf(limit, sizeof limit, "%.1f", request.TimeoutMs / 1000.0);
      result.Error = std::string("the program did not finish within ") + limit + " s";
      return result;
    }
    if (request.MaxMemoryBytes > 0) {
      if (Clock::now() >= nextMembers) {
        members = GroupMembers(pid);
        nextMembers = Clock::now() + std::chrono::milliseconds(100);
      }
      // A member that has gone reads as 0 and cannot exceed the bound. A newly started process is
      // noticed when the list is next renewed, about 100 ms later at most unless the callback
      // takes longer.
      for (const pid_t member : members)
        if (AddressSpace(member) > request.MaxMemoryBytes) {
          ::kill(-pid, SIGKILL);
          WaitForChild(pid, status);
          result.OverMemory = true;
          result.Error = "a process of the program took more than " +
                         std::to_string(request.MaxMemoryBytes >> 20) + " MB of memory";
          return result;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The callback runs on this thread, so a slow one delays the checks above. If it throws, the
    // group is killed and the child collected before the exception goes on; otherwise the program
    // would run on unwatched.
    if (request.WhileWaiting && Clock::now() >= nextTick) {
      try {
        request.WhileWaiting();
      } catch (...) {
        ::kill(-pid, SIGKILL);
        WaitForChild(pid, status);
        throw;
      }
      nextTick = Clock::now() + std::chrono::milliseconds(100);
    }
  }
  // What the program started in its group and left behind goes with it.
  ::kill(-pid, SIGKILL);
  // The status was collected before the kill above, so that kill cannot alter it. After a death by
  // signal ExitCode stays -1 while Started is true.
  if (WIFEXITED(status)) {
    result.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.Error = "the program ended by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

TProcessResult TRecordingProcessService::Run(const TProcessRequest& request) {
  // Recorded before Script runs, so a script can already find the request in the list.
  Requests.push_back(request);
  return Script ? Script(request) : Answer;
}

TProcessService& ProcessService() {
  static TRealProcessService real;
  TProcessService* s = InstalledProcessService();
  return s ? *s : real;
}

// The pointer is kept without ownership: the service must live until another one, or nullptr, is
// installed.
void InstallProcessService(TProcessService* service) { InstalledProcessService() = service; }

// stat follows symbolic links, so a link to a program passes, while a directory fails despite its
// execute bit.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

Integer UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails when the system's mask is larger than cpu_set_t; the count of the standard
  // library then serves, and its 0 for "unknown" becomes 1.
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
