/*
 * Turns raw text, ANSI bytes or UTF-16 units in a byte string, into what an editor needs: pieces
 * cut by character, other encodings, cleaned text, HTML and separate lines. The editing routines
 * share one range calculation that clips positions to the text, so they accept indexes outside it.
 * Conversions go through UTF-16 and fall back from the requested code page to the system's, then
 * to "#" marks. Cleaning repairs surrogates before it judges code points, and the HTML writers use
 * the same character tests. No state is kept between calls; what must carry over, such as the last
 * space in HTML output, is passed by reference.
 */
#include "core/TextRoutines.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/ExportRoutines.h"
#include "core/KxErrors.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Surrogates.h"
#include "platform/rtl/Streams.h"

namespace kx {

namespace {
// A UTF-16 character here is one two-byte unit, so a surrogate pair counts as two characters in
// every length and index built on this.
Integer UnitSize(Integer flags) { return RawIsUnicode(flags) ? 2 : 1; }

// Byte range of Count characters from character From (1-based), clipped to the text.
void CharRange(std::string_view text, Integer from, Integer count, Integer flags, size_t& start,
               size_t& length) {
  // 64-bit arithmetic keeps From + Count from overflowing when a caller passes a huge count to
  // mean "to the end". Example: 10 bytes of UTF-16, From 4, Count 5: the length is 5, the count is
  // cut to 2, and the result is start 6, length 4.
  Int64 unit = UnitSize(flags);
  Int64 len = Int64(text.size()) / unit;
  // A From below 1 moves to 1 without shortening the count: From -1 with Count 3 still selects the
  // first three characters.
  Int64 f = from < 1 ? 1 : from;
  Int64 c = count < 0 ? 0 : count;
  if (f > len) {
    // The start must not pass the text's size, because substr and erase throw beyond it; at the
    // size itself they accept an empty range.
    start = text.size();
    length = 0;
    return;
  }
  if (f + c - 1 > len) c = len - f + 1;
  start = size_t((f - 1) * unit);
  length = size_t(c * unit);
}
}  // namespace

Integer RawTextLength(std::string_view text, Integer flags) {
  // The division rounds down, so an odd last byte of UTF-16 text is not counted as a character.
  return Integer(text.size() / size_t(UnitSize(flags)));
}

AnsiString RawTextCopy(std::string_view text, Integer from, Integer count, Integer flags) {
  size_t start, length;
  CharRange(text, from, count, flags, start, length);
  return AnsiString(text.substr(start, length));
}

void RawTextDelete(AnsiString& text, Integer from, Integer count, Integer flags) {
  size_t start, length;
  CharRange(text, from, count, flags, start, length);
  text.erase(start, length);
}

void RawTextInsert(std::string_view part, AnsiString& text, Integer at, Integer flags) {
  Int64 unit = UnitSize(flags);
  Int64 pos = (Int64(at < 1 ? 1 : at) - 1) * unit;
  // A position past the end becomes an append after the last whole character: with 5 bytes of
  // UTF-16, At 4 gives offset 6, which is pulled back to 4. The inserted bytes are taken as they
  // are, so they must already be in the text's own encoding.
  if (pos > Int64(text.size())) pos = Int64(text.size()) / unit * unit;
  text.insert(size_t(pos), part.data(), part.size());
}

bool IsRawSpaceAt(std::string_view text, Integer index, Integer flags) {
  // Indexes outside the text answer false, so a caller may probe the neighbours of the first or
  // last character without a range check.
  if (index < 1) return false;
  if (RawIsUnicode(flags)) {
    size_t i = size_t(index - 1) * 2;
    // Both bytes are compared, since 0x20 is also the low byte of other characters, such as
    // U+2020. A no-break space does not count.
    return i + 1 < text.size() && text[i] == ' ' && text[i + 1] == 0;
  }
  return size_t(index) <= text.size() && text[size_t(index - 1)] == ' ';
}

const WideChar* FindWideChar(const WideChar* buffer, WideChar ch, Integer count) {
  // Only the count ends the search: zero characters in the buffer do not stop it, and a zero or
  // negative count finds nothing.
  for (Integer i = 0; i < count; ++i)
    if (buffer[i] == ch) return buffer + i;
  return nullptr;
}

void RaiseIfOddLength(std::string_view raw) {
  if (raw.size() % 2) RaiseInnerError();
}

WideString RawToWideString(std::string_view raw) {
  RaiseIfOddLength(raw);
  WideString w(raw.size() / 2, u'\0');
  // Each unit is built low byte first, whatever the byte order or alignment of the host. The Byte
  // casts matter where char is signed: without them a byte such as 0xE9 would extend its sign into
  // the upper half.
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = WideChar(Byte(raw[2 * i]) | (Byte(raw[2 * i + 1]) << 8));
  return w;
}

AnsiString WideToRawString(std::u16string_view wide) {
  AnsiString raw(wide.size() * 2, '\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    raw[2 * i] = char(wide[i] & 0xFF);
    raw[2 * i + 1] = char(wide[i] >> 8);
  }
  return raw;
}

namespace {
// The system's code page for 0 (CP_ACP), 1 (OEM) and 2 (Mac).
Integer ResolveCodePage(Integer codePage) {
  // CharsetToCodePage can yield 1 and 2, so text of those character sets is converted with the
  // ANSI code page as well.
  return codePage == 0 || codePage == 1 || codePage == 2 ? CP_ACP : codePage;
}

bool TryAnsiToWide(std::string_view ansi, Integer codePage, WideString& out) {
  try {
    out = AnsiToWide(ansi, ResolveCodePage(codePage));
    // An empty result counts as failure. That holds because the callers return early for empty
    // input, so a conversion that worked has something to show.
    return !out.empty();
  } catch (const Exception&) {
    return false;
  }
}

bool TryWideToAnsi(std::u16string_view wide, Integer codePage, AnsiString& out) {
  try {
    out = WideToAnsi(wide, ResolveCodePage(codePage));
    return !out.empty();
  } catch (const Exception&) {
    return false;
  }
}
}  // namespace

AnsiString AnsiToRawUnicode(Integer codePage, std::string_view ansi) {
  if (ansi.empty()) return AnsiString();
  // ASCII is the same in every code page: each byte becomes its UTF-16 unit directly.
  if (std::all_of(ansi.begin(), ansi.end(), [](char c) { return Byte(c) < 0x80; })) {
    AnsiString raw(ansi.size() * 2, '\0');
    for (size_t i = 0; i < ansi.size(); ++i) raw[2 * i] = ansi[i];
    return raw;
  }
  WideString w;
  // The system's page is tried second, and only when it was not the page that has just failed.
  if (TryAnsiToWide(ansi, codePage, w) || (codePage != 0 && TryAnsiToWide(ansi, 0, w)))
    return WideToRawString(w);
  // One mark per byte, not per character: a double-byte character that cannot be converted leaves
  // two "#".
  return WideToRawString(WideString(ansi.size(), u'#'));
}

AnsiString RawUnicodeToAnsi(Integer codePage, std::string_view raw) {
  if (raw.empty()) return AnsiString();
  WideString w = RawToWideString(raw);
  AnsiString a;
  if (TryWideToAnsi(w, codePage, a) || TryWideToAnsi(w, 0, a)) return a;
  // One mark per UTF-16 unit, so a surrogate pair leaves two.
  return AnsiString(w.size(), '#');
}

UTF8String AnsiToUtf8ByCodePage(Integer codePage, std::string_view ansi) {
  if (ansi.empty()) return UTF8String();
  // Going through raw UTF-16 gives this conversion the same ASCII shortcut and code-page fallbacks
  // as AnsiToRawUnicode.
  return WideToUtf8(RawToWideString(AnsiToRawUnicode(codePage, ansi)));
}

Integer GetKeyboardCodePage() { return CP_ACP; }

AnsiString KeyboardAnsiToRawUnicode(std::string_view ansi) {
  return AnsiToRawUnicode(GetKeyboardCodePage(), ansi);
}

bool CanConvertToCodePage(Integer, std::string_view) { return false; }

bool CodePageHoldsText(Integer codePage, std::u16string_view text) {
  // ASCII reads the same in the supported code pages, so the round trip is skipped; empty text
  // also answers true here.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) return true;
  const AnsiString raw = WideToRawString(text);
  // A character the page lacks comes back as some substitute, so comparing the raw bytes after the
  // round trip reveals it.
  return AnsiToRawUnicode(codePage, RawUnicodeToAnsi(codePage, raw)) == raw;
}

void SwapBytes(WideChar* buffer, Integer count) {
  // The shift works on a promoted int, and the cast drops the bits above 16: 0xFFFE gives
  // 0xFFFEFF, which becomes 0xFEFF.
  for (Integer i = 0; i < count; ++i) buffer[i] = WideChar((buffer[i] >> 8) | (buffer[i] << 8));
}

void SkipByteOrderMark(WideChar*& buffer, Integer& count) {
  if (count <= 0) return;
  if (buffer[0] == 0xFEFF) {
    ++buffer;
    // 0xFFFE is the mark read in the wrong byte order. The swap changes the caller's own buffer
    // but leaves the mark itself, so a second call from the original start would swap the text
    // back.
    --count;
  } else if (buffer[0] == 0xFFFE) {
    ++buffer;
    --count;
    SwapBytes(buffer, count);
  }
}

bool IsMultiByteUtf8(std::string_view bytes) {
  bool multiByte = false;
  return bytes.find('\0') == std::string_view::npos && IsWellFormedUtf8(bytes, &multiByte) && multiByte;
}

Integer DetectTextFileEncoding(const std::string& fileName) {
  try {
    TFileStream f(fileName, fmOpenRead | fmShareDenyNone);
    const Int64 size = f.GetSize();
    if (size == 0) return kxteEmpty;
    // ReadBuffer takes its count as an Integer, so a larger file cannot be read in one call and is
    // reported as unreadable.
    if (size > Int64(INT_MAX)) return kxteUnreadable;
    std::string bytes(size_t(size), '\0');
    f.ReadBuffer(&bytes[0], Integer(size));
    return DetectTextEncoding(bytes);
  } catch (const Exception&) {
    return kxteUnreadable;
  }
}

Integer CharsetToCodePage(Integer charset) {
  // Unlisted character sets, DEFAULT_CHARSET (1) among them, give 0, which the conversions above
  // take as the system's ANSI page.
  switch (charset) {
    case 0: return 1252;
    case 77: return 2;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 1;
    default: return 0;
  }
}

Integer CharsetToLangId(Integer charset) {
  // The results are Windows language identifiers, such as 1033 (0x0409) for US English. Not every
  // character set with a code page above has an entry: 238 takes the default, 1024.
  switch (charset) {
    case 0: return 1033;
    case 1:
    case 178:
    case 186: return 0;
    case 128: return 1041;
    case 129: return 1042;
    case 130: return 2066;
    case 134: return 2052;
    case 136: return 1028;
    case 161: return 1032;
    case 162: return 1055;
    case 163: return 1066;
    case 177: return 1037;
    case 204: return 1049;
    case 222: return 1054;
    default: return 1024;
  }
}

// Only the low ten bits, the primary language, are kept; a sublanguage in the argument is replaced
// by the default one. 2057 (0x0809) therefore gives 1033 (0x0409).
Cardinal LanguageToLcid(Integer language) {
  // MAKELANGID(primary, SUBLANG_DEFAULT = 1) = (1 << 10) | primary; SORT_DEFAULT = 0.
  return Cardinal((1 << 10) | (language & 0x3FF));
}

bool IsDocumentTextChar(Cardinal code) {
  if (code < 0x20) return code >= '\t' && code <= '\r';
  // Non-characters: U+FDD0 to U+FDEF and the last two code points of every plane.
  if (code >= 0xFDD0 && code <= 0xFDEF) return false;
  // Masking out the lowest bit and the plane tests both code points at once: 0x1FFFE and 0x1FFFF
  // both reduce to 0xFFFE.
  return (code & 0xFFFE) != 0xFFFE;
}

size_t DropNonDocumentChars(WideString& text, size_t* loneHalves) {
  // This has to come first: the loop below reads text[i + 1] after every high half without
  // checking that a low half is there.
  const size_t replaced = ReplaceLoneSurrogates(text);
  if (loneHalves) *loneHalves = replaced;
  size_t dropped = 0, out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    Cardinal code = text[i];
    const size_t units = code >= 0xD800 && code < 0xDC00 ? 2 : 1;  // a pair: no half stands alone now
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (units == 2) code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    // NUL is tested before IsDocumentTextChar, which would refuse it and have it dropped. It is
    // replaced and not counted as dropped.
    if (code == 0) {
      text[out++] = u'#';
    } else if (!IsDocumentTextChar(code)) {
      ++dropped;
    } else {
      // The text is compacted in place. The write position never passes the read position, so no
      // unit is overwritten before it has been read.
      for (size_t k = 0; k < units; ++k) text[out++] = text[i + k];
    }
    i += units - 1;
  }
  text.resize(out);
  return dropped;
}

