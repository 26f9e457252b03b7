/*
 * Turns text into the escaped forms that HTML, CSS and RTF output need, starting from code-page
 * bytes or UTF-16. Font names for HTML and CSS share FontNameForPage, which takes the escaping as
 * callbacks. On the RTF side syntax characters are dealt with before RtfEscapeControlChars runs,
 * because that step adds backslashes of its own. PictureFontToWide maps symbol-font text to
 * Unicode for HTML and code-page output, whereas RtfWritePictureFontText keeps the font's own
 * bytes. The RtfWrite routines put their result into a stream; the others work on strings alone.
 */
#include "core/ExportRoutines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/TextRoutines.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace kx {

// A tab becomes exactly n blanks, not a jump to the next tab stop. Zero or a negative n drops the
// tabs; the clamp keeps a negative count from turning into a huge size_t.
AnsiString ExpandTabs(std::string_view text, Integer n) {
  AnsiString out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t')
      out.append(size_t(n > 0 ? n : 0), ' ');
    else
      out += c;
  }
  return out;
}

// The same for raw UTF-16 bytes, low byte first. Testing both bytes of a pair keeps a 9 that is
// half of another character, such as U+0109, from being taken for a tab.
AnsiString ExpandTabsRaw(std::string_view raw, Integer n) {
  AnsiString out;
  out.reserve(raw.size());
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    if (raw[i] == '\t' && raw[i + 1] == 0) {
      // The length is given because the literal holds a zero byte, at which a plain append would
      // stop and leave the text one byte out of step.
      for (Integer k = 0; k < n; ++k) out.append(" \0", 2);
    } else {
      out += raw[i];
      out += raw[i + 1];
    }
  }
  // A trailing odd byte forms no pair; it is copied as it is.
  if (raw.size() % 2) out += raw.back();
  return out;
}

Integer FindCharInBuffer(const char* buffer, char ch, Integer length) {
  // A length of zero or less reads nothing and gives 0.
  for (Integer i = 0; i < length; ++i)
    if (buffer[i] == ch) return i + 1;
  return 0;
}

// Repeated passes catch matches that a replacement forms together with its surroundings. An empty
// from is refused because find would match it at once on every pass.
void ReplaceAllText(AnsiString& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  while (s.find(from) != AnsiString::npos) ReplaceAllTextOnce(s, from, to);
}

