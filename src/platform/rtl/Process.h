#pragma once
// Running an external program: a fixed program path and an argument vector (never a shell
// string), in a working folder, with a time limit after which the program and the processes it
// started are killed. The real runner is installed from the start; tests install the recording
// one to script answers and to see what would have run.
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

struct TProcessRequest {
  std::string Program;             // an absolute path; no search of PATH
  std::vector<std::string> Args;   // the arguments after the program name
  std::string WorkDir;             // empty: the caller's
  // Variables set (NAME=value) on top of the caller's environment.
  std::vector<std::string> Env;
  Integer TimeoutMs = 60000;
  // Bounds of the program and of every process it starts, each on its own (0: none): the
  // address space a process may take and the size of a file it may write (a write past it ends
  // the writer). The memory is watched from outside, about a hundred times a second: a process
  // that takes more is killed with the program's whole group and the result says so (an
  // allocation that failed inside the program at a system bound could go unseen, and a program
  // that copes with it would end as if it had done all its work). A program run under a bound
  // leaves no core file.
  Int64 MaxMemoryBytes = 0;
  Int64 MaxFileBytes = 0;
  // Called about ten times a second while the program runs (the caller keeps its windows
  // painted); nothing when empty.
  std::function<void()> WhileWaiting;
};

struct TProcessResult {
  bool Started = false;   // False: the program could not be run at all
  bool TimedOut = false;  // killed at the time limit
  bool OverMemory = false;  // killed when a process of its group took more than MaxMemoryBytes
  Integer ExitCode = -1;  // the exit status; -1 when it did not exit by itself
  std::string Error;      // why it did not start, in words
  bool Succeeded() const { return Started && !TimedOut && !OverMemory && ExitCode == 0; }
};

class TProcessService {
 public:
  virtual ~TProcessService() = default;
  virtual TProcessResult Run(const TProcessRequest& request) = 0;
};

// The real runner: the program runs in a process group of its own with standard input from
// /dev/null and its output discarded; at the time limit the whole group is killed, as is what
// is left of it when the program has ended.
class TRealProcessService : public TProcessService {
 public:
  TProcessResult Run(const TProcessRequest& request) override;
};

// Recording runner: every request is kept; the answer comes from Script when set (it may also
// write the files the program would have written), else Answer.
class TRecordingProcessService : public TProcessService {
 public:
  std::vector<TProcessRequest> Requests;
  std::function<TProcessResult(const TProcessRequest&)> Script;
  TProcessResult Answer;
  TProcessResult Run(const TProcessRequest& request) override;
};

// The installed runner (never null; the real one until another is installed). Installing nullptr
// puts the real one back.
TProcessService& ProcessService();
void InstallProcessService(TProcessService* service);

// True when Path names a regular file that this process may execute.
bool IsExecutableFile(const std::string& path);

// The processors this process may run on: those of its affinity mask (taskset, a container's
// CPU set), not all the machine's. At least 1.
Integer UsableProcessorCount();

// This process: a write past its file-size limit (ulimit -f) fails with EFBIG, which the writers
// report with its reason (the atomic writer removing its temporary file), instead of the system
// ending the process with SIGXFSZ and leaving the temporary file behind. The program and each
// tool call it once at their start; programs that the runner starts get the signal's default
// action back.
void IgnoreFileSizeSignal();

}  // namespace kx
