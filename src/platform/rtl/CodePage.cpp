#include "platform/rtl/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "UTF-16 text is handed to iconv as UTF-16LE in host order");

namespace kx {

namespace {

constexpr char kUnconvertible = '#';
constexpr char16_t kReplacement = 0xFFFD;

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool IsAscii(std::u16string_view s) {
  for (char16_t c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string CodePageName(Integer codePage) {
  switch (codePage) {
    case 936: return "CP936";
    case 1252: return "CP1252";
    case 54936: return "GB18030";
    case 10000: return "MACINTOSH";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: return "EUC-JP";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28594: return "ISO-8859-4";
    case 28597: return "ISO-8859-7";
    default: return "CP" + std::to_string(codePage);
  }
}

// Conversion descriptors, opened on first use and kept per thread (an iconv descriptor holds
// state, so it must not be shared between threads).
class ConverterCache {
 public:
  ~ConverterCache() {
    for (auto& e : entries_) iconv_close(e.cd);
  }
  // Direction: to or from the code page, and the other side (UTF-16LE or UTF-8).
  iconv_t Get(Integer codePage, bool fromCodePage, const char* other) {
    for (auto& e : entries_)
      if (e.codePage == codePage && e.fromCodePage == fromCodePage && e.other == other) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return e.cd;
      }
    std::string name = CodePageName(codePage);
    iconv_t cd = fromCodePage ? iconv_open(other, name.c_str()) : iconv_open(name.c_str(), other);
    if (cd == iconv_t(-1))
      throw EConvertError("Code page " + std::to_string(codePage) + " is not supported");
    entries_.push_back({codePage, fromCodePage, other, cd});
    return cd;
  }

 private:
  struct Entry {
    Integer codePage;
    bool fromCodePage;
    const char* other;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

constexpr const char* kUtf16 = "UTF-16LE";
constexpr const char* kUtf8 = "UTF-8";

iconv_t Converter(Integer codePage, bool fromCodePage, const char* other) {
  thread_local ConverterCache cache;
  return cache.Get(codePage, fromCodePage, other);
}

// Runs iconv over the whole input. Bad(inputOffset, inputLeft, replacement) tells how many input
// bytes the invalid sequence at that offset covers; the sequence becomes the replacement in the
// output (Bad may name another one for it, and then the sequence is no fault). Counts the faults
// in Unconvertible when given. Returns the output bytes.
template <typename BadLength>
std::string RunIconv(iconv_t cd, const char* data, size_t size, size_t outPerIn,
                     std::string_view replacement, BadLength badLength, size_t* unconvertible = nullptr) {
  // A short text (a font name, a run of a few characters) is converted on the stack: its result
  // then fits in the string itself, with no heap block for the room the conversion needed.
  constexpr size_t kLocalRoom = 256;
  char local[kLocalRoom];
  std::string out;
  char* room = local;
  size_t roomSize = size * outPerIn + 8;
  if (roomSize > kLocalRoom) {
    out.resize(roomSize);
    room = out.data();
  }
  size_t used = 0;
  auto grow = [&] {
    roomSize = roomSize * 2 + 16;
    if (room == local) out.assign(local, used);
    out.resize(roomSize);
    room = out.data();
  };
  // A decoder that waits for what follows a letter (Windows-1258 joins a vowel and the tone mark
  // after it) gives the letter it holds when told its input ends, here or at a fault.
  auto flush = [&] {
    for (;;) {
      char* outPtr = room + used;
      size_t outLeft = roomSize - used;
      const size_t r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
      used = roomSize - outLeft;
      if (r != size_t(-1) || errno != E2BIG) break;
      grow();
    }
  };
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  while (inLeft > 0) {
    char* outPtr = room + used;
    size_t outLeft = roomSize - used;
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    used = roomSize - outLeft;
    if (r != size_t(-1)) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // EILSEQ (an invalid or unmappable sequence) or EINVAL (a sequence cut at the end).
    const int fault = errno;
    flush();
    errno = fault;
    std::string_view put = replacement;
    size_t skip = errno == EINVAL ? inLeft : badLength(size_t(in - data), inLeft, put);
    if (skip == 0) skip = 1;
    if (skip > inLeft) skip = inLeft;
    if (unconvertible && put.data() == replacement.data()) ++*unconvertible;
    while (roomSize - used < put.size()) grow();
    std::memcpy(room + used, put.data(), put.size());
    used += put.size();
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  flush();
  if (room == local) return std::string(local, used);
  out.resize(used);
  return out;
}

// Appends one code point as UTF-16.
void PutUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(char16_t(cp));
  } else {
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
  }
}

void PutUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// The UTF-16 text of exactly the two bytes of a pair through a converter (empty when they are
// no character of it).
std::u16string PairText(iconv_t cd, int lead, int trail) {
  char pair[2] = {char(lead), char(trail)};
  char16_t out[4] = {0, 0, 0, 0};
  char* in = pair;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = 2, outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) return std::u16string();
  return std::u16string(out, (sizeof out - outLeft) / 2);
}

bool IsPrivateUse(char16_t c) { return c >= 0xE000 && c < 0xF900; }

// Big5 as the text of Taiwan and Hong Kong reads: each pair as Windows' code page 950 maps it to a
// character, else as Hong Kong's supplementary set maps it (its letters of Cantonese and of
// names, which code page 950 has not or gives private codes for), else code page 950's private
// code; empty where neither has the pair.
const std::vector<std::u16string>& Big5PairTexts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> t(kDoubleBytePairCount);
    iconv_t cp950 = Converter(CP_BIG5, true, kUtf16);
    iconv_t hkscs = iconv_open(kUtf16, "BIG5-HKSCS");
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        std::u16string windows = PairText(cp950, lead, trail);
        if (windows.size() != 1) windows.clear();
        std::u16string hk = hkscs != iconv_t(-1) ? PairText(hkscs, lead, trail) : std::u16string();
        std::u16string& entry = t[size_t((lead - 0x81) * 191 + (trail - 0x40))];
        entry = !windows.empty() && !IsPrivateUse(windows[0]) ? windows : !hk.empty() ? hk : windows;
      }
    if (hkscs != iconv_t(-1)) iconv_close(hkscs);
    return t;
  }();
  return texts;
}