size_t DropNonDocumentBytes(AnsiString& text) {
  size_t dropped = 0, out = 0;
  // Bytes from 0x80 up pass IsDocumentTextChar, so double-byte characters stay whole. Writing
  // during the loop is possible because the size changes only after it.
  for (char c : text) {
    if (c == '\0')
      text[out++] = '#';
    else if (!IsDocumentTextChar(Byte(c)))
      ++dropped;
    else
      text[out++] = c;
  }
  text.resize(out);
  return dropped;
}

size_t DropNonDocumentUtf8(UTF8String& text) {
  // Most texts hold neither a control nor a three- or four-byte sequence that could be a
  // non-character: they are left as they are.
  if (std::all_of(text.begin(), text.end(), [](char c) {
        // 0xEF leads the three-byte sequences of U+F000 to U+FFFF, where the BMP's non-characters
        // lie, and bytes from 0xF0 up lead the four-byte ones.
        return IsDocumentTextChar(Byte(c)) && Byte(c) != 0xEF && Byte(c) < 0xF0;
      }))
    return 0;
  WideString wide = Utf8ToWide(text);
  const size_t dropped = DropNonDocumentChars(wide);
  // A NUL that became "#" is not in the dropped count, so it is looked for separately; otherwise
  // that replacement would be lost.
  if (dropped > 0 || text.find('\0') != UTF8String::npos) text = WideToUtf8(wide);
  return dropped;
}

