// Trimming, case mapping, comparison, quoting, replacing and searching text.
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The cast to an unsigned byte matters: where char is signed, bytes from 0x80 up would be negative
// and count as blanks, and trimming would eat UTF-8 letters. Tabs, line ends and NUL count as
// blanks.
bool IsBlank(char c) { return Byte(c) <= Byte(' '); }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Case pairs of the scripts with case that the program's texts use: Latin (Basic, Latin-1,
// Extended-A), Greek, Cyrillic and the full-width Latin letters. CJK text has no case.
char32_t UpperOf(char32_t c) {
  // Each range below holds one fixed distance or one parity rule between small and capital. A code
  // point outside them comes back unchanged, so a capital or a digit passes through. No mapping
  // changes the UTF-8 length of its character.
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  // The capital of U+00FF lies outside Latin-1, so the 0x20 step does not apply.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Here capitals are even and the small letter follows: 0x101 gives 0x100. The gaps between the
    // ranges (0x130, 0x131, 0x138 and others) do not follow this pairing and stay as they are.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
      return (c & 1) ? c - 1 : c;
    // Parity is reversed in these two ranges, with capitals odd: 0x13A gives 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
  }
  // Final sigma (0x3C2) shares the capital of the ordinary sigma, so the two fold alike in
  // comparisons. Minus 0x20 would give 0x3A2, which is no letter.
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF))
    return (c & 1) ? c - 1 : c;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
  return c;
}

char32_t LowerOf(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  // Must stand before the Extended-A block, which would return 0x178 unchanged.
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
      return (c & 1) ? c : c + 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    return c;
  }
  // Capital sigma becomes the ordinary small one (0x3C3), never the final form, so lowering an
  // upper-cased text need not give back the original.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF))
    return (c & 1) ? c : c + 1;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

// One decoded UTF-8 unit: a code point, or a stray byte kept as it is (Raw).
struct TUnit {
  char32_t Cp;
  bool Raw;
  // Byte offset and byte count in the source text, which let StringReplace copy unmatched
  // stretches verbatim.
  size_t Pos, Len;
};

// Splits text into units that cover every byte once and in order, so malformed input loses nothing
// and raises nothing.
std::vector<TUnit> Decode(std::string_view s) {
  std::vector<TUnit> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    Byte b = Byte(s[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot begin a
    // character, such as a lone continuation byte.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    bool ok = len > 0 && i + len <= s.size();
    if (ok) {
      // Keeps the lead's payload bits; each continuation byte then adds six. E4 B8 AD: 4, then
      // 0x138, then 0x4E2D.
      cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (size_t k = 1; k < len && ok; ++k) {
        Byte t = Byte(s[i + k]);
        if ((t & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (t & 0x3F);
      }
      // Overlong forms and surrogates are not characters: keep their bytes raw.
      if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                 cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
        ok = false;
    }
    if (ok) {
      out.push_back({cp, false, i, len});
      i += len;
    } else {
      // Only one byte is consumed, so decoding resumes at the very next one: E4 41 gives a stray
      // E4 and then the letter "A".
      out.push_back({b, true, i, 1});
      ++i;
    }
  }
  return out;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

template <typename F>
std::string MapUtf8(std::string_view s, F map) {
  std::string out;
  out.reserve(s.size());
  for (const TUnit& u : Decode(s)) {
    // A stray byte is neither mapped nor encoded: 0xE9 stays one byte, where Encode would make it
    // C3 A9.
    if (u.Raw) out.push_back(char(u.Cp));
    else Encode(map(u.Cp), out);
  }
  return out;
}

// Folding key of a unit for case-insensitive comparison: stray bytes sort by their byte value
// among the code points, which is stable and never equal to a real character.
char32_t FoldKey(const TUnit& u) { return u.Raw ? u.Cp : UpperOf(u.Cp); }

int Sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

// The result's sign carries the order, and its size is not limited to 1: "ab" against "abcd" gives
// -2. Bytes compare unsigned, so non-ASCII bytes sort after ASCII.
Integer CompareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = Byte(AsciiUpper(a[i])), cb = Byte(AsciiUpper(b[i]));
    if (ca != cb) return ca - cb;
  }
  return Integer(a.size()) - Integer(b.size());
}

Integer CompareStr(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = Byte(a[i]), cb = Byte(b[i]);
    if (ca != cb) return ca - cb;
  }
  return Integer(a.size()) - Integer(b.size());
}

// Folding ASCII case keeps the length: texts of two lengths differ without a look at them (the
// readers match every property and key name this way).
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

std::string AnsiUpperCase(std::string_view s) { return MapUtf8(s, UpperOf); }
std::string AnsiLowerCase(std::string_view s) { return MapUtf8(s, LowerOf); }

Integer AnsiCompareText(std::string_view a, std::string_view b) {
  std::vector<TUnit> ua = Decode(a), ub = Decode(b);
  size_t n = ua.size() < ub.size() ? ua.size() : ub.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t ka = FoldKey(ua[i]), kb = FoldKey(ub[i]);
    if (ka != kb) return ka < kb ? -1 : 1;
  }
  // Reached when one text is a prefix of the other after folding; the shorter sorts first. The
  // signed casts keep the difference from wrapping.
  return Sign((long long)ua.size() - (long long)ub.size());
}

