// The process runner: a program runs with its argument vector in its working folder and with the
// variables given, within bounds of memory and file size when given; one that overruns its time
// limit is killed with what it started; a program that is missing or given by a relative path is
// not run.
#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "../../support/TempDir.h"
#include "platform/rtl/Process.h"

namespace kx {
namespace {

using Clock = std::chrono::steady_clock;

TProcessResult RunProgram(const std::string& program, std::vector<std::string> args,
                   const std::string& workDir = "", Integer timeoutMs = 20000,
                   std::vector<std::string> env = {}) {
  TProcessRequest r;
  r.Program = program;
  r.Args = std::move(args);
  r.WorkDir = workDir;
  r.TimeoutMs = timeoutMs;
  r.Env = std::move(env);
  return TRealProcessService().Run(r);
}

TEST(Process, ArgumentsWorkingFolderAndEnvironmentReachTheProgram) {
  test::TempDir dir;
  // One argument holding blanks, quotes and a semicolon stays one argument: nothing is a shell.
  const std::string odd = "a b'; touch hacked";
  TProcessResult r = RunProgram("/bin/sh", {"-c", "printf '%s|%s' \"$1\" \"$KX_VALUE\" > out.txt", "sh", odd},
                         dir.Path(), 20000, {"KX_VALUE=42"});
  ASSERT_TRUE(r.Succeeded()) << r.Error;
  EXPECT_EQ(test::ReadAll(dir / "out.txt"), odd + "|42");
  EXPECT_FALSE(std::filesystem::exists(dir / "hacked"));
}

TEST(Process, ExitCodesAndFailuresToStart) {
  EXPECT_TRUE(RunProgram("/bin/true", {}).Succeeded());
  TProcessResult failed = RunProgram("/bin/false", {});
  EXPECT_TRUE(failed.Started);
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_FALSE(failed.Succeeded());
  for (const char* program : {"/nonexistent/soffice", "true", "", "/tmp"}) {
    SCOPED_TRACE(program);
    TProcessResult r = RunProgram(program, {});
    EXPECT_FALSE(r.Started);
    EXPECT_FALSE(r.Error.empty());
  }
}

TEST(Process, TimeLimitKillsTheProgramAndWhatItStarted) {
  test::TempDir dir;
  const auto start = Clock::now();
  // The child it starts would write a file after 2 s unless it is killed with its parent.
  TProcessResult r = RunProgram("/bin/sh", {"-c", "(sleep 2; touch late) & sleep 30"}, dir.Path(), 300);
  const auto elapsed = Clock::now() - start;
  EXPECT_TRUE(r.Started);
  EXPECT_TRUE(r.TimedOut);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_NE(r.Error.find("0.3 s"), std::string::npos) << r.Error;
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(std::filesystem::exists(dir / "late"));
}

// While the program runs the caller is called back about ten times a second (it keeps its windows
// painted); a callback that fails ends the program, which then leaves nothing behind.
TEST(Process, TheCallerIsCalledBackWhileTheProgramRuns) {
  test::TempDir dir;
  TProcessRequest r;
  r.Program = "/bin/sh";
  r.Args = {"-c", "sleep 0.5; touch done"};
  r.WorkDir = dir.Path();
  r.TimeoutMs = 20000;
  int calls = 0;
  r.WhileWaiting = [&] { ++calls; };
  const auto start = Clock::now();
  EXPECT_TRUE(TRealProcessService().Run(r).Succeeded());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_TRUE(std::filesystem::exists(dir / "done"));
  EXPECT_GE(calls, 3);
  EXPECT_LE(calls, ms / 100 + 2);  // not at every look at the program

  r.Args = {"-c", "sleep 2; touch late"};
  r.WhileWaiting = [&] { throw std::runtime_error("stopped"); };
  EXPECT_THROW(TRealProcessService().Run(r), std::runtime_error);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(std::filesystem::exists(dir / "late"));
}

// Under bounds, the program and what it starts run as ever within them; a process that takes
// more memory ends the program's group, which the result says, a write past the file size ends
// the writer with what fitted written, and nothing leaves a core file.
TEST(Process, BoundsOfMemoryAndFileSizeHoldForWhatTheProgramStarts) {
  test::TempDir dir;
  TProcessRequest r;
  r.Program = "/bin/sh";
  r.WorkDir = dir.Path();
  r.TimeoutMs = 20000;
  r.MaxMemoryBytes = Int64(200) << 20;
  r.MaxFileBytes = Int64(1) << 20;
  r.Args = {"-c", "dd if=/dev/zero bs=1M count=1 of=fits && ulimit -c > core.txt"};
  TProcessResult within = TRealProcessService().Run(r);
  ASSERT_TRUE(within.Succeeded()) << within.Error << " " << within.ExitCode;
  EXPECT_EQ(std::filesystem::file_size(dir / "fits"), 1u << 20);
  EXPECT_EQ(test::ReadAll(dir / "core.txt"), "0\n");

  // A buffer of 300 MB in a process the program starts, which the program would not notice.
  r.Args = {"-c", "(dd if=/dev/zero bs=300M count=50 of=/dev/null 2>/dev/null); exit 0"};
  const TProcessResult over = TRealProcessService().Run(r);
  EXPECT_TRUE(over.OverMemory);
  EXPECT_FALSE(over.Succeeded());
  EXPECT_EQ(over.Error, "a process of the program took more than 200 MB of memory");
  r.Args = {"-c", "dd if=/dev/zero bs=1M count=3 of=big"};
  EXPECT_FALSE(TRealProcessService().Run(r).Succeeded());
  EXPECT_EQ(std::filesystem::file_size(dir / "big"), 1u << 20);
}

TEST(Process, RecordingRunnerAnswersFromItsScript) {
  TRecordingProcessService recording;
  recording.Answer.Started = true;
  recording.Answer.ExitCode = 3;
  InstallProcessService(&recording);
  TProcessRequest r;
  r.Program = "/usr/bin/anything";
  EXPECT_EQ(ProcessService().Run(r).ExitCode, 3);
  ASSERT_EQ(recording.Requests.size(), 1u);
  EXPECT_EQ(recording.Requests[0].Program, "/usr/bin/anything");
  InstallProcessService(nullptr);
  EXPECT_NE(dynamic_cast<TRealProcessService*>(&ProcessService()), nullptr);
}

// The count follows the affinity mask of the calling thread (as taskset or a container's CPU
// set restrict it), not the machine's processors.
TEST(Process, UsableProcessorsAreThoseOfTheAffinityMask) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableProcessorCount(), CPU_COUNT(&all));
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) cpus.push_back(c);
  for (size_t want : {size_t(1), size_t(2)}) {
    if (cpus.size() < want) continue;
    Integer seen = 0;
    // A thread of its own: the mask set is that thread's alone.
    std::thread([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (size_t k = 0; k < want; ++k) CPU_SET(cpus[k], &some);
      if (sched_setaffinity(0, sizeof some, &some) == 0) seen = UsableProcessorCount();
    }).join();
    EXPECT_EQ(seen, Integer(want));
  }
}

}  // namespace
}  // namespace kx