bool IsHtmlTextChar(Cardinal code) {
  // A document's letter that HTML also allows: no VT, C1 control, surrogate or code point
  // beyond Unicode.
  if (code == '\v' || (code >= 0x7F && code <= 0x9F) || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return false;
  return IsDocumentTextChar(code);
}

void HtmlEscapeAnsiChar(char ch, bool& prevSpace, bool noEscape, AnsiString& out, bool isLast) {
  if (noEscape) {
    out += ch;
    prevSpace = false;
    return;
  }
  // Only ASCII is judged here. Higher bytes are parts of code-page characters, not code points,
  // and pass through unchanged.
  if (Byte(ch) < 0x80 && !IsHtmlTextChar(Byte(ch))) {
    out += kHtmlReplacementChar;
    prevSpace = false;
    return;
  }
  switch (ch) {
    case '&': out += "&amp;"; prevSpace = false; break;
    case '<': out += "&lt;"; prevSpace = false; break;
    case '>': out += "&gt;"; prevSpace = false; break;
    case '"': out += "&quot;"; prevSpace = false; break;
    case ' ':
      // HTML collapses runs of spaces, so plain and no-break spaces alternate: three spaces
      // between letters become " ", "&nbsp;", " ". prevSpace carries this from call to call, so
      // the caller must pass the same variable for the whole text.
      if (isLast || prevSpace) {
        out += "&nbsp;";
        prevSpace = false;
      } else {
        out += ' ';
        prevSpace = true;
      }
      break;
    default:
      out += ch;
      prevSpace = false;
  }
}

AnsiString RawUnicodeToHtml(std::string_view raw, bool noEscape) {
  WideString w = RawToWideString(raw);
  AnsiString out;
  // Starting as if after a space turns a leading space into "&nbsp;".
  bool prevSpace = true;
  for (size_t i = 0; i < w.size(); ++i) {
    WideChar c = w[i];
    // noEscape reaches only the ASCII characters; those from 128 up become references or the
    // replacement character either way.
    if (c < 128)
      HtmlEscapeAnsiChar(char(c), prevSpace, noEscape, out, i + 1 == w.size());
    else if (c == 160)
      out += "&nbsp;";
    else {
      // A character outside the Basic Multilingual Plane is one reference to its code point:
      // references to the two halves of its surrogate pair show as two replacement marks. A lone
      // half, a C1 control or a non-character is no character HTML may hold.
      Integer code = c;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF)
        code = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
      if (IsHtmlTextChar(Cardinal(code)))
        out += HtmlCharReference(Cardinal(code));
      else
        out += kHtmlReplacementChar;
      prevSpace = false;
    }
  }
  return out;
}

