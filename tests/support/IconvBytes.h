#pragma once
// Bytes converted by iconv, as other programs write and read text: a test's texts in encodings
// the program's own converter is not asked for (ISO-8859-5, UTF-32, ISO-2022), and a file's text
// in the encoding it is known to be in.
#include <iconv.h>

#include <string>

namespace kx::test {

// Bytes in the encoding From converted to the encoding To (any escape state ended, as ISO-2022
// returns to ASCII at a text's end); empty when iconv has not the encoding or the bytes are not
// wholly of it.
inline std::string IconvConverted(const std::string& bytes, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return std::string();
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size(), outLeft = out.size();
  char* o = out.data();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  if (r != size_t(-1)) r = iconv(cd, nullptr, nullptr, &o, &outLeft);
  iconv_close(cd);
  if (r == size_t(-1) || inLeft) return std::string();
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace kx::test
