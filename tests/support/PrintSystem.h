#pragma once
// A print system of the test's own: a CUPS daemon started in a temporary folder (its settings,
// spool, logs and socket there, nothing of the machine's print system touched) with one queue
// "KxPdf", a PDF printer (the cups-pdf backend and its PPD), as the machine's default. A program
// started with Env() prints to it; the files the PDF printer writes land in the folder its
// configuration names for the job's user (the user's ~/PDF), where Outputs() finds them by a
// part of their name. Jobs, stopping and rejecting go through the print system's own tools.
//
// The PDF printer writes every print system's files into that one folder: a print system holds a
// lock of the machine while it runs, so that the tests that start one run one after the other.
//
// A two-sided print system's queue prints on both sides of the paper (its PPD, the PDF printer's
// with a two-sided option, offers it to the print dialog). The print system keeps each job's
// document (JobDocument) and attributes after the job is done.
//
// Unavailable() says why it cannot run here (CUPS or the PDF printer not installed, or not run as
// root, which the PDF printer's backend needs); the tests skip with that message.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace kx::test {

class TPrintSystem {
 public:
  static constexpr const char* Queue = "KxPdf";

  // Empty when a print system can run here, else why not.
  static std::string Unavailable() {
    for (const char* tool : {"cupsd", "lpadmin", "lpstat", "cupsdisable", "cupsreject"})
      if (FindProgram(tool).empty() && !std::filesystem::exists(std::string("/usr/sbin/") + tool))
        return std::string(tool) + " is not installed (packages cups, cups-client)";
    if (!std::filesystem::exists(Backend()) || !std::filesystem::exists(Ppd()))
      return "the PDF printer is not installed (package printer-driver-cups-pdf)";
    if (::geteuid() != 0) return "the PDF printer's backend runs only in a print system run as root";
    return "";
  }

