#include "formats/html/HtmlPageReading.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/LinkHint.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

// How the page's bytes are walked: which letters beyond the BMP can stand in them as they are.
// In every encoding but the unsafe ones, the bytes of markup (below 0x40) are never part of a
// letter of more than one byte, so the markup is found byte by byte. The unsafe ones (ISO-2022,
// UTF-7, HZ) switch between ASCII and other letters as they go and start in ASCII; a wide one
// (UTF-16 or UTF-32 without its mark) has no byte of ASCII.
enum class TPageCoding { Utf8, Utf16, Gb, Big5, Bytes, Unsafe, Wide };

std::string PageLowerTrim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r' || s[b] == '\f')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r' || s[e - 1] == '\f')) --e;
  std::string out(s.substr(b, e - b));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool PageLabelIn(const std::string& label, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&label](const char* n) { return label == n; });
}

bool PageLabelStarts(const std::string& label, const char* prefix) { return label.rfind(prefix, 0) == 0; }

// The coding of a charset label (the labels browsers know for each).
TPageCoding PageCodingOfLabel(std::string_view text) {
  const std::string label = PageLowerTrim(text);
  if (PageLabelIn(label, {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8"}))
    return TPageCoding::Utf8;
  if (PageLabelIn(label, {"gb2312", "gbk", "x-gbk", "gb18030", "chinese", "csgb2312", "csiso58gb231280", "gb_2312",
                          "gb_2312-80", "iso-ir-58", "cp936", "windows-936", "ms936"}))
    return TPageCoding::Gb;
  if (PageLabelIn(label, {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"})) return TPageCoding::Big5;
  if (PageLabelStarts(label, "utf-16") || PageLabelStarts(label, "utf-32") || PageLabelStarts(label, "ucs-") ||
      PageLabelIn(label, {"unicode", "unicodefffe", "unicodefeff", "csunicode", "iso-10646-ucs-2"}))
    return TPageCoding::Wide;
  if (PageLabelStarts(label, "iso-2022") || PageLabelStarts(label, "csiso2022") || PageLabelStarts(label, "utf-7") ||
      PageLabelIn(label, {"utf7", "hz-gb-2312", "replacement"}))
    return TPageCoding::Unsafe;
  return TPageCoding::Bytes;
}

// The label the converter reads the coding under.
const char* PageLabelOf(TPageCoding coding) {
  switch (coding) {
    case TPageCoding::Utf8: return "utf-8";
    case TPageCoding::Utf16: return "utf-16";
    case TPageCoding::Gb: return "gb18030";
    case TPageCoding::Big5: return "big5-hkscs";
    default: return "";
  }
}

// A letter beyond the BMP as the pair of references to its surrogates, which the converter reads
// whole; a letter of the BMP as its reference.
std::string PageReferenceOf(char32_t code) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto ref = [](unsigned unit) {
    std::string s = "&#x";
    for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(unit >> shift) & 0xF];
    return s + ";";
  };
  if (code < 0x10000) return ref(unsigned(code));
  const unsigned v = unsigned(code) - 0x10000;
  return ref(0xD800 + (v >> 10)) + ref(0xDC00 + (v & 0x3FF));
}

// The mathematical letters named by references (fraktur, script and double-struck), the letters
// the BMP already had standing in the block's holes.
char32_t PageMathLetter(std::string_view name) {
  struct TFamily {
    const char* Kind;
    char32_t Upper, Lower;  // the letters A and a
    const char* Holes;      // the letters standing in the BMP, and their codes
    char32_t HoleCodes[11];
  };
  static const TFamily kFamilies[] = {
      {"fr", 0x1D504, 0x1D51E, "CHIRZ", {0x212D, 0x210C, 0x2111, 0x211C, 0x2128}},
      {"scr", 0x1D49C, 0x1D4B6, "BEFHILMRego",
       {0x212C, 0x2130, 0x2131, 0x210B, 0x2110, 0x2112, 0x2133, 0x211B, 0x212F, 0x210A, 0x2134}},
      {"opf", 0x1D538, 0x1D552, "CHNPQRZ", {0x2102, 0x210D, 0x2115, 0x2119, 0x211A, 0x211D, 0x2124}},
  };
  if (name.size() < 3) return 0;
  const char letter = name[0];
  const bool upper = letter >= 'A' && letter <= 'Z', lower = letter >= 'a' && letter <= 'z';
  if (!upper && !lower) return 0;
  for (const TFamily& f : kFamilies) {
    if (name.substr(1) != f.Kind) continue;
    for (size_t k = 0; f.Holes[k]; ++k)
      if (f.Holes[k] == letter) return f.HoleCodes[k];
    return upper ? f.Upper + char32_t(letter - 'A') : f.Lower + char32_t(letter - 'a');
  }
  return 0;
}

// Big5 with Hong Kong's characters: the letter of each pair.
const std::u32string& PageBig5Codes() {
  static const std::u32string codes = DoubleBytePairCodes(CP_BIG5);
  return codes;
}

inline unsigned PageUnit(char c) { return static_cast<unsigned char>(c); }
inline unsigned PageUnit(char16_t c) { return c; }

bool PageSpace(unsigned c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool PageLetter(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A stretch of the page (in its units) replaced by ASCII text.
struct TPageEdit {
  size_t Begin, End;
  std::string Text;
  bool Label = false;  // a charset label, which goes whole
};

// One walk over the page's markup: the charset labels it declares and, when asked, the edits that
// put every letter beyond the BMP of its text and attribute values as references.
template <typename Unit>
class TPageWalk {
 public:
  TPageWalk(std::basic_string_view<Unit> page, TPageCoding coding, bool rewrite)
      : p_(page), n_(page.size()), coding_(coding), rewrite_(rewrite) {}

  std::vector<TPageEdit> Edits;
  // The marks before the relative targets of the page's links (kHtmlRelativeLinkMark), which go
  // in where the page names no base of its own.
  std::vector<TPageEdit> LinkMarks;
  std::vector<std::pair<size_t, size_t>> Labels;  // the declared labels' stretches, in order
  size_t XmlDeclarationEnd = 0;                   // after an XML declaration the page starts with
  // The encoding an XML declaration names, which the converter does not read.
  std::pair<size_t, size_t> XmlLabel{0, 0};
  bool HasBase = false;  // the page names the address its references are relative to

  void Run() {
    size_t i = 0;
    if (Ahead(0, "<?xml")) i = XmlDeclaration();
    while (i < n_) {
      const unsigned c = U(i);
      if (c == '<')
        i = Markup(i);
      else if (c == '&')
        i = Reference(i, n_);
      else
        i = Letter(i);
    }
  }

 private:
  unsigned U(size_t i) const { return i < n_ ? PageUnit(p_[i]) : 0; }
  bool PageOfBytes() const {
    return coding_ == TPageCoding::Gb || coding_ == TPageCoding::Big5 || coding_ == TPageCoding::Bytes;
  }

  // Whether the ASCII text stands at I, letters in either case.
  bool Ahead(size_t i, std::string_view text) const {
    if (n_ - std::min(i, n_) < text.size()) return false;
    for (size_t k = 0; k < text.size(); ++k) {
      unsigned c = U(i + k);
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      if (c != unsigned(static_cast<unsigned char>(text[k]))) return false;
    }
    return true;
  }
  size_t Find(size_t i, std::string_view text) const {
    for (; i < n_; ++i)
      if (Ahead(i, text)) return i;
    return n_;
  }
  std::string Ascii(size_t b, size_t e) const {
    std::string s;
    for (size_t k = b; k < e; ++k) s += U(k) < 0x80 ? char(U(k)) : '?';
    return s;
  }

  void Edit(size_t b, size_t e, std::string text) {
    if (rewrite_) Edits.push_back({b, e, std::move(text)});
  }

  size_t XmlDeclaration() {
    const size_t end = Find(5, "?>");
    if (end >= n_) return 0;  // no declaration: markup of the page
    const size_t at = Find(5, "encoding");
    if (at < end) {
      size_t k = at + 8;
      while (k < end && PageSpace(U(k))) ++k;
      if (U(k) == '=') {
        ++k;
        while (k < end && PageSpace(U(k))) ++k;
        if (U(k) == '"' || U(k) == '\'') {
          const unsigned q = U(k);
          size_t e = ++k;
          while (e < end && U(e) != q) ++e;
          if (e < end) XmlLabel = {k, e};
        }
      }
    }
    XmlDeclarationEnd = end + 2;
    return XmlDeclarationEnd;
  }

  struct TAttr {
    std::string Name;
    size_t Begin, End;
  };

  size_t Markup(size_t i) {
    if (Ahead(i, "<!--")) return std::min(n_, Find(i + 4, "-->") + 3);
    if (Ahead(i, "<![cdata[")) return std::min(n_, Find(i + 9, "]]>") + 3);
    if (U(i + 1) == '!' || U(i + 1) == '?') return std::min(n_, Find(i + 2, ">") + 1);
    const bool endTag = U(i + 1) == '/';
    const size_t s = i + (endTag ? 2 : 1);
    if (!PageLetter(U(s))) return i + 1;  // a "<" of the text
    size_t k = s;
    while (k < n_ && !PageSpace(U(k)) && U(k) != '/' && U(k) != '>') ++k;
    const std::string name = PageLowerTrim(Ascii(s, k));
    std::vector<TAttr> attrs;
    for (;;) {
      while (k < n_ && (PageSpace(U(k)) || U(k) == '/')) ++k;
      if (k >= n_) return n_;
      if (U(k) == '>') {
        ++k;
        break;
      }
      const size_t a = k++;
      while (k < n_ && !PageSpace(U(k)) && U(k) != '/' && U(k) != '>' && U(k) != '=') ++k;
      TAttr attr{PageLowerTrim(Ascii(a, k)), k, k};
      size_t j = k;
      while (j < n_ && PageSpace(U(j))) ++j;
      if (U(j) == '=' && j < n_) {
        ++j;
        while (j < n_ && PageSpace(U(j))) ++j;
        if (U(j) == '"' || U(j) == '\'') {
          const unsigned q = U(j);
          attr.Begin = attr.End = j + 1;
          while (attr.End < n_ && U(attr.End) != q) ++attr.End;
          k = std::min(n_, attr.End + 1);
        } else {
          attr.Begin = attr.End = j;
          while (attr.End < n_ && !PageSpace(U(attr.End)) && U(attr.End) != '>') ++attr.End;
          k = attr.End;
        }
        if (!endTag) Text(attr.Begin, attr.End);
      }
      attrs.push_back(std::move(attr));
    }
    if (endTag) return k;
    if (name == "meta") Meta(attrs);
    if ((name == "a" || name == "area") && rewrite_)
      for (const TAttr& a : attrs)
        if (a.Name == "href") {
          const auto [b, e] = Trimmed(a.Begin, a.End);
          std::u16string target;
          for (size_t u = b; u < e; ++u) target.push_back(char16_t(U(u) < 0x80 ? U(u) : 'x'));
          if (IsRelativeLinkTarget(target)) LinkMarks.push_back({b, b, std::string(kHtmlRelativeLinkMark)});
          break;
        }
    if (name == "base")
      HasBase = HasBase || std::any_of(attrs.begin(), attrs.end(), [](const TAttr& a) { return a.Name == "href"; });
    if (name == "plaintext") return n_;
    const bool raw = name == "script" || name == "style" || name == "xmp" || name == "iframe" ||
                     name == "noembed" || name == "noframes";
    if (raw || name == "title" || name == "textarea") {
      // Text up to the element's end tag: no markup in it; references count in a title or a text
      // area only.
      size_t e = k;
      for (; e < n_; ++e)
        if (U(e) == '<' && U(e + 1) == '/' && Ahead(e + 2, name)) {
          const unsigned after = U(e + 2 + name.size());
          if (PageSpace(after) || after == '>' || after == '/' || e + 2 + name.size() >= n_) break;
        }
      if (!raw) Text(k, e);
      return e;
    }
    return k;
  }

  // A meta element's charset: that of its charset attribute (the first of a name counts), else
  // that of the content of a Content-Type pragma.
  void Meta(std::vector<TAttr> attrs) {
    std::set<std::string> names;
    attrs.erase(std::remove_if(attrs.begin(), attrs.end(), [&names](const TAttr& a) { return !names.insert(a.Name).second; }),
                attrs.end());
    for (const TAttr& a : attrs)
      if (a.Name == "charset") {
        const auto label = Trimmed(a.Begin, a.End);
        if (label.second > label.first) Labels.push_back(label);
        return;
      }
    const bool pragma = std::any_of(attrs.begin(), attrs.end(), [this](const TAttr& a) {
      return a.Name == "http-equiv" && PageLowerTrim(Ascii(a.Begin, a.End)) == "content-type";
    });
    if (!pragma) return;
    for (const TAttr& a : attrs) {
      if (a.Name != "content") continue;
      for (size_t k = a.Begin; k + 7 <= a.End; ++k) {
        if (!Ahead(k, "charset")) continue;
        size_t j = k + 7;
        while (j < a.End && PageSpace(U(j))) ++j;
        if (j >= a.End || U(j) != '=') continue;
        ++j;
        while (j < a.End && PageSpace(U(j))) ++j;
        if (j < a.End && (U(j) == '"' || U(j) == '\'')) ++j;
        size_t e = j;
        while (e < a.End && !PageSpace(U(e)) && U(e) != ';' && U(e) != '"' && U(e) != '\'') ++e;
        if (e > j) Labels.push_back({j, e});
        return;
      }
    }
  }

  std::pair<size_t, size_t> Trimmed(size_t b, size_t e) const {
    while (b < e && PageSpace(U(b))) ++b;
    while (e > b && PageSpace(U(e - 1))) --e;
    return {b, e};
  }

  void Text(size_t b, size_t e) {
    if (!rewrite_) return;
    while (b < e) b = U(b) == '&' ? Reference(b, e) : std::min(e, Letter(b));
  }

  // A character reference at I (before Limit): one to a letter beyond the BMP, or a named one to a
  // mathematical letter, becomes the letter's references.
  size_t Reference(size_t i, size_t limit) {
    if (U(i + 1) == '#' && i + 1 < limit) {
      size_t j = i + 2;
      const bool hex = j < limit && (U(j) == 'x' || U(j) == 'X');
      if (hex) ++j;
      const size_t digits = j;
      uint32_t value = 0;
      for (; j < limit; ++j) {
        const unsigned c = U(j);
        unsigned d;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          d = c - 'A' + 10;
        else
          break;
        value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + d;
      }
      if (j == digits) return i + 1;
      const size_t end = j < limit && U(j) == ';' ? j + 1 : j;
      if (value >= 0x10000 && value <= 0x10FFFF)
        Edit(i, end, PageReferenceOf(value));
      // The converter takes a number below 256 in a page of another encoding than Unicode for a
      // byte of that encoding (é under GB18030 becomes half a character): the Latin-1 letters go
      // by their names, which it reads under every encoding.
      else if (value >= 0xA0 && value <= 0xFF && PageOfBytes())
        Edit(i, end, HtmlCharReference(value));
      return end;
    }
    size_t j = i + 1;
    while (j < limit && j - i <= 5 && PageLetter(U(j))) ++j;
    if (j < limit && U(j) == ';')
      if (const char32_t code = PageMathLetter(Ascii(i + 1, j))) {
        Edit(i, j + 1, PageReferenceOf(code));
        return j + 1;
      }
    return i + 1;
  }

  // The character at I of the text: a letter beyond the BMP as it stands becomes its references.
  size_t Letter(size_t i) {
    const unsigned b1 = U(i);
    switch (coding_) {
      case TPageCoding::Utf8: {
        if (b1 < 0xF0 || b1 > 0xF4 || i + 3 >= n_) return i + 1;
        const unsigned b2 = U(i + 1), b3 = U(i + 2), b4 = U(i + 3);
        const unsigned low = b1 == 0xF0 ? 0x90 : 0x80, high = b1 == 0xF4 ? 0x8F : 0xBF;
        if (b2 < low || b2 > high || (b3 & 0xC0) != 0x80 || (b4 & 0xC0) != 0x80) return i + 1;
        Edit(i, i + 4, PageReferenceOf(((b1 & 7) << 18) | ((b2 & 0x3F) << 12) | ((b3 & 0x3F) << 6) | (b4 & 0x3F)));
        return i + 4;
      }
      case TPageCoding::Gb: {
        // GBK's one-byte euro sign, which GB18030 as the converter reads it has not.
        if (b1 == 0x80) Edit(i, i + 1, PageReferenceOf(0x20AC));
        if (b1 < 0x81 || b1 > 0xFE) return i + 1;
        const unsigned b2 = U(i + 1), b3 = U(i + 2), b4 = U(i + 3);
        if (i + 3 < n_ && b2 >= 0x30 && b2 <= 0x39 && b3 >= 0x81 && b3 <= 0xFE && b4 >= 0x30 && b4 <= 0x39) {
          if (b1 >= 0x90 && b1 <= 0xE3) {
            const char32_t code = 0x10000 + (((b1 - 0x90) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
            if (code <= 0x10FFFF) Edit(i, i + 4, PageReferenceOf(code));
          }
          return i + 4;
        }
        if (i + 1 < n_ && b2 >= 0x40 && b2 <= 0xFE && b2 != 0x7F) return i + 2;
        // A lead byte without its trail byte (a page of UTF-8 labelled GBK) is no letter, and the
        // byte after it, markup ("<", "&", a quote) or text, is read for itself, as a browser
        // reads it: the converter would take that byte into the broken letter.
        Edit(i, i + 1, PageReferenceOf(0xFFFD));
        return i + 1;
      }
      case TPageCoding::Big5: {
        if (b1 < 0x81 || b1 > 0xFE || i + 1 >= n_) return i + 1;
        const unsigned b2 = U(i + 1);
        if (!((b2 >= 0x40 && b2 <= 0x7E) || (b2 >= 0xA1 && b2 <= 0xFE))) return i + 1;
        const char32_t code = PageBig5Codes()[(b1 - 0x81) * 191 + (b2 - 0x40)];
        if (code >= 0x10000) Edit(i, i + 2, PageReferenceOf(code));
        return i + 2;
      }
      case TPageCoding::Utf16: {
        if (b1 < 0xD800 || b1 > 0xDBFF || U(i + 1) < 0xDC00 || U(i + 1) > 0xDFFF || i + 1 >= n_) return i + 1;
        Edit(i, i + 2, PageReferenceOf(0x10000 + ((b1 - 0xD800) << 10) + (U(i + 1) - 0xDC00)));
        return i + 2;
      }
      default:
        return i + 1;
    }
  }

  std::basic_string_view<Unit> p_;
  size_t n_;
  TPageCoding coding_;
  bool rewrite_;
};

// The page's units with the edits made (overlapping ones after the first left out).
template <typename Unit>
std::basic_string<Unit> PageWithEdits(std::basic_string_view<Unit> page, std::vector<TPageEdit>& edits) {
  // In page order, what is put before a stretch ahead of what replaces it, and a whole label
  // ahead of a letter in it.
  std::stable_sort(edits.begin(), edits.end(), [](const TPageEdit& a, const TPageEdit& b) {
    if (a.Begin != b.Begin) return a.Begin < b.Begin;
    if ((a.End == a.Begin) != (b.End == b.Begin)) return a.End == a.Begin;
    if (a.End != b.End) return a.End > b.End;
    return a.Label && !b.Label;
  });
  std::basic_string<Unit> out;
  out.reserve(page.size() + page.size() / 8 + 64);
  size_t at = 0;
  for (const TPageEdit& e : edits) {
    if (e.Begin < at) continue;
    out.append(page.substr(at, e.Begin - at));
    for (char c : e.Text) out.push_back(Unit(static_cast<unsigned char>(c)));
    at = e.End;
  }
  out.append(page.substr(at));
  return out;
}

// The edits that make the page read as Coding: its references and letters, its labels, and the
// declaration of a page that has none.
// Declare: the label of the declaration to add, none when the page has one. Base: the address the
// page's relative references are to be read against when it names none.
template <typename Unit>
bool PageEdits(std::basic_string_view<Unit> page, TPageCoding coding, bool relabel, const std::string& declare,
               std::string_view base, std::basic_string<Unit>& out) {
  TPageWalk<Unit> walk(page, coding, coding != TPageCoding::Unsafe);
  walk.Run();
  const std::string label = PageLabelOf(coding);
  if (walk.XmlLabel.second > walk.XmlLabel.first) walk.Labels.push_back(walk.XmlLabel);
  if (relabel)
    for (const auto& [b, e] : walk.Labels) {
      std::string now;
      for (size_t k = b; k < e; ++k) now += char(PageUnit(page[k]) < 0x80 ? PageUnit(page[k]) : '?');
      if (PageLowerTrim(now) != label) walk.Edits.push_back({b, e, label, true});
    }
  if (!declare.empty())
    walk.Edits.push_back({walk.XmlDeclarationEnd, walk.XmlDeclarationEnd,
                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + declare + "\">"});
  if (!base.empty() && !walk.HasBase) {
    walk.Edits.push_back({walk.XmlDeclarationEnd, walk.XmlDeclarationEnd, "<base href=\"" + std::string(base) + "\">"});
    // The base is the pictures': a link stays as the page writes it, relative to the page.
    walk.Edits.insert(walk.Edits.end(), walk.LinkMarks.begin(), walk.LinkMarks.end());
  }
  if (walk.Edits.empty()) return false;
  out = PageWithEdits(page, walk.Edits);
  return true;
}

}  // namespace

std::string HtmlPageForConverter(std::string_view page, bool* changed, std::string_view baseUrl,
                                 TTextEncodingGuess* guessed) {
  if (changed) *changed = false;
  if (guessed) *guessed = TTextEncodingGuess();
  const auto starts = [&page](std::string_view mark) { return page.substr(0, mark.size()) == mark; };

  // A page in UTF-32 is left as it is; one in UTF-16 with its mark is walked in its units.
  if (starts(std::string_view("\xFF\xFE\0\0", 4))) return std::string(page);
  const bool littleEndian = starts("\xFF\xFE");
  if (littleEndian || starts("\xFE\xFF")) {
    std::u16string units;
    for (size_t k = 2; k + 1 < page.size(); k += 2)
      units.push_back(littleEndian ? char16_t(PageUnit(page[k]) | PageUnit(page[k + 1]) << 8)
                                   : char16_t(PageUnit(page[k]) << 8 | PageUnit(page[k + 1])));
    std::u16string out;
    if (!PageEdits<char16_t>(units, TPageCoding::Utf16, true, std::string(), baseUrl, out)) return std::string(page);
    std::string bytes(page.substr(0, 2));
    for (char16_t u : out) {
      const char lo = char(u & 0xFF), hi = char(u >> 8);
      bytes += littleEndian ? lo : hi;
      bytes += littleEndian ? hi : lo;
    }
    if (page.size() % 2) bytes += page.back();
    if (changed) *changed = true;
    return bytes;
  }

  const bool utf8Mark = starts("\xEF\xBB\xBF");
  const std::string_view body = utf8Mark ? page.substr(3) : page;
  TPageWalk<char> declared(body, TPageCoding::Bytes, false);
  declared.Run();
  TPageCoding coding = TPageCoding::Bytes;
  bool relabel = false;
  std::string declare;
  const auto [xmlBegin, xmlEnd] = declared.XmlLabel;
  if (utf8Mark) {
    coding = TPageCoding::Utf8;
    relabel = true;
  } else if (!declared.Labels.empty()) {
    const auto [b, e] = declared.Labels.front();
    coding = PageCodingOfLabel(body.substr(b, e - b));
    relabel = coding != TPageCoding::Bytes;
  } else if (xmlEnd > xmlBegin) {
    // Only an XML declaration names the encoding: the page declares it too.
    const std::string_view label = body.substr(xmlBegin, xmlEnd - xmlBegin);
    coding = PageCodingOfLabel(label);
    relabel = coding != TPageCoding::Bytes;
    declare = relabel ? PageLabelOf(coding) : PageLowerTrim(label);
    if (!std::all_of(declare.begin(), declare.end(), [](char c) {
          return PageLetter(PageUnit(c)) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
        }))
      declare.clear();
  } else if (std::any_of(body.begin(), body.end(), [](char c) { return PageUnit(c) >= 0x80; })) {
    // No declaration: the bytes tell, as they tell a text file's encoding (another language's
    // code page among them, declared by its label).
    const TTextEncodingGuess guess = GuessTextEncoding(body);
    if (guessed) *guessed = guess;
    switch (guess.Class) {
      case kxteUtf8: coding = TPageCoding::Utf8; break;
      case kxteBig5: coding = TPageCoding::Big5; break;
      case kxteAnsi:
      case kxteOddSize:
      case kxteGb18030: coding = TPageCoding::Gb; break;
      case kxteCodePage: coding = TPageCoding::Bytes; break;
      default: coding = TPageCoding::Wide; break;
    }
    declare = guess.Class == kxteCodePage ? ForeignCodePageLabel(guess.CodePage) : PageLabelOf(coding);
  }
  // A page whose encoding leaves its markup untold keeps its bytes: only the base goes before
  // them, where every such encoding starts in ASCII.
  if (coding == TPageCoding::Wide) return std::string(page);
  if (coding == TPageCoding::Unsafe) relabel = false, declare.clear();
  std::string out;
  if (!PageEdits<char>(body, coding, relabel, declare, baseUrl, out)) return std::string(page);
  if (changed) *changed = true;
  return utf8Mark ? std::string(page.substr(0, 3)) + out : out;
}

}  // namespace kx