void ReplaceAllTextOnce(AnsiString& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  // The result is built apart from s, so inserted text is not searched again and to may contain
  // from. Matches do not overlap: with from "aa", the text "aaa" has one match and its last "a" is
  // copied.
  AnsiString out;
  size_t pos = 0;
  for (;;) {
    size_t hit = s.find(from, pos);
    if (hit == AnsiString::npos) break;
    out.append(s, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s, pos, AnsiString::npos);
  s = std::move(out);
}

// The blank goes between words, so a word put into an empty s gets none in front. An empty word
// still adds a blank to a non-empty s.
void AppendWithSpace(AnsiString& s, std::string_view word) {
  if (s.empty())
    s = AnsiString(word);
  else {
    s += ' ';
    s += word;
  }
}

namespace {
// The result -1 marks a character that is no hexadecimal digit; UrlDecode relies on it to tell an
// escape from a plain percent sign.
Integer HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
const char kHexDigits[] = "0123456789abcdef";
}  // namespace

AnsiString UrlDecode(std::string_view s) {
  AnsiString out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end stays as written. Decoded bytes are
    // not scanned again: "%2541" gives "%41".
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Blanks and percent signs stay as they are, so UrlDecode is not the reverse of this.
AnsiString PathToUrl(std::string_view path, Integer options, Integer codePage) {
  AnsiString p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (options & kxhoUtf8) return AnsiToUtf8ByCodePage(codePage, p);
  return p;
}

AnsiString HtmlCharReference(Cardinal code) {
  static const char* const latin1[96] = {
      "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
      "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
      "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
      "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
      "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
      "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
      "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
      "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
      "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
      "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
  // The table starts at U+00A0, hence the offset: U+00E9 reads entry 0xE9 - 0xA0 = 73, "eacute".
  if (code >= 0xA0 && code <= 0xFF) return "&" + AnsiString(latin1[code - 0xA0]) + ";";
  return "&#" + std::to_string(code) + ";";
}

// A format other than 3 or 4 gives an empty string for a hint in the whole form too, since the
// branch for that form also tests the format.
AnsiString MakeHintAttribute(Integer format, std::string_view hint) {
  if (hint.empty()) return AnsiString();
  if (IsWholeTextUtf8(hint) && (format == 3 || format == 4)) {
    // A hint in the whole form: what the code page holds as before, any other letter as a
    // character reference (HTML) or a \u control word with one fallback character (RTF).
    AnsiString h;
    SplitByCodePage(WholeTextToWide(hint), CP_ACP, [&h, format](const AnsiString& bytes, char32_t code) {
      if (format == 3) {
        h += bytes.empty() ? HtmlCharReference(code) : HtmlEscapeAttr(bytes);
        return;
      }
      // SplitByCodePage hands over a code point while RtfEscapeFieldTextW takes UTF-16, so a code
      // from 0x10000 is first split back into its surrogate pair.
      if (bytes.empty()) {
        std::u16string letter;
        if (code >= 0x10000)
          letter = {char16_t(0xD800u + ((code - 0x10000u) >> 10)), char16_t(0xDC00u + ((code - 0x10000u) & 0x3FFu))};
        else
          letter = std::u16string(1, char16_t(code));
        h += RtfEscapeFieldTextW(letter);
        return;
      }
      // The hint stands between double quotes, so one inside it would end it early; an apostrophe
      // takes its place.
      AnsiString b = bytes;
      for (char& c : b)
        if (c == '"') c = '\'';
      h += RtfEscapeName(b);
    });
    return format == 3 ? "title=\"" + h + "\"" : "\\o \"" + h + "\"";
  }
  if (format == 3) return "title=\"" + HtmlEscapeAttr(hint) + "\"";
  if (format == 4) {
    AnsiString h(hint);
    for (char& c : h)
      if (c == '"') c = '\'';
    return "\\o \"" + RtfEscapeName(h) + "\"";
  }
  return AnsiString();
}

// Keyed by the Windows font charset numbers. A charset without a case gives an empty name.
AnsiString CharsetToHtmlName(Integer charset) {
  switch (charset) {
    case 128: return "shift_jis";
    case 129: return "EUC-KR";
    case 130: return "CP1361";
    case 134: return "gb2312";
    case 136: return "big5";
    case 161: return "Windows-1253";
    case 162: return "Windows-1254";
    case 163: return "Windows-1258";
    case 177: return "Windows-1255";
    case 178: return "Windows-1256";
    case 186: return "Windows-1257";
    case 204: return "Windows-1251";
    case 222: return "Windows-874";
    case 238: return "Windows-1250";
    case 255: return "ascii";
    default: return AnsiString();
  }
}

AnsiString CodePageToHtmlName(Integer codePage) {
  if (codePage == 0) codePage = CP_ACP;
  // Tested apart because no charset in CharsetToHtmlName yields this name.
  if (codePage == CP_LATIN1) return "Windows-1252";
  // The first charset that maps to the code page decides. The range stops at 254, which leaves out
  // charset 255 and its "ascii".
  for (Integer charset = 128; charset <= 254; ++charset)
    if (CharsetToCodePage(charset) == codePage) return CharsetToHtmlName(charset);
  return AnsiString();
}

AnsiString GetEmptyTagClose(Integer options) { return options & kxhoXhtml ? " /" : ""; }

// XHTML allows no attribute without a value, so the name is repeated as its own value: nowrap
// becomes nowrap="nowrap".
AnsiString HtmlBoolAttr(std::string_view name, Integer options) {
  if (options & kxhoXhtml) return AnsiString(name) + "=\"" + AnsiString(name) + "\"";
  return AnsiString(name);
}

AnsiString HtmlIntAttr(Integer n, Integer options) {
  AnsiString s = std::to_string(n);
  return options & kxhoXhtml ? "\"" + s + "\"" : s;
}

AnsiString HtmlQuoteAttr(std::string_view value, Integer options) {
  // The first character alone decides. The test for an empty value has to stand before front,
  // which is undefined on an empty view.
  if (!value.empty() && value.front() == '"') return AnsiString(value);
  AnsiString escaped = HtmlEscapeAttr(value);
  return options & kxhoXhtml ? "\"" + escaped + "\"" : escaped;
}

AnsiString HtmlEscapeAttr(std::string_view text) {
  AnsiString out;
  out.reserve(text.size());
  for (char c : text) {
    // The source is read in one pass, so the "&" of an entity just written is not escaped again.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Code page text: a byte below $80 is a character of its own (never a trail byte).
        if (Byte(c) < 0x80 && !IsHtmlTextChar(Byte(c)))
          out += kHtmlReplacementChar;
        else
          out += c;
    }
  }
  return out;
}

AnsiString HtmlEscapeAnsi(std::string_view text, bool raw) {
  if (raw) return AnsiString(text);
  // Blanks are replaced after the escaping, otherwise the "&" of "&nbsp;" would itself be escaped.
  // Three blanks take two passes: first "&nbsp;" and two blanks, then "&nbsp;&nbsp;" and one
  // blank.
  AnsiString s = HtmlEscapeAttr(text);
  ReplaceAllText(s, "  ", "&nbsp; ");
  return s;
}

namespace {

// An ASCII character of a CSS string: letters, digits and the harmless " -_.,/:%+=?#@!~()" as
// they are, any other as a CSS escape.
void CssEscapeAscii(Byte c, AnsiString& out) {
  // The search by strchr would also find the terminating zero, so a zero byte is ruled out first
  // and goes on to be escaped.
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c != 0 && std::strchr(" -_.,/:%+=?#@!~()", char(c)) != nullptr)) {
    out += char(c);
    return;
  }
  // The blank added at the end closes the escape; without it a following hexadecimal digit would
  // be read as part of the number. A line feed, being below 16, takes one digit: "\a ".
  out += '\\';
  if (c >= 16) out += kHexDigits[c >> 4];
  out += kHexDigits[c & 15];
  out += ' ';
}

// True when every byte of Text belongs to a character of GBK (a byte below $80, or a lead byte
// followed by a trail byte).
bool IsWholeGbk(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Integer length = AnsiCharLength(text, i);
    // A length of 1 for a byte from 0x80 means that it starts no complete character, and one such
    // byte rejects the text.
    if (length == 1 && Byte(text[i]) >= 0x80) return false;
    i += size_t(length);
  }
  return true;
}