  // Starts the daemon and makes the queue; Error() says what failed.
  explicit TPrintSystem(bool twoSided = false) {
    if (!(error_ = Unavailable()).empty()) return;
    const std::string lock = (std::filesystem::temp_directory_path() / "kx-print-system.lock").string();
    lock_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
      error_ = "the print systems' lock " + lock + " could not be taken";
      return;
    }
    started_ = std::filesystem::file_time_type::clock::now();
    const std::string root = dir_.Path();
    for (const char* d : {"etc", "etc/ppd", "spool", "cache", "state", "log"})
      std::filesystem::create_directories(dir_ / d);
    std::filesystem::create_directories(dir_ / "spool/tmp");
    std::filesystem::permissions(dir_ / "spool/tmp", std::filesystem::perms::all |
                                                         std::filesystem::perms::sticky_bit);
    // The daemon refuses settings that others may write.
    for (const char* d : {"", "etc", "etc/ppd", "spool", "cache", "state", "log"})
      std::filesystem::permissions(dir_ / d, std::filesystem::perms(0755));
    socket_ = dir_ / "cups.sock";
    Write(dir_ / "etc/cupsd.conf",
          "Listen " + socket_ +
              "\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\nPreserveJobFiles Yes\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
              "</Policy>\n");
    Write(dir_ / "etc/cups-files.conf",
          "ServerRoot " + root + "/etc\nRequestRoot " + root + "/spool\nTempDir " + root +
              "/spool/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nAccessLog " +
              root + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
              "/log/page_log\nPrintcap " + root + "/printcap\nServerBin /usr/lib/cups\n"
              "DataDir /usr/share/cups\nSandboxing Relaxed\n");
    const std::string cupsd = Tool("cupsd");
    daemon_ = std::make_unique<TChild>(
        std::vector<std::string>{cupsd, "-f", "-c", dir_ / "etc/cupsd.conf", "-s", dir_ / "etc/cups-files.conf"},
        std::map<std::string, std::string>{}, dir_ / "log/daemon.log");
    if (!WaitFor(60, [&] { return std::filesystem::exists(socket_); })) {
      error_ = "the print system did not start: " + Read(dir_ / "log/daemon.log") + Read(dir_ / "log/error_log");
      return;
    }
    std::string ppd = Ppd();
    if (twoSided) {
      ppd = dir_ / "two-sided.ppd";
      std::string text = Read(Ppd());
      const std::string group = "*OpenGroup: General/General\n";
      const size_t at = text.find(group);
      if (at == std::string::npos) {
        error_ = "the PDF printer's PPD has no general group";
        return;
      }
      text.insert(at + group.size(),
                  "*OpenUI *Duplex/2-Sided Printing: PickOne\n*OrderDependency: 50 AnySetup *Duplex\n"
                  "*DefaultDuplex: None\n*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
                  "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
                  "*Duplex DuplexTumble/Short Edge: \"<</Duplex true/Tumble true>>setpagedevice\"\n"
                  "*CloseUI: *Duplex\n");
      Write(ppd, text);
    }
    if (Command({"lpadmin", "-p", Queue, "-v", "cups-pdf:/", "-P", ppd, "-E"}) != 0 ||
        Command({"lpadmin", "-d", Queue}) != 0)
      error_ = "the PDF printer's queue could not be made: " + Read(dir_ / "log/error_log");
  }

  const std::string& Error() const { return error_; }
  // The environment that points a program at this print system.
  std::map<std::string, std::string> Env() const { return {{"CUPS_SERVER", socket_}}; }

  // Runs a tool of the print system (lpstat, cupsdisable, ...) on this print system; its exit
  // status, and its output in Output.
  int Command(const std::vector<std::string>& argv, std::string* output = nullptr) {
    std::vector<std::string> args = argv;
    args[0] = Tool(argv[0]);
    const std::string out = dir_ / "command.out";
    std::filesystem::remove(out);
    TChild child(args, Env(), out);
    int status = -1;
    if (!child.Wait(120, status)) return -1;
    if (output) *output = Read(out);
    return status;
  }

  // Waits until the queue has no job left to do (every job completed, cancelled or aborted).
  bool WaitIdle(double seconds = 240) {
    return WaitFor(seconds, [&] {
      std::string out;
      return Command({"lpstat", "-o", Queue}, &out) == 0 && out.find(Queue) == std::string::npos;
    });
  }

  // The numbers of the completed jobs of the queue, newest first.
  std::vector<int> CompletedJobs() {
    std::vector<int> jobs;
    std::string out;
    Command({"lpstat", "-W", "completed", "-o", Queue}, &out);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      const std::string id = line.substr(0, line.find(' '));
      const size_t dash = id.rfind('-');
      if (dash != std::string::npos) jobs.push_back(std::atoi(id.c_str() + dash + 1));
    }
    return jobs;
  }
  // The titles of the completed jobs of the queue, newest first, from the print system's job
  // records (lpstat -l lists no titles).
  std::vector<std::string> CompletedTitles() {
    std::vector<std::string> titles;
    // The job's record (spool/cNNNNN) holds its attributes, the job's name among them as text.
    for (int job : CompletedJobs()) titles.push_back(JobName(Read(SpoolFile('c', job, ""))));
    return titles;
  }
  // The file of a job's (first) document as the program handed it to the print system.
  std::string JobDocument(int job) const { return SpoolFile('d', job, "-001"); }

  // The files the PDF printer wrote since the print system started.
  std::vector<std::string> Outputs() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(OutputDir(), ec))
      if (e.is_regular_file() && std::filesystem::last_write_time(e.path()) >= started_)
        files.push_back(e.path().string());
    return files;
  }
  // The PDF printer's folder for this user's jobs.
  static std::string OutputDir() {
    const passwd* pw = ::getpwuid(::geteuid());
    return std::string(pw && pw->pw_dir ? pw->pw_dir : "/root") + "/PDF";
  }

  ~TPrintSystem() {
    if (daemon_) daemon_->Stop();
    if (lock_ < 0) return;
    // The files this print system's jobs left are the test's.
    for (const std::string& f : Outputs()) std::filesystem::remove(f);
    ::close(lock_);
  }

 private:
  static std::string Backend() { return "/usr/lib/cups/backend/cups-pdf"; }
  static std::string Ppd() { return "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"; }
  static std::string Tool(const std::string& name) {
    const std::string found = FindProgram(name.c_str());
    return found.empty() ? "/usr/sbin/" + name : found;
  }
  std::string SpoolFile(char kind, int job, const char* suffix) const {
    char name[32];
    std::snprintf(name, sizeof name, "%c%05d%s", kind, job, suffix);
    return dir_ / ("spool/" + std::string(name));
  }
  static void Write(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The value of the attribute "job-name" in an IPP record: tag, name length, name, value length,
  // value, the lengths big-endian 16-bit.
  static std::string JobName(const std::string& record) {
    const std::string key = "job-name";
    const size_t at = record.find(key);
    if (at == std::string::npos || at + key.size() + 2 > record.size()) return "";
    const size_t p = at + key.size();
    const size_t n = size_t(uint8_t(record[p])) << 8 | uint8_t(record[p + 1]);
    return record.substr(p + 2, n);
  }

  TempDir dir_;
  std::string socket_, error_;
  std::unique_ptr<TChild> daemon_;
  int lock_ = -1;
  std::filesystem::file_time_type started_ = std::filesystem::file_time_type::clock::now();
};

}  // namespace kx::test
