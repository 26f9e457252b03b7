#pragma once
// A C library locale whose decimal separator is a comma, set for LC_NUMERIC while the object
// lives. The window takes the C library's locale from the environment, so code that turns numbers
// into text must not follow it; tests show that under this locale. The locale is made for the
// test with localedef (from the system's locale sources) in a folder of its own, named by LOCPATH,
// so that it needs no locale installed on the machine.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TempDir.h"

namespace kx::test {

class TCommaDecimalLocale {
 public:
  TCommaDecimalLocale() {
    const std::string command = "localedef -c -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8") +
                                "' >/dev/null 2>&1";
    if (const char* path = std::getenv("LOCPATH")) oldPath_ = path, hadPath_ = true;
    if (std::system(command.c_str()) < 0) return;
    ::setenv("LOCPATH", dir_.Path().c_str(), 1);
    oldLocale_ = std::setlocale(LC_NUMERIC, nullptr);
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
              std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  }
  ~TCommaDecimalLocale() {
    if (!oldLocale_.empty()) std::setlocale(LC_NUMERIC, oldLocale_.c_str());
    if (!hadPath_)
      ::unsetenv("LOCPATH");
    else
      ::setenv("LOCPATH", oldPath_.c_str(), 1);
  }
  TCommaDecimalLocale(const TCommaDecimalLocale&) = delete;
  TCommaDecimalLocale& operator=(const TCommaDecimalLocale&) = delete;
  // The locale is set: printf("%.2f", 1.5) gives "1,50".
  bool Active() const { return active_; }

 private:
  TempDir dir_;
  std::string oldLocale_, oldPath_;
  bool hadPath_ = false;
  bool active_ = false;
};

}  // namespace kx::test
