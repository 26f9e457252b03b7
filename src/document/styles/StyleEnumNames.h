#pragma once
// The names under which the enumerations that several style classes publish are streamed.
// Functions, not namespace-scope vectors: the class descriptions that take these names are built
// when first asked for, which may be during another file's static initialisation.
#include <string>
#include <vector>

namespace kx {

inline const std::vector<std::string>& BiDiNames() {
  static const std::vector<std::string> names = {"kxbdNoEffect", "kxbdLToR", "kxbdRToL"};
  return names;
}

inline const std::vector<std::string>& FontStyleNames() {
  static const std::vector<std::string> names = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
  return names;
}

}  // namespace kx