// A font name (text of the ANSI code page, or Whole when given) as text of a page in CodePage:
// ASCII characters go through Ascii, any other is written in the page's code page when that has
// it, else through Other with its code point. Bytes that are no character of the ANSI code page
// become "#".
template <typename AsciiFn, typename OtherFn>
AnsiString FontNameForPage(std::string_view name, std::u16string_view whole, Integer codePage, AsciiFn ascii,
                           OtherFn other) {
  if (codePage == 0) codePage = CP_ACP;
  AnsiString out;
  // The short cut needs the same code page on both sides; a name given whole has to be converted
  // from UTF-16 instead.
  if (whole.empty() && codePage == CP_ACP && IsWholeGbk(name)) {
    // The name's characters are those of the page: a double-byte character keeps its trail byte.
    for (size_t i = 0; i < name.size(); ++i)
      if (Byte(name[i]) < 0x80) {
        ascii(Byte(name[i]), out);
      } else {
        // IsWholeGbk has shown that a trail byte follows, so there are two bytes to copy. The
        // trail byte must not go through ascii, since it may equal a backslash.
        out.append(name.substr(i, 2));
        ++i;
      }
    return out;
  }
  const WideString wide = whole.empty() ? AnsiToWide(name, CP_ACP) : WideString(whole);
  for (size_t i = 0; i < wide.size(); ++i) {
    Cardinal code = wide[i];
    size_t units = 1;
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      units = 2;
    }
    if (code < 0x80) {
      ascii(Byte(code), out);
      continue;
    }
    AnsiString bytes;
    try {
      bytes = WideToAnsi(std::u16string_view(wide.data() + i, units), codePage);
    } catch (const std::exception&) {
      bytes.clear();  // a code page this machine cannot convert to
    }
    // ASCII was dealt with above, so a "#" here cannot be the character itself and is read as the
    // mark of a failed conversion.
    if (bytes.empty() || bytes == "#")
      other(code, out);
    else
      out += bytes;
    // Steps over the low half of a pair, which the loop would otherwise visit as a character of
    // its own.
    i += units - 1;
  }
  return out;
}

}  // namespace

