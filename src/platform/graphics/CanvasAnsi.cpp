// The ANSI (code page 936) forms of the canvas's text members. Positions and advances count
// bytes: both bytes of a double-byte character share its extent, as GDI's A functions report.
#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

// UTF-16 text of an ANSI text with, for each byte, the index of its UTF-16 unit and whether the
// byte starts its character.
struct AnsiMap {
  WideString Wide;
  std::vector<size_t> UnitOfByte;
  std::vector<size_t> FirstByteOfUnit;
};

AnsiMap MapAnsi(const AnsiString& s) {
  AnsiMap m;
  m.UnitOfByte.resize(s.size());
  WideString all = AnsiToWide(s);
  bool oneToOne = Integer(all.size()) == AnsiCharCount(s);
  size_t i = 0;
  while (i < s.size()) {
    size_t len = size_t(AnsiCharLength(s, i));
    if (len == 0 || i + len > s.size()) len = 1;
    WideString w = oneToOne ? all.substr(m.FirstByteOfUnit.size(), 1) : AnsiToWide(s.substr(i, len));
    if (w.empty()) w = u"#";
    for (size_t k = 0; k < len; ++k) m.UnitOfByte[i + k] = m.Wide.size();
    for (size_t k = 0; k < w.size(); ++k) m.FirstByteOfUnit.push_back(i);
    m.Wide += w;
    i += len;
  }
  return m;
}

}  // namespace

void TCanvas::TextOut(Integer x, Integer y, const AnsiString& text) { TextOut(x, y, AnsiToWide(text)); }

void TCanvas::TextRect(const TRect& r, Integer x, Integer y, const AnsiString& text) {
  TextRect(r, x, y, AnsiToWide(text));
}

bool TCanvas::ExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const AnsiString& text,
                         const Integer* dx) {
  if (!dx) return ExtTextOut(x, y, options, rect, AnsiToWide(text), nullptr);
  AnsiMap m = MapAnsi(text);
  std::vector<Integer> wdx(m.Wide.size(), 0);
  for (size_t b = 0; b < text.size(); ++b) wdx[m.UnitOfByte[b]] += dx[b];
  return ExtTextOut(x, y, options, rect, m.Wide, wdx.data());
}

Integer TCanvas::DrawText(const AnsiString& text, TRect& rect, Cardinal format) {
  return DrawText(AnsiToWide(text), rect, format);
}

TSize TCanvas::TextExtent(const AnsiString& text) { return TextExtent(AnsiToWide(text)); }

TSize TCanvas::GetTextExtentExPoint(const AnsiString& text, Integer maxExtent, Integer* fit, Integer* dx) {
  AnsiMap m = MapAnsi(text);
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
  AnsiMap m = MapAnsi(text);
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
