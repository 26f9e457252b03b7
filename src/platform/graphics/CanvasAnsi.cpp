// The ANSI (code page 936) forms of the canvas's text members. Positions and advances count
// bytes: both bytes of a double-byte character share its extent, as GDI's A functions report.
// A symbol font's text is not code-page text: each byte is one character of the font (a bullet
// list's marker "\xB7" in Symbol is its bullet), as GDI passes it to a symbol-charset font.
#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

bool TakesBytes(const TFont& font) {
  return SymbolFontOf(font.GetName(), font.GetCharset()) != TSymbolFont::None ||
         font.GetCharset() == SYMBOL_CHARSET;
}

WideString FontAnsiToWide(const TFont& font, std::string_view s) {
  return AnsiToWideForFont(font.GetName(), font.GetCharset(), s);
}

// UTF-16 text of an ANSI text with, for each byte, the index of its UTF-16 unit and whether the
// byte starts its character.
struct AnsiMap {
  WideString Wide;
  std::vector<size_t> UnitOfByte;
  std::vector<size_t> FirstByteOfUnit;
};

AnsiMap MapAnsi(const TFont& font, const AnsiString& s) {
  AnsiMap m;
  m.UnitOfByte.resize(s.size());
  WideString all = FontAnsiToWide(font, s);
  const bool byteWise = TakesBytes(font);
  bool oneToOne = byteWise || Integer(all.size()) == AnsiCharCount(s);
  size_t i = 0;
  while (i < s.size()) {
    size_t len = byteWise ? 1 : size_t(AnsiCharLength(s, i));
    if (len == 0 || i + len > s.size()) len = 1;
    WideString w = oneToOne ? all.substr(m.FirstByteOfUnit.size(), 1) : FontAnsiToWide(font, s.substr(i, len));
    if (w.empty()) w = u"#";
    for (size_t k = 0; k < len; ++k) m.UnitOfByte[i + k] = m.Wide.size();
    for (size_t k = 0; k < w.size(); ++k) m.FirstByteOfUnit.push_back(i);
    m.Wide += w;
    i += len;
  }
  return m;
}

}  // namespace

std::u16string AnsiToWideForFont(const std::string& face, Byte charset, std::string_view ansi,
                                 Integer codePage) {
  const bool symbolFace = SymbolFontOf(face, charset) != TSymbolFont::None;
  if (!symbolFace && charset != SYMBOL_CHARSET) return AnsiToWide(ansi, codePage > 0 ? codePage : CP_ACP);
  std::u16string w;
  w.reserve(ansi.size());
  for (unsigned char c : ansi) w.push_back(char16_t(symbolFace && c >= 0x20 ? 0xF000 + c : c));
  return w;
}

void TCanvas::TextOut(Integer x, Integer y, const AnsiString& text) { TextOut(x, y, FontAnsiToWide(font_, text)); }

void TCanvas::TextRect(const TRect& r, Integer x, Integer y, const AnsiString& text) {
  TextRect(r, x, y, FontAnsiToWide(font_, text));
}

bool TCanvas::ExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const AnsiString& text,
                         const Integer* dx) {
  if (!dx) return ExtTextOut(x, y, options, rect, FontAnsiToWide(font_, text), nullptr);
  AnsiMap m = MapAnsi(font_, text);
  std::vector<Integer> wdx(m.Wide.size(), 0);
  for (size_t b = 0; b < text.size(); ++b) wdx[m.UnitOfByte[b]] += dx[b];
  return ExtTextOut(x, y, options, rect, m.Wide, wdx.data());
}

Integer TCanvas::DrawText(const AnsiString& text, TRect& rect, Cardinal format) {
  return DrawText(FontAnsiToWide(font_, text), rect, format);
}

TSize TCanvas::TextExtent(const AnsiString& text) { return TextExtent(FontAnsiToWide(font_, text)); }

void TCanvas::MeasureRun(const AnsiString& text, TTextRunWidths& run) {
  run.Ansi = true;
  run.Length = text.size();
  run.Usable = false;
  SetRunKey(run);
  const WideString wide = FontAnsiToWide(font_, text);
  const std::u16string shown = DisplayText(wide);
  const bool byteWise = TakesBytes(font_);
  // The character of each byte, counting the characters.
  run.UnitAt.resize(text.size() + 1);
  Integer unit = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t len = byteWise ? 1 : size_t(AnsiCharLength(text, i));
    run.UnitAt[i] = unit++;
    if (len == 2) run.UnitAt[i + 1] = -1;
    i += len;
  }
  run.UnitAt[text.size()] = unit;
  // The sums serve only where each character is one unit of the converted text: a piece then
  // converts to the units of its characters, whatever surrounds it.
  if (shown.size() != size_t(unit)) return;
  // A stray byte inside a pair reads as the pair and a "#": the characters are not those of the
  // bytes one by one, even where their counts agree.
  if (!byteWise)
    for (size_t i = 0; i + 2 < text.size(); ++i)
      if (GbkStrayByteInPair(text, i)) return;
  for (char16_t c : shown)
    if (c >= 0xD800 && c <= 0xDFFF) return;
  SumDeviceAdvances(shown, run);
  run.Usable = true;
}

TSize TCanvas::GetTextExtentExPoint(const AnsiString& text, Integer maxExtent, Integer* fit, Integer* dx) {
  AnsiMap m = MapAnsi(font_, text);
  std::vector<Integer> wdx(m.Wide.size() + 1, 0);
  Integer wfit = 0;
  TSize sz = GetTextExtentExPoint(m.Wide, maxExtent, &wfit, wdx.data());
  if (dx)
    for (size_t b = 0; b < text.size(); ++b) {
      // The extent after the character that holds byte b (its last unit).
      size_t u = m.UnitOfByte[b];
      size_t last = u;
      while (last + 1 < m.Wide.size() && m.FirstByteOfUnit[last + 1] == m.FirstByteOfUnit[u]) ++last;
      dx[b] = wdx[last];
    }
  if (fit) {
    // Bytes of the characters that fit.
    size_t bytes = 0;
    for (size_t b = 0; b < text.size(); ++b)
      if (m.UnitOfByte[b] < size_t(wfit)) {
        size_t u = m.UnitOfByte[b];
        size_t last = u;
        while (last + 1 < m.Wide.size() && m.FirstByteOfUnit[last + 1] == m.FirstByteOfUnit[u]) ++last;
        if (last < size_t(wfit)) bytes = b + 1;
      }
    *fit = Integer(bytes);
  }
  return sz;
}

Cardinal TCanvas::GetCharacterPlacement(const AnsiString& text, Integer maxExtent, TGcpResults& results,
                                        Cardinal flags) {
  AnsiMap m = MapAnsi(font_, text);
  TGcpResults w;
  Cardinal r = GetCharacterPlacement(m.Wide, maxExtent, w, flags);
  size_t n = text.size();
  results.Order.assign(n, 0);
  results.Dx.assign(n, 0);
  results.CaretPos.assign(n, 0);
  results.Class.assign(n, GCPCLASS_LATIN);
  size_t placed = w.Dx.size();
  for (size_t b = 0; b < n; ++b) {
    size_t u = m.UnitOfByte[b];
    if (u >= placed) continue;
    bool first = b == 0 || m.UnitOfByte[b - 1] != u;
    results.Order[b] = w.Order[u];
    results.Dx[b] = first ? w.Dx[u] : 0;
    results.CaretPos[b] = w.CaretPos[u];
    results.Class[b] = w.Class[u];
  }
  results.Glyphs = w.Glyphs;
  return r;
}

}  // namespace kx