AnsiString CssQuoteString(std::string_view text, bool utf8) {
  AnsiString out = "'";
  for (size_t i = 0; i < text.size();) {
    const Byte c = Byte(text[i]);
    if (c >= 0x80) {
      // A trail byte of an ANSI code page can fall below 0x80, for example on a backslash, so the
      // character is copied whole. In UTF-8 the bytes of a multi-byte character are all 0x80 or
      // more and may go singly. At least one byte is taken, so the loop moves on.
      const size_t n = utf8 ? 1 : size_t(std::max<Integer>(1, AnsiCharLength(text, i)));
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    CssEscapeAscii(c, out);
    ++i;
  }
  return out + "'";
}

AnsiString HtmlFontFaceText(std::string_view name, Integer codePage, std::u16string_view whole) {
  return FontNameForPage(
      name, whole, codePage,
      [](Byte c, AnsiString& out) {
        const char ch = char(c);
        out += HtmlEscapeAttr(std::string_view(&ch, 1));
      },
      [](Cardinal code, AnsiString& out) { out += HtmlCharReference(code); });
}

AnsiString CssFontNameString(std::string_view name, Integer codePage, std::u16string_view whole) {
  return "'" +
         FontNameForPage(name, whole, codePage, CssEscapeAscii,
                         [](Cardinal code, AnsiString& out) {
                           char buf[16];
                           // Sixteen bytes are enough: the longest escape of a code point,
                           // "\10ffff ", has eight characters and the terminating zero.
                           std::snprintf(buf, sizeof buf, "\\%x ", unsigned(code));
                           out += buf;
                         }) +
         "'";
}

// Picks the lowest of the seven HTML font sizes whose upper limit reaches points: 11 gives 3, and
// anything above 24 gives 7.
Integer HtmlFontSizeClass(Integer points) {
  if (points <= 8) return 1;
  if (points <= 10) return 2;
  if (points <= 12) return 3;
  if (points <= 14) return 4;
  if (points <= 18) return 5;
  if (points <= 24) return 6;
  return 7;
}

namespace {
// The Symbol font's characters 32 to 254 as HTML: a name (written as an entity), one character
// (written as itself) or nothing. nullptr means the character itself.
const char* SymbolEntry(Integer c) {
  switch (c) {
    case 34: return "forall";
    case 36: return "exist";
    case 39: return "?";
    case 63: return "?";
    case 64: return "cong";
    case 65: return "Alpha";
    case 66: return "Beta";
    case 67: return "Chi";
    case 68: return "Delta";
    case 69: return "Epsilon";
    case 70: return "Phi";
    case 71: return "Gamma";
    case 72: return "Eta";
    case 73: return "Iota";
    // Entries that start with "#" are decimal code points; AppendSymbol wraps them in the same way
    // as names, here as "&#977;".
    case 74: return "#977";
    case 75: return "Kappa";
    case 76: return "Lambda";
    case 77: return "Mu";
    case 78: return "Nu";
    case 79: return "Omicron";
    case 80: return "Pi";
    case 81: return "Theta";
    case 82: return "Rho";
    case 83: return "Sigma";
    case 84: return "Tau";
    case 85: return "Upsilon";
    case 86: return "sigmaf";
    case 87: return "Omega";
    case 88: return "Xi";
    case 89: return "Psi";
    case 90: return "Zeta";
    case 92: return "there4";
    case 94: return "perp";
    case 96: return "-";
    case 97: return "alpha";
    case 98: return "beta";
    case 99: return "chi";
    case 100: return "delta";
    case 101: return "epsilon";
    case 102: return "#981";
    case 103: return "gamma";
    case 104: return "eta";
    case 105: return "iota";
    case 106: return "phi";
    case 107: return "kappa";
    case 108: return "lambda";
    case 109: return "mu";
    case 110: return "nu";
    case 111: return "omicron";
    case 112: return "pi";
    case 113: return "theta";
    case 114: return "rho";
    case 115: return "sigma";
    case 116: return "tau";
    case 117: return "upsilon";
    case 118: return "#982";
    case 119: return "omega";
    case 120: return "xi";
    case 121: return "psi";
    case 122: return "zeta";
    case 161: return "#978";
    case 162: return "prime";
    case 163: return "le";
    case 164: return "frasl";
    case 165: return "infin";
    case 166: return "fnof";
    case 167: return "clubs";
    case 168: return "diams";
    case 169: return "hearts";
    case 170: return "spades";
    case 171: return "harr";
    case 172: return "larr";
    case 173: return "uarr";
    case 174: return "rarr";
    case 175: return "darr";
    case 176: return "deg";  // the degree sign, as its entity
    case 177: return "plusmn";
    case 178: return "Prime";
    case 179: return "ge";
    case 180: return "times";
    case 181: return "prop";
    case 182: return "part";
    case 183: return "#8226";
    case 184: return "divide";
    case 185: return "ne";
    case 186: return "equiv";
    case 187: return "asymp";
    case 188: return "hellip";
    case 189: return "|";
    case 190: return "-";
    case 191: return "crarr";
    case 192: return "alefsym";
    case 193: return "image";
    case 194: return "real";
    case 195: return "weierp";
    case 196: return "otimes";
    case 197: return "oplus";
    case 198: return "empty";
    case 199: return "cap";
    case 200: return "cup";
    case 201: return "sup";
    case 202: return "supe";
    case 203: return "nsub";
    case 204: return "sub";
    case 205: return "sube";
    case 206: return "isin";
    case 207: return "notin";
    case 208: return "ang";
    case 209: return "nabla";
    case 210: return "reg";
    case 211: return "copy";
    case 212: return "trade";
    case 213: return "prod";
    case 214: return "radic";
    case 215: return "sdot";
    case 216: return "not";
    case 217: return "and";
    case 218: return "or";
    case 219: return "hArr";
    case 220: return "lArr";
    case 221: return "uArr";
    case 222: return "rArr";
    case 223: return "dArr";
    case 224: return "loz";
    case 225: return "lang";
    case 226: return "reg";
    case 227: return "copy";
    case 228: return "trade";
    case 229: return "sum";
    case 230: return "/";
    case 231: return "|";
    case 232: return "\\";
    case 233: return "/";
    case 234: return "|";
    case 235: return "\\";
    case 236: return "/";
    case 237: return "{";
    case 238: return "\\";
    case 239: return "|";
    case 240: return "euro";
    case 241: return "rang";
    case 242: return "int";
    case 243: return "#8992";
    case 244: return "|";
    case 245: return "#8993";
    case 246: return "\\";
    case 247: return "|";
    case 248: return "/";
    case 249: return "\\";
    case 250: return "|";
    case 251: return "/";
    case 252: return "\\";
    case 253: return "}";
    case 254: return "/";
    default:
      if (c >= 127 && c <= 160) return "";
      return nullptr;
  }
}

void AppendSymbol(AnsiString& out, Integer c) {
  // Codes outside the table's range are dropped, so control characters and byte 255 add nothing to
  // the output.
  if (c < 32 || c > 254) return;
  const char* e = SymbolEntry(c);
  if (!e) {
    out += char(c);
    return;
  }
  std::string_view entry(e);
  // Length tells a name from a character: "alpha" becomes "&alpha;", while "|" is written bare.
  if (entry.size() > 1)
    out += "&" + AnsiString(entry) + ";";
  else
    out += entry;
}
}  // namespace

AnsiString SymbolToHtmlEntities(std::string_view text) {
  AnsiString out;
  for (char ch : text) AppendSymbol(out, Byte(ch));
  return out;
}

AnsiString SymbolToHtmlEntitiesW(std::u16string_view text) {
  AnsiString out;
  for (WideChar ch : text) {
    // UTF-16 text may carry the font's codes in the private range from 0xF000: 0xF061 becomes 97,
    // written as "&alpha;". Characters still above 254 are dropped by AppendSymbol.
    Integer c = ch >= 0xF000 ? ch - 0xF000 : ch;
    AppendSymbol(out, c);
  }
  return out;
}

namespace {

// Narrows what SymbolFontOf recognises to the two Wingdings faces, so that Symbol, a font of
// letters, does not count as pictures.
TSymbolFont PictureFontOf(std::string_view face) {
  const TSymbolFont f = SymbolFontOf(face, DEFAULT_CHARSET);
  return f == TSymbolFont::Wingdings || f == TSymbolFont::Wingdings2 ? f : TSymbolFont::None;
}

}  // namespace

char16_t NearestPictureChar(char16_t c) {
  switch (c) {
    case 0x2611: case 0x2612: case 0x2613: return 0x25A0;  // ballot boxes ticked or crossed
    case 0x2610: case 0x25FB: return 0x25A1;               // empty boxes
    case 0x2713: case 0x2714: return 0x221A;               // check marks
    case 0x2717: case 0x2718: return 0x00D7;               // ballot crosses
    default: return 0;
  }
}

bool IsPictureFont(std::string_view face) { return PictureFontOf(face) != TSymbolFont::None; }

bool IsSymbolTextFont(std::string_view face) { return SymbolFontOf(face, DEFAULT_CHARSET) != TSymbolFont::None; }

WideString PictureFontToWide(std::string_view face, std::string_view raw, bool unicode) {
  // Bytes of non-Unicode text are widened one by one without a code page. The cast to Byte matters
  // where char is signed: 0xA3 would otherwise be extended to 0xFFA3.
  WideString w = unicode ? RawToWideString(raw) : WideString();
  if (!unicode)
    for (char c : raw) w.push_back(char16_t(Byte(c)));
  return MapSymbolText(SymbolFontOf(face, DEFAULT_CHARSET), w);
}

AnsiString PictureFontToAnsi(std::string_view face, std::string_view raw, bool unicode,
                             Integer codePage) {
  auto toAnsi = [codePage](char16_t c) {
    return RawUnicodeToAnsi(codePage, WideToRawString(std::u16string_view(&c, 1)));
  };
  AnsiString out;
  for (char16_t c : PictureFontToWide(face, raw, unicode)) {
    AnsiString a = toAnsi(c);
    // A "#" for any other character means the code page lacks it. The nearest one is then tried
    // once, 0x25A0 for the ticked box 0x2611; if that fails too, its "#" stays.
    if (a == "#" && c != u'#')
      if (const char16_t near = NearestPictureChar(c)) a = toAnsi(near);
    out += a;
  }
  return out;
}

AnsiString PictureFontToHtml(std::string_view face, std::string_view raw, bool unicode) {
  AnsiString out;
  // A code that HTML may not hold is no better as a numeric reference, so it gives way to the
  // replacement character.
  for (char16_t c : PictureFontToWide(face, raw, unicode))
    out += IsHtmlTextChar(c) ? HtmlCharReference(Cardinal(c))
                             : AnsiString(kHtmlReplacementChar);
  return out;
}

// Leaves the text in 7-bit ASCII: 0xE9 becomes "\'e9" and a tab "\'09". Backslashes and braces
// pass unchanged, so callers must have dealt with them beforehand. With bullets, bytes 149 and 160
// become the RTF bullet and no-break space instead of hexadecimal escapes.
void RtfEscapeControlChars(AnsiString& s, bool bullets) {
  AnsiString out;
  out.reserve(s.size());
  for (char ch : s) {
    Byte b = Byte(ch);
    if (bullets && b == 149)
      out += "\\bullet ";
    else if (bullets && b == 160)
      out += "\\~";
    else if (b < 32 || b > 127) {
      out += "\\'";
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
    } else
      out += ch;
  }
  s = std::move(out);
}

namespace {
AnsiString BackslashBefore(std::string_view text, std::string_view chars) {
  AnsiString out;
  for (char c : text) {
    if (chars.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}
}  // namespace

// Under raw, backslashes and braces keep their RTF meaning, while control and high bytes are still
// escaped.
AnsiString RtfEscapeText(std::string_view text, bool raw, bool bullets) {
  AnsiString s = raw ? AnsiString(text) : BackslashBefore(text, "\\{}");
  RtfEscapeControlChars(s, bullets);
  return s;
}

AnsiString RtfEscapeFieldText(std::string_view text) {
  // A backslash ends up as four, escaped once for RTF and once for the field instruction.
  // RtfEscapeControlChars comes after both steps so that the backslash of its "\'" is not doubled.
  AnsiString s = BackslashBefore(BackslashBefore(text, "\\{}"), "\\");
  RtfEscapeControlChars(s, false);
  return s;
}

void SplitByCodePage(std::u16string_view text, Integer codePage,
                     const std::function<void(const AnsiString& bytes, char32_t code)>& put) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Both halves must be present and in order. A lone half is handled as a letter by itself and
    // passed on with its own value.
    const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] < 0xDC00 &&
                      text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    const std::u16string_view letter = text.substr(i, pair ? 2 : 1);
    const AnsiString bytes = WideToAnsi(letter, codePage);
    // Converting back shows whether the letter survived: a substitute such as "#" or a similar
    // letter does not return to the same UTF-16. Receivers tell the two cases apart by whether
    // bytes is empty.
    if (!bytes.empty() && AnsiToWide(bytes, codePage) == letter)
      put(bytes, 0);
    else
      put(AnsiString(), pair ? 0x10000u + ((char32_t(letter[0]) - 0xD800u) << 10) +
                                   (char32_t(letter[1]) - 0xDC00u)
                             : char32_t(letter[0]));
    if (pair) ++i;
  }
}