bool IsBig5TrailByte(Byte b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

WideString Big5ToWide(std::string_view ansi, size_t* unconvertible) {
  const std::vector<std::u16string>& pairs = Big5PairTexts();
  WideString out;
  out.reserve(ansi.size());
  for (size_t i = 0; i < ansi.size();) {
    const Byte b = Byte(ansi[i]);
    if (b < 0x80) {
      out.push_back(char16_t(b));
      ++i;
      continue;
    }
    // A pair that is no character takes both its bytes: its trail byte is no letter of its own.
    if (b >= 0x81 && b <= 0xFE && i + 1 < ansi.size() && IsBig5TrailByte(Byte(ansi[i + 1]))) {
      const std::u16string& text = pairs[size_t((b - 0x81) * 191 + (Byte(ansi[i + 1]) - 0x40))];
      i += 2;
      if (!text.empty()) {
        out += text;
        continue;
      }
    } else {
      ++i;
    }
    out.push_back(u'#');
    if (unconvertible) ++*unconvertible;
  }
  return out;
}

// How many bytes the character of a GBK or GB18030 text at I takes: a four-byte sequence, a pair
// or one byte.
size_t Gb18030CharLength(std::string_view ansi, size_t i) {
  auto in = [&ansi](size_t k, Byte lo, Byte hi) {
    return k < ansi.size() && Byte(ansi[k]) >= lo && Byte(ansi[k]) <= hi;
  };
  if (in(i, 0x81, 0xFE) && in(i + 1, 0x30, 0x39) && in(i + 2, 0x81, 0xFE) && in(i + 3, 0x30, 0x39)) return 4;
  return size_t(AnsiCharLength(ansi, i));
}

// Of the four-byte sequence at I: the character GB18030-2005 gave it where GB18030-2022 moved
// that character to a pair (82 35 90 37 to 82 35 91 34 are U+9FB4 to U+9FBB, 84 31 82 36 to
// 84 31 83 35 U+FE10 to U+FE19); 0 for any other bytes.
char16_t Gb18030MovedChar(std::string_view ansi, size_t i) {
  if (i + 3 >= ansi.size()) return 0;
  const Byte b0 = Byte(ansi[i]), b1 = Byte(ansi[i + 1]), b2 = Byte(ansi[i + 2]), b3 = Byte(ansi[i + 3]);
  if (b2 < 0x81 || b2 > 0xFE || b3 < 0x30 || b3 > 0x39) return 0;
  const int index = (b2 - 0x81) * 10 + (b3 - 0x30);
  if (b0 == 0x82 && b1 == 0x35 && index >= 157 && index <= 164) return char16_t(0x9FB4 + index - 157);
  if (b0 == 0x84 && b1 == 0x31 && index >= 16 && index <= 25) return char16_t(0xFE10 + index - 16);
  return 0;
}

}  // namespace