// Case-sensitive, but letters that differ only in case sort next to each other, the small one
// first ("a" < "A" < "b"), as the system's collation does.
Integer AnsiCompareStr(std::string_view a, std::string_view b) {
  Integer r = AnsiCompareText(a, b);
  if (r != 0) return r;
  // A zero result above means equal unit counts, so one index serves both lists. Case only breaks
  // ties: "ab" sorts after "Aa" because the letters already differ.
  std::vector<TUnit> ua = Decode(a), ub = Decode(b);
  for (size_t i = 0; i < ua.size(); ++i) {
    if (ua[i].Cp == ub[i].Cp) continue;
    bool aLower = !ua[i].Raw && LowerOf(ua[i].Cp) == ua[i].Cp;
    return aLower ? -1 : 1;
  }
  return 0;
}

// Wraps the text in single quotes and doubles those inside: it's becomes 'it''s', and an empty
// text gives two quotes.
std::string QuotedStr(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    r.push_back(c);
    if (c == '\'') r.push_back('\'');
  }
  r.push_back('\'');
  return r;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all,
                          bool ignoreCase) {
  // An empty search text would match at every position without advancing, and the loop below would
  // not end.
  if (from.empty()) return std::string(s);
  std::string out;
  if (!ignoreCase) {
    size_t i = 0;
    while (i <= s.size()) {
      size_t p = s.find(from, i);
      if (p == std::string_view::npos) break;
      out.append(s.substr(i, p - i));
      out.append(to);
      // The search resumes after the match in the source, so inserted text is never searched
      // again: "aa" to "a" turns "aaaa" into "aa".
      i = p + from.size();
      if (!all) break;
    }
    out.append(s.substr(i < s.size() ? i : s.size()));
    return out;
  }
  // Case-insensitive: match character by character on folded code points.
  std::vector<TUnit> us = Decode(s), uf = Decode(from);
  // The first counts units, the second bytes of S already dealt with.
  size_t i = 0, copied = 0;
  bool done = false;
  while (!done && i + uf.size() <= us.size()) {
    bool match = true;
    // Raw is compared too, because a stray byte 0xC9 and the letter U+00C9 have the same key.
    for (size_t k = 0; k < uf.size() && match; ++k) match = FoldKey(us[i + k]) == FoldKey(uf[k]) && us[i + k].Raw == uf[k].Raw;
    if (!match) {
      ++i;
      continue;
    }
    size_t start = us[i].Pos;
    const TUnit& last = us[i + uf.size() - 1];
    // Text between matches is copied from the source bytes, not from folded units, so its case and
    // stray bytes survive.
    out.append(s.substr(copied, start - copied));
    out.append(to);
    copied = last.Pos + last.Len;
    i += uf.size();
    if (!all) done = true;
  }
  out.append(s.substr(copied));
  return out;
}

Integer Pos(std::string_view sub, std::string_view s) {
  // Without this, find would report an empty text at offset 0 and the result would be 1.
  if (sub.empty()) return 0;
  size_t p = s.find(sub);
  // The position counts bytes, so a three-byte UTF-8 character before the match adds three.
  return p == std::string_view::npos ? 0 : Integer(p + 1);
}

}  // namespace kx