AnsiString HtmlEntityOf(WideChar ch) {
  switch (ch) {
    case u'&': return "&amp;";
    case u'<': return "&lt;";
    case u'>': return "&gt;";
    case u'"': return "&quot;";
    case 160: return "&nbsp;";
    default: return AnsiString();
  }
}

UTF8String RawUnicodeToHtmlUtf8(std::string_view raw, bool plain) {
  WideString w = RawToWideString(raw);
  if (plain) return WideToUtf8(w);
  UTF8String out;
  // Ordinary characters collect here as UTF-16 and are converted together. flush must run before
  // an entity is written to out, or the entity would overtake the text before it. Both halves of a
  // pair are added together, so no flush separates them.
  WideString pending;
  auto flush = [&] {
    out += WideToUtf8(pending);
    pending.clear();
  };
  bool prevSpace = true;  // a space at the beginning becomes "&nbsp;"
  for (size_t i = 0; i < w.size(); ++i) {
    WideChar c = w[i];
    if (c == u' ') {
      if (prevSpace || i + 1 == w.size()) {
        flush();
        out += "&nbsp;";
        prevSpace = false;
      } else {
        pending += c;
        prevSpace = true;
      }
      continue;
    }
    AnsiString entity = HtmlEntityOf(c);
    if (!entity.empty()) {
      flush();
      out += entity;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
               w[i + 1] <= 0xDFFF) {
      const Cardinal code = 0x10000 + ((Cardinal(c) - 0xD800) << 10) + (Cardinal(w[i + 1]) - 0xDC00);
      // A refused pair is replaced as a whole, giving one U+FFFD instead of two.
      if (IsHtmlTextChar(code)) {
        pending += c;
        pending += w[i + 1];
      } else {
        pending += WideChar(0xFFFD);
      }
      ++i;
    } else {
      // A lone surrogate, a control or a non-character: the replacement character stands for it.
      pending += IsHtmlTextChar(c) ? c : WideChar(0xFFFD);
    }
    prevSpace = false;
  }
  // Writes the text collected since the last entity; without it the end of the document text would
  // be missing.
  flush();
  return out;
}