std::u16string DoubleBytePairChars(Integer codePage) {
  std::u16string chars(kDoubleBytePairCount, u'\0');
  if (codePage == CP_BIG5) {
    const std::vector<std::u16string>& texts = Big5PairTexts();
    for (size_t k = 0; k < kDoubleBytePairCount; ++k)
      if (texts[k].size() == 1) chars[k] = texts[k][0];
    return chars;
  }
  iconv_t cd = Converter(codePage, true, kUtf16);
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      // One character of exactly both bytes, or none.
      const std::u16string text = PairText(cd, lead, trail);
      if (text.size() == 1) chars[size_t((lead - 0x81) * 191 + (trail - 0x40))] = text[0];
    }
  return chars;
}

std::u32string DoubleBytePairCodes(Integer codePage) {
  std::u32string codes(kDoubleBytePairCount, U'\0');
  const std::vector<std::u16string>* big5 = codePage == CP_BIG5 ? &Big5PairTexts() : nullptr;
  iconv_t cd = big5 ? iconv_t(-1) : Converter(codePage, true, kUtf16);
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const size_t k = size_t((lead - 0x81) * 191 + (trail - 0x40));
      const std::u16string text = big5 ? (*big5)[k] : PairText(cd, lead, trail);
      if (text.size() == 1)
        codes[k] = text[0];
      else if (text.size() == 2 && text[0] >= 0xD800 && text[0] < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
        codes[k] = 0x10000 + ((char32_t(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00);
      else if (!text.empty())
        codes[k] = text[0];  // a letter and its combining mark: the letter
    }
  return codes;
}

// --- GBK byte helpers --------------------------------------------------------------------------

bool IsDoubleByteCodePage(Integer codePage) {
  switch (codePage == 0 ? CP_ACP : codePage) {
    case 932: case 936: case 949: case 950: case 1361: return true;
    default: return false;
  }
}

bool IsGbkLeadByte(Byte b) { return b >= 0x81 && b <= 0xFE; }

bool IsGbkTrailByte(Byte b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

bool GbkStrayByteInPair(std::string_view ansi, size_t i) {
  return i + 2 < ansi.size() && IsGbkLeadByte(Byte(ansi[i])) && Byte(ansi[i + 1]) == 0xFF &&
         IsGbkTrailByte(Byte(ansi[i + 2]));
}

Integer AnsiCharLength(std::string_view ansi, size_t i) {
  if (i + 1 < ansi.size() && IsGbkLeadByte(Byte(ansi[i])) && IsGbkTrailByte(Byte(ansi[i + 1])))
    return 2;
  return 1;
}

Integer AnsiCharCount(std::string_view ansi) {
  Integer n = 0;
  for (size_t i = 0; i < ansi.size(); i += size_t(AnsiCharLength(ansi, i))) ++n;
  return n;
}

bool IsAnsiCharStart(std::string_view ansi, size_t i) {
  if (i >= ansi.size()) return i == ansi.size();
  size_t p = 0;
  while (p < i) p += size_t(AnsiCharLength(ansi, p));
  return p == i;
}

size_t AnsiSafeCut(std::string_view ansi, size_t maxBytes) {
  if (maxBytes >= ansi.size()) return ansi.size();
  size_t p = 0;
  for (;;) {
    size_t next = p + size_t(AnsiCharLength(ansi, p));
    if (next > maxBytes) return p;
    p = next;
  }
}

// --- ANSI and UTF-16 ---------------------------------------------------------------------------

WideString AnsiToWide(std::string_view ansi, Integer codePage, size_t* unconvertible) {
  if (unconvertible) *unconvertible = 0;
  if (codePage == CP_UTF8) {
    if (unconvertible)
      for (size_t i = 0; i < ansi.size();) {
        bool malformed = false;
        DecodeUtf8Char(ansi, i, &malformed);
        *unconvertible += malformed ? 1 : 0;
      }
    return Utf8ToWide(ansi);
  }
  if (IsAscii(ansi)) return WideString(ansi.begin(), ansi.end());
  if (codePage == CP_BIG5) return Big5ToWide(ansi, unconvertible);
  const bool gbk = codePage == CP_GBK, gb18030 = codePage == CP_GB18030;
  char fixed[4];
  std::string bytes = RunIconv(
      Converter(codePage, true, kUtf16), ansi.data(), ansi.size(), 2, std::string_view("#\0", 2),
      [&](size_t at, size_t, std::string_view& replacement) -> size_t {
        // GBK's one-byte euro sign, which GB18030 writes as a pair, is the euro sign in a GB18030
        // text too: such a text is GBK with characters GBK has not.
        if (gb18030 && Byte(ansi[at]) == 0x80) {
          replacement = std::string_view("\xAC\x20", 2);
          return 1;
        }
        // The four-byte forms GB18030-2005 gave the characters that GB18030-2022 moved to pairs
        // (the converter knows only the pairs): the same characters.
        if (gb18030)
          if (const char16_t moved = Gb18030MovedChar(ansi, at)) {
            fixed[0] = char(moved & 0xFF);
            fixed[1] = char(moved >> 8);
            replacement = std::string_view(fixed, 2);
            return 4;
          }
        // A stray 0xFF, which no GBK text holds, between a pair's bytes: the pair, and the stray
        // byte as a character the code page has not after it; the rest of the line reads on.
        if ((gbk || gb18030) && GbkStrayByteInPair(ansi, at)) {
          const WideString pair = AnsiToWide(std::string{ansi[at], ansi[at + 2]}, codePage);
          if (pair.size() == 1 && pair[0] != u'#') {
            fixed[0] = char(pair[0] & 0xFF);
            fixed[1] = char(pair[0] >> 8);
            fixed[2] = '#';
            fixed[3] = '\0';
            replacement = std::string_view(fixed, 4);
            if (unconvertible) ++*unconvertible;
            return 3;
          }
        }
        return gb18030 ? Gb18030CharLength(ansi, at) : gbk ? size_t(AnsiCharLength(ansi, at)) : 1;
      },
      unconvertible);
  WideString out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

AnsiString WideToAnsi(std::u16string_view wide, Integer codePage) {
  if (codePage == CP_UTF8) return WideToUtf8(wide);
  if (IsAscii(wide)) {
    AnsiString out(wide.size(), '\0');
    for (size_t i = 0; i < wide.size(); ++i) out[i] = char(wide[i]);
    return out;
  }
  const char* data = reinterpret_cast<const char*>(wide.data());
  return RunIconv(Converter(codePage, false, kUtf16), data, wide.size() * 2, 2,
                  std::string_view(&kUnconvertible, 1), [&](size_t at, size_t left, std::string_view&) -> size_t {
                    // A surrogate pair is one character: one "#" for both units.
                    size_t unit = at / 2;
                    if (left >= 4 && wide[unit] >= 0xD800 && wide[unit] <= 0xDBFF &&
                        wide[unit + 1] >= 0xDC00 && wide[unit + 1] <= 0xDFFF)
                      return 4;
                    return 2;
                  });
}

AnsiString OemToAnsi(std::string_view oem) {
  if constexpr (CP_OEMCP == CP_ACP) return AnsiString(oem);
  else return WideToAnsi(AnsiToWide(oem, CP_OEMCP), CP_ACP);
}

// Decodes one UTF-8 character at I. A malformed sequence yields U+FFFD and advances over its
// longest valid prefix (at least one byte), so each broken piece becomes one replacement.
char32_t DecodeUtf8Char(std::string_view s, size_t& i, bool* malformed) {
  if (malformed) *malformed = false;
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  auto broken = [malformed] {
    if (malformed) *malformed = true;
    return char32_t(kReplacement);
  };
  int need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return broken();
  }
  size_t j = i + 1;
  for (int k = 0; k < need; ++k, ++j) {
    if (j >= s.size()) {
      i = j;
      return broken();
    }
    unsigned char t = static_cast<unsigned char>(s[j]);
    unsigned char tlo = k == 0 ? lo : 0x80, thi = k == 0 ? hi : 0xBF;
    if (t < tlo || t > thi) {
      i = j;
      return broken();
    }
    cp = (cp << 6) | (t & 0x3F);
  }
  i = j;
  return cp;
}

// --- UTF-8 -------------------------------------------------------------------------------------

size_t Utf8CharLength(std::string_view utf8, size_t i) {
  const unsigned char c = static_cast<unsigned char>(utf8[i]);
  const size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, utf8.size() - i);
}

bool IsWellFormedUtf8(std::string_view utf8, bool* multiByte) {
  bool multi = false;
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    bool malformed = false;
    DecodeUtf8Char(utf8, i, &malformed);
    if (malformed) return false;
    multi = true;
  }
  if (multiByte) *multiByte = multi;
  return true;
}

WideString Utf8ToWide(std::string_view utf8) {
  WideString out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(char16_t(c));
      ++i;
    } else {
      PutUtf16(out, DecodeUtf8Char(utf8, i));
    }
  }
  return out;
}