AnsiString RtfEscapeTextW(std::u16string_view text, Integer codePage,
                          const std::function<AnsiString(const AnsiString&)>& escape) {
  AnsiString out;
  // The escape callback gets one letter per call, so the bytes of a double-byte character reach it
  // together.
  SplitByCodePage(text, codePage, [&](const AnsiString& bytes, char32_t code) {
    out += bytes.empty() ? RtfUnicodeLetter(code) : escape(bytes);
  });
  return out;
}

AnsiString RtfEscapeFieldTextW(std::u16string_view text) {
  AnsiString out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      const char c = char(u);
      out += RtfEscapeFieldText(std::string_view(&c, 1));
    } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out += RtfUnicodeLetter(0x10000u + ((char32_t(u) - 0xD800u) << 10) + (char32_t(text[i + 1]) - 0xDC00u));
      ++i;
    } else {
      out += RtfUnicodeLetter(u);
    }
  }
  return out;
}

AnsiString RtfUnicodeLetter(char32_t code) {
  // Beyond the BMP: the two UTF-16 halves, each as a signed 16-bit number.
  auto put16 = [](unsigned u) { return "\\u" + std::to_string(Integer(SmallInt(u))) + "?"; };
  if (code >= 0x10000) return put16(0xD800u + ((code - 0x10000u) >> 10)) + put16(0xDC00u + ((code - 0x10000u) & 0x3FFu));
  return put16(unsigned(code));
}