std::string PercentDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    // Both digits must lie inside the text, so a trailing "%4" stays as it is. Decoded bytes are
    // not scanned again: "%2541" gives "%41".
    if (text[k] == '%' && k + 2 < text.size() && hex(text[k + 1]) >= 0 && hex(text[k + 2]) >= 0) {
      out.push_back(char(hex(text[k + 1]) * 16 + hex(text[k + 2])));
      k += 2;
    } else {
      out.push_back(text[k]);
    }
  }
  return out;
}

namespace {

template <typename S, typename V>
std::vector<TTextPiece<S>> SplitPieces(V text) {
  // There is a first piece from the start, so even empty text returns one. A break at the very end
  // adds an empty piece: "a\r\n" gives "a" and "".
  std::vector<TTextPiece<S>> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    // The unsigned step keeps a high ANSI byte from extending its sign into a large char16_t
    // value.
    const auto c = char16_t(std::make_unsigned_t<typename V::value_type>(text[i]));
    Byte brk = 0;
    if (c == 0) continue;
    if (c == u'\r' || c == u'\n') {
      brk = 1;
      // Only two different characters join into one break: CR LF is one paragraph break, LF LF is
      // two.
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != text[i])
        ++i;
    } else if (c == 0x2029 && sizeof(typename V::value_type) == 2) {
      brk = 1;
    } else if (c == 0x0B || (c == 0x2028 && sizeof(typename V::value_type) == 2)) {
      brk = 2;
    }
    if (brk) {
      out.push_back({S(), brk});
      continue;
    }
    out.back().Text.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::vector<TTextPiece<WideString>> SplitAtLineBreaks(std::u16string_view text) {
  return SplitPieces<WideString>(text);
}

std::vector<TTextPiece<AnsiString>> SplitAtLineBreaks(std::string_view ansi) {
  return SplitPieces<AnsiString>(ansi);
}

namespace {
bool IsLineBreakUnit(char16_t c, bool wide) {
  // NUL counts although SplitPieces drops it instead of cutting there. A false answer thus means
  // that splitting would return the text as one unchanged piece.
  return c == 0 || c == u'\r' || c == u'\n' || c == 0x0B || (wide && (c == 0x2028 || c == 0x2029));
}
}  // namespace

bool HasLineBreakChars(std::string_view text, bool wide) {
  if (!wide) {
    for (char c : text)
      if (IsLineBreakUnit(char16_t(Byte(c)), false)) return true;
    return false;
  }
  // An odd last byte is ignored here, whereas RawToWideString raises an error for it.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    if (IsLineBreakUnit(char16_t(Byte(text[i]) | (Byte(text[i + 1]) << 8)), true)) return true;
  return false;
}

bool HasLineBreakChars(std::u16string_view text) {
  for (char16_t c : text)
    if (IsLineBreakUnit(c, true)) return true;
  return false;
}

// ASCII letters upper-cased at character starts in double-byte ANSI text: a trail byte is never changed.
AnsiString UpperAnsiText(const AnsiString& text) {
  AnsiString r = text;
  for (size_t i = 0; i < r.size(); ++i) {
    // A trail byte can have the value of a small letter, as in 0x81 0x61, so the pair is skipped
    // whole. A lead byte at the very end has no partner and is left unchanged by the test below.
    if (IsGbkLeadByte(Byte(r[i])) && i + 1 < r.size()) {
      ++i;
      continue;
    }
    if (r[i] >= 'a' && r[i] <= 'z') r[i] = char(r[i] - 'a' + 'A');
  }
  return r;
}

}  // namespace kx