UTF8String WideToUtf8(std::u16string_view wide) {
  size_t length = 0;
  for (char16_t c : wide) length += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;  // a pair: 4 in 2 units
  UTF8String out;
  out.reserve(length);
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;  // an unpaired surrogate
    }
    PutUtf8(out, c);
  }
  return out;
}

UTF8String AnsiToUtf8(std::string_view ansi, Integer codePage) {
  if (codePage == CP_UTF8 || IsAscii(ansi)) return UTF8String(ansi);
  if (codePage == CP_BIG5 || codePage == CP_GB18030) return WideToUtf8(AnsiToWide(ansi, codePage));
  bool doubleByte = codePage == CP_GBK;
  return RunIconv(Converter(codePage, true, kUtf8), ansi.data(), ansi.size(), 2,
                  std::string_view(&kUnconvertible, 1), [&](size_t at, size_t, std::string_view&) -> size_t {
                    return doubleByte ? size_t(AnsiCharLength(ansi, at)) : 1;
                  });
}

AnsiString Utf8ToAnsi(std::string_view utf8, Integer codePage) {
  if (codePage == CP_UTF8) return WideToUtf8(Utf8ToWide(utf8));
  if (IsAscii(utf8)) return AnsiString(utf8);
  return WideToAnsi(Utf8ToWide(utf8), codePage);
}