// Syntax characters are replaced, not escaped, so no backslash or brace of the text itself
// remains: "a{b}" gives "a_b_".
AnsiString RtfEscapeName(std::string_view text) {
  AnsiString s(text);
  for (char& c : s)
    if (c == '\\' || c == '{' || c == '}') c = '_';
  RtfEscapeControlChars(s, false);
  return s;
}

// Works byte by byte: "a-b" gives "a_b", and a high byte becomes an underscore too. A bookmark and
// the links to it match when both names are made here.
AnsiString RtfBookmarkName(std::string_view text) {
  AnsiString s(text);
  for (char& c : s) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) c = '_';
  }
  RtfEscapeControlChars(s, false);
  return s;
}

void RtfWriteUnicode(TStream& stream, std::string_view raw, Integer codePage, bool noSpecials,
                     bool ansiFallback) {
  WideString w = RawToWideString(raw);
  AnsiString out;
  for (WideChar u : w) {
    if (u >= 1 && u <= 127) {
      char c = char(u);
      // Under noSpecials backslashes and braces go out unescaped, so they act as RTF in the
      // output.
      out += RtfEscapeText(std::string_view(&c, 1), noSpecials, !noSpecials);
      continue;
    }
    if (!noSpecials) {
      const char* special = nullptr;
      switch (u) {
        case 0x0095: special = "\\bullet "; break;
        case 0x00A0: special = "\\~"; break;
        case 0x00AD: special = "\\-"; break;
        case 0x2013: special = "\\endash "; break;
        case 0x2014: special = "\\emdash "; break;
        case 0x2018: special = "\\lquote "; break;
        case 0x2019: special = "\\rquote "; break;
        case 0x201C: special = "\\ldblquote "; break;
        case 0x201D: special = "\\rdblquote "; break;
        default: break;
      }
      if (special) {
        out += special;
        continue;
      }
    }
    // The blank ends the number and belongs to the control word, so it does not show as text.
    AnsiString code = "\\u" + std::to_string(Integer(SmallInt(u))) + " ";
    if (!ansiFallback) {
      out += code;
      continue;
    }
    // The en, em and quarter-em spaces go as their codes, a plain space for a reader without
    // them: their keywords (\enspace, \emspace, \qmspace) are dropped by some readers, and the
    // words around them run together there.
    if (u == 0x2002 || u == 0x2003 || u == 0x2005) {
      out += code + "\\'20";
      continue;
    }
    AnsiString fallback = RawUnicodeToAnsi(codePage, WideToRawString(WideString(1, u)));
    // The fallback's bytes are skipped one a "\\uc" count: each is written as one hexadecimal
    // escape, also a trail byte of a double-byte character that is a backslash or a brace in
    // ASCII (cp932's "表" is 95 5C), which a reader would otherwise take for a control symbol.
    AnsiString bytes;
    for (char b : fallback) {
      if (fallback.size() == 1 && Byte(b) >= 32 && Byte(b) < 128 && b != '\\' && b != '{' && b != '}') {
        bytes += b;
      } else {
        bytes += "\\'";
        bytes += kHexDigits[Byte(b) >> 4];
        bytes += kHexDigits[Byte(b) & 15];
      }
    }
    if (fallback.size() == 1)
      out += code + bytes;
    else
      out += "\\uc" + std::to_string(fallback.size()) + code + bytes + "\\uc1 ";
  }
  if (!out.empty()) stream.WriteBuffer(out.data(), Integer(out.size()));
}

