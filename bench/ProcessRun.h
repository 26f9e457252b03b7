#pragma once
// A program run as a process of its own for the whole-process benchmarks (ours beside
// LibreOffice's in the same run): its wall time and the peak memory of its largest process; and
// the peak memory of work done in a forked child.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct TRun {
  double Seconds = 0;
  double PeakMiB = 0;
  bool Ok = false;
};

// Runs Args (the program first, looked up in PATH) with its output discarded. Without a display
// the toolkit draws off screen.
inline TRun RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  TRun run;
  if (pid < 0) return run;
  int status = 0;
  // The child's usage takes in its own children waited for: the largest process of its tree.
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.PeakMiB = double(usage.ru_maxrss) / 1024;
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The peak resident memory (KB) of a child process forked to run Work (a callable answering
// whether it did its work): Ok says whether it did.
template <class F>
long ChildPeakKb(F work, bool& ok) {
  const pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return usage.ru_maxrss;
}

inline bool HaveLibreOffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// LibreOffice converting File to Format (an extension, "pdf", "xls", "csv") into OutDir, with the
// private profile Profile (made by the first start, which should not be timed).
inline TRun RunLibreOffice(const std::string& profile, const std::string& format,
                           const std::string& outDir, const std::string& file) {
  return RunProcess({"soffice", "-env:UserInstallation=file://" + profile, "--headless",
                     "--convert-to", format, "--outdir", outDir, file});
}

// The runs of ours beside LibreOffice's in one benchmark: their sums, and the counters ours_s,
// lo_s, ours_over_lo (time), ours_MiB and lo_MiB (the largest peak).
struct TSideBySide {
  double OurSeconds = 0, LoSeconds = 0, OurPeak = 0, LoPeak = 0;
  int Runs = 0;

  // False (the benchmark skipped with the reason) when either run failed.
  bool Add(benchmark::State& state, const TRun& ours, const TRun& lo, const char* oursFailed) {
    if (!ours.Ok || !lo.Ok) {
      state.SkipWithError(!ours.Ok ? oursFailed : "LibreOffice failed");
      return false;
    }
    OurSeconds += ours.Seconds;
    LoSeconds += lo.Seconds;
    OurPeak = std::max(OurPeak, ours.PeakMiB);
    LoPeak = std::max(LoPeak, lo.PeakMiB);
    ++Runs;
    return true;
  }

  void SetCounters(benchmark::State& state) const {
    state.counters["ours_s"] = OurSeconds / Runs;
    state.counters["lo_s"] = LoSeconds / Runs;
    state.counters["ours_over_lo"] = OurSeconds / LoSeconds;
    state.counters["ours_MiB"] = OurPeak;
    state.counters["lo_MiB"] = LoPeak;
  }
};