namespace {

// Text in GBK; true when GBK holds every letter of it.
bool NarrowsWhole(std::u16string_view text, AnsiString& gbk) {
  gbk = WideToAnsi(text);
  return AnsiToWide(gbk) == text;
}

}  // namespace

AnsiString WholeText(std::u16string_view text) {
  AnsiString ansi;
  if (NarrowsWhole(text, ansi)) return ansi;
  return AnsiString(1, kWholeTextMarker) + WideToUtf8(text);
}

bool GbkHoldsText(std::u16string_view text) {
  AnsiString ansi;
  return NarrowsWhole(text, ansi);
}

AnsiString WholeTextFromUtf8(std::string_view utf8) {
  return IsAscii(utf8) ? AnsiString(utf8) : WholeText(Utf8ToWide(utf8));
}

bool IsWholeTextUtf8(std::string_view field) { return !field.empty() && field[0] == kWholeTextMarker; }

WideString WholeTextToWide(std::string_view field) {
  return IsWholeTextUtf8(field) ? Utf8ToWide(field.substr(1)) : AnsiToWide(field);
}

UTF8String WholeTextToUtf8(std::string_view field) {
  return IsWholeTextUtf8(field) ? UTF8String(field.substr(1)) : AnsiToUtf8(field);
}

}  // namespace kx