void RtfWritePictureFontText(TStream& stream, std::string_view raw, bool unicode, Integer codePage,
                             bool ansiFallback) {
  // The bytes collected so far go out escaped (control bytes and those from $80 as "\'xx").
  AnsiString bytes;
  auto flush = [&] {
    // The bullets option stays off because 149 and 160 are the font's own pictures here, and a
    // keyword would put an ordinary text character in their place.
    const AnsiString out = RtfEscapeText(bytes, false, false);
    if (!out.empty()) stream.WriteBuffer(out.data(), Integer(out.size()));
    bytes.clear();
  };
  if (!unicode) {
    bytes = raw;
    flush();
    return;
  }
  for (WideChar u : RawToWideString(raw)) {
    // Symbol fonts are also addressed at 0xF000 plus the byte: 0xF0A3 becomes 0xA3 and is
    // collected like a plain byte.
    if (u >= 0xF020 && u <= 0xF0FF) u = WideChar(u - 0xF000);
    if (u >= 1 && u <= 0xFF) {
      bytes.push_back(char(u));
      continue;
    }
    // RtfWriteUnicode writes straight to the stream, so the bytes still waiting must go out first
    // or the characters would change places.
    flush();
    RtfWriteUnicode(stream, WideToRawString(WideString(1, u)), codePage, false, ansiFallback);
  }
  // Sends out what was collected since the last such character; with nothing left it writes
  // nothing.
  flush();
}

}  // namespace kx
