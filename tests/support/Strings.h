#pragma once
// A string list's lines as a vector, for comparing in tests.
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"

namespace kx::test {

inline std::vector<std::string> Lines(const TStrings& list) {
  std::vector<std::string> out;
  for (Integer i = 0; i < list.GetCount(); ++i) out.push_back(list[i]);
  return out;
}

}  // namespace kx::test
