#pragma once
// A test's Chinese text (written in UTF-8) as the documents' ANSI text, code page 936.
#include <string>

#include "platform/rtl/CodePage.h"

namespace kx::test {

inline AnsiString Gbk(const std::string& utf8) { return Utf8ToAnsi(utf8, 936); }

}  // namespace kx::test
