// Text styles on a canvas: the font, the colours of a drawing state, the LOGFONT, drawing a run
// with its effects, and the similarity score of two text styles.
#include <algorithm>
#include <vector>

#include "core/ColorRoutines.h"
#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/styles/StyleSheet.h"
#include "platform/classes/WholeText.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Surrogates.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The kinds of special characters that are marked when special characters are shown.
constexpr Integer kSpecialCharKinds = 0x0F;

bool HasBit(Cardinal set, Cardinal bit) { return (set & bit) != 0; }

}  // namespace

// ---- fonts ----

void TCustomFontEx::ApplyToCanvas(TCanvas& canvas, Byte biDiMode, bool useCollectionPpi) const {
  // When a resolution is asked for and known, the height is worked out from Size in whole pixels;
  // otherwise the font object does this from its size. Size 10 at 96 pixels per inch gives
  // -MulDiv(10, 96, 72) = -13, with 13.33 rounded to the nearest. The minus sign asks for
  // character height rather than cell height.
  TFont& f = *canvas.Font();
  if (f.GetStyle() != DocuFormat) f.SetStyle(DocuFormat);
  Integer ppi = CollectionPpi();
  if (useCollectionPpi && ppi > 0) {
    Integer h = -MulDiv(Size, ppi, 72);
    if (f.GetHeight() != h) f.SetHeight(h);
  } else if (f.GetSize() != Size) {
    f.SetSize(Size);
  }
  // A name in ASCII is its own UTF-8: it is compared as it stands. Another is converted once
  // while the same name comes again and again (a layout applies its styles over and over; each
  // thread keeps its own last name); a whole name beyond GBK is its own face.
  if (WholeTextCounts(FontName, FontNameW)) {
    const std::string face = WideToUtf8(FontNameW);
    if (!SameText(f.GetName(), face)) f.SetName(face);
  } else if (std::all_of(FontName.begin(), FontName.end(), [](char c) { return Byte(c) < 0x80; })) {
    if (!SameText(f.GetName(), FontName)) f.SetName(FontName);
  } else {
    thread_local AnsiString lastName;
    thread_local std::string lastFace;
    if (FontName != lastName) {
      lastFace = AnsiToUtf8(FontName);
      lastName = FontName;
    }
    if (!SameText(f.GetName(), lastFace)) f.SetName(lastFace);
  }
  if (f.GetCharset() != Charset) f.SetCharset(Charset);
  // The style's own direction wins; the caller's biDiMode counts only when the style has
  // kxbdNoEffect. Right-to-left text gets no extra spacing, and without a direction the canvas
  // keeps the alignment it had.
  Byte mode = BiDiMode != kxbdNoEffect ? Byte(BiDiMode) : biDiMode;
  if (mode == kxbdLToR) {
    canvas.SetTextCharacterExtra(CharSpacing);
    canvas.SetTextAlign(0);
  } else if (mode == kxbdRToL) {
    canvas.SetTextCharacterExtra(0);
    canvas.SetTextAlign(TA_RTLREADING);
  } else {
    canvas.SetTextCharacterExtra(CharSpacing);
  }
  f.SetHeight(FontHeight);
}

// Sets spacing and alignment without touching the font. Unlike ApplyToCanvas it also sets the
// spacing to 0 for left-to-right text, so CharSpacing is used only when the resulting mode is
// neither of the two directions.
void TCustomFontEx::ApplyBiDiMode(TCanvas& canvas, Byte biDiMode) const {
  Byte mode = BiDiMode != kxbdNoEffect ? Byte(BiDiMode) : biDiMode;
  if (mode == kxbdLToR || mode == kxbdRToL) {
    canvas.SetTextCharacterExtra(0);
    canvas.SetTextAlign(mode == kxbdRToL ? Cardinal(TA_RTLREADING) : Cardinal(0));
  } else {
    canvas.SetTextCharacterExtra(CharSpacing);
  }
}

// The resolution is the collection's when it is asked for and known, otherwise the canvas font's.
// Size 12 at 96 pixels per inch gives a height of -16.
void TCustomFontEx::FillLogFont(TLogFont& lf, const TCanvas& canvas, bool useCollectionPpi) const {
  lf = TLogFont{};
  Integer ppi = CollectionPpi();
  if (!useCollectionPpi || ppi <= 0) ppi = canvas.Font()->PixelsPerInch;
  lf.lfHeight = -MulDiv(Size, ppi, 72);
  lf.lfWeight = HasBit(DocuFormat, fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = HasBit(DocuFormat, fsItalic);
  lf.lfUnderline = HasBit(DocuFormat, fsUnderline);
  lf.lfStrikeOut = HasBit(DocuFormat, fsStrikeOut);
  lf.lfCharSet = Charset;
  lf.lfFaceName = FontName;
}

// ---- colours ----

void TCustomFontEx::ApplyColors(TCanvas& canvas, const TFormat* sheet, Byte colourMode, bool printing,
                                TDocOutDeviceStates state) const {
  // The first state that applies decides both colours: dosTarget, then dosOne, then printing, then
  // the style's own. colourMode therefore has no effect on the screen, nor on a run in one of
  // those two states.
  TColor text, back;
  if (HasBit(state, dosTarget)) {
    const bool focused = HasBit(state, dosSpare1);
    back = focused ? sheet->SelColor : sheet->InactiveSelColor;
    text = focused ? sheet->SelTextColor : sheet->InactiveSelTextColor;
    if (text == clNone) text = Color;
  } else if (HasBit(state, dosOne)) {
    text = sheet->ResolveHoverColor(HoverColor);
    if (text == clNone) text = Color;
    back = HoverBackColor;
  } else if (printing) {
    // Mode 0 passes the colours on as they are, 1 resolves them to RGB, 2 turns them to grey and 3
    // leaves only black and white. Another value prints black text without a background.
    switch (colourMode) {
      case 0:
        text = Color;
        back = BackColor;
        break;
      case 1:
        text = ColorToRGB(Color);
        back = ColorToRGB(BackColor);
        break;
      case 2:
        text = ColorToGray(ColorToRGB(Color));
        back = ColorToGray(ColorToRGB(BackColor));
        break;
      case 3:
        // Without a background, white text stays white and the rest turns black. With one, the
        // darker side becomes black: text of grey level 60 on a background of 200 prints black on
        // white. Equal levels fall to the last branch, white on black.
        if (BackColor == clNone) {
          back = clNone;
          text = ColorToRGB(Color) == clWhite ? clWhite : clBlack;
        } else if (ColorToGrayLevel(ColorToRGB(Color)) < ColorToGrayLevel(ColorToRGB(BackColor))) {
          back = clWhite;
          text = clBlack;
        } else {
          back = clBlack;
          text = clWhite;
        }
        break;
      default:
        text = clBlack;
        back = clNone;
        break;
    }
  } else {
    text = Color;
    back = BackColor;
  }
  canvas.Font()->SetColor(text);
  canvas.Brush()->SetColor(back);
  // DrawText reads this brush style to decide whether a background is filled, so the colours have
  // to be applied before it runs.
  canvas.Brush()->SetStyle(back == clNone ? bsClear : bsSolid);
}

// ---- drawing a run ----

bool TCustomFontEx::DrawSpread(const std::string& text, TCanvas& canvas, Integer gap, Integer left,
                               Integer top, Integer width, bool fit, Integer extra) const {
  // Measures the run once, turns the running extents into one advance per character, adds the
  // extra room and draws with these advances. The answer false means that nothing was drawn and
  // the caller must output the text itself.
  const bool wide = IsUnicode();
  WideString w = wide ? RawToWideString(text) : WideString();
  const Integer n = wide ? Integer(w.size()) : Integer(text.size());
  if (n <= 1) return false;
  std::vector<Integer> ext(size_t(n), 0);
  Integer fitCount = 0;
  if (wide)
    canvas.GetTextExtentExPoint(w, 2 * width, &fitCount, ext.data());
  else
    canvas.GetTextExtentExPoint(text, 2 * width, &fitCount, ext.data());
  // Characters beyond the fit limit keep the last measured extent.
  for (Integer i = std::max(fitCount, 1); i < n; ++i) ext[size_t(i)] = std::max(ext[size_t(i)], ext[size_t(i) - 1]);
  std::vector<Integer> adv(static_cast<size_t>(n));
  // Each extent runs from the start of the text, so the difference to the one before is the
  // character's own width: extents 7, 12 and 20 give advances 7, 5 and 8.
  for (Integer i = 0; i < n; ++i) adv[size_t(i)] = ext[size_t(i)] - (i > 0 ? ext[size_t(i) - 1] : 0);
  // The room is shared among the characters: the trail of a pair takes none, its character has
  // its share at the lead.
  std::vector<bool> trail(size_t(n), false);
  // Counts the characters that take a share. The first unit is never taken as a trail, so the
  // divisor below does not reach 0.
  Integer chars = n;
  if (wide)
    for (Integer i = 1; i < n; ++i)
      if (IsPairTrailAt(w, size_t(i))) {
        trail[size_t(i)] = true;
        --chars;
      }
  if (fit) {
    Integer measured = ext[size_t(n) - 1];
    Integer left_ = (width - gap) - measured;
    if (left_ == 0) return false;
    for (Integer j = 0, k = 0; j < n && left_ != 0; ++j) {
      if (trail[size_t(j)]) continue;
      // Each character takes an equal part of what is still left, and the last one takes the
      // remainder: 5 pixels over 3 characters give 5/3 = 1, 4/2 = 2 and 2/1 = 2. Negative room
      // squeezes the run in the same way.
      Integer add = left_ / (chars - k++);
      adv[size_t(j)] += add;
      left_ -= add;
    }
  } else {
    for (Integer j = 0; j < n; ++j)
      if (!trail[size_t(j)]) adv[size_t(j)] += extra;
  }
  if (wide)
    canvas.ExtTextOut(left + gap, top, 0, nullptr, w, adv.data());
  else
    canvas.ExtTextOut(left + gap, top, 0, nullptr, AnsiString(text), adv.data());
  return true;
}

// Puts marks over a run that is already drawn. The positions come from GetCharacterPlacement,
// which also gives the visual order of mixed-direction text; when its answer cannot be used,
// measured extents take its place and only plain spaces are marked.
void TCustomFontEx::DrawSpecialChars(const std::string& text, TCanvas& canvas, Integer gap, Integer left,
                                     Integer top, Integer width) const {
  const bool wide = IsUnicode();
  WideString w = wide ? RawToWideString(text) : AnsiToWide(text);
  const Integer n = wide ? Integer(w.size()) : Integer(text.size());
  if (n == 0) return;
  // The marks: a middle dot for a space, a degree sign for a non-breaking space.
  const WideString dot = u"\u00B7", degree = u"\u00B0";
  auto mark = [&canvas, top](Integer x, const WideString& m) {
    TBrushStyle saved = canvas.Brush()->GetStyle();
    canvas.Brush()->SetStyle(bsClear);
    canvas.TextOut(x, top, m);
    canvas.Brush()->SetStyle(saved);
  };
  auto isSpace = [&](Integer i) { return wide ? w[size_t(i)] == u' ' : text[size_t(i)] == ' '; };
  // The cast matters where char is signed: the byte 0xA0 would be negative there and never equal
  // 0xA0.
  auto isNbsp = [&](Integer i) { return wide ? w[size_t(i)] == 0xA0 : Byte(text[size_t(i)]) == 0xA0; };

  TGcpResults gcp;
  Cardinal ok = wide ? canvas.GetCharacterPlacement(w, 0, gcp, GCP_REORDER | GCP_GLYPHSHAPE | GCP_DIACRITIC)
                     : canvas.GetCharacterPlacement(text, 0, gcp, GCP_REORDER | GCP_GLYPHSHAPE | GCP_DIACRITIC);
  bool usable = ok != 0 && Integer(gcp.Order.size()) >= n && Integer(gcp.Dx.size()) >= n;
  // An order of all zeros is no real order for several characters, so it is taken as not filled
  // in. A single character rightly has order 0 and skips this test.
  if (usable && n > 1) {
    usable = false;
    for (Integer i = 0; i < n; ++i) usable = usable || gcp.Order[size_t(i)] != 0;
  }
  if (usable) {
    // Order gives the visual place of each logical character; this is its inverse. Order 2, 1, 0
    // makes logicalAt[0] = 2, so the last character is visited first. Places outside the run are
    // dropped, and slots left at -1 are skipped.
    std::vector<Integer> logicalAt(size_t(n), -1);
    for (Integer i = 0; i < n; ++i)
      if (gcp.Order[size_t(i)] >= 0 && gcp.Order[size_t(i)] < n) logicalAt[size_t(gcp.Order[size_t(i)])] = i;
    Integer x = left + gap;
    const Integer extra = canvas.GetTextCharacterExtra();
    Integer dotOffset = 0, degreeOffset = 0;
    bool dotDone = false, degreeDone = false;
    for (Integer v = 0; v < n; ++v) {
      Integer i = logicalAt[size_t(v)];
      if (i < 0 || (wide && IsPairTrailAt(w, size_t(i)))) continue;  // a pair steps once
      if (isSpace(i) && HasBit(kSpecialCharKinds, 1)) {
        if (!dotDone) {
          // Centres the dot in the cell of a space: widths of 6 and 2 give an offset of 2. It is
          // measured at the first space and kept for the rest of the run.
          dotOffset = RoundToInt((canvas.TextWidth(WideString(u" ")) - canvas.TextWidth(dot)) / 2.0);
          dotDone = true;
        }
        mark(x + dotOffset, dot);
      } else if (isNbsp(i) && HasBit(kSpecialCharKinds, 2)) {
        if (!degreeDone) {
          degreeOffset = RoundToInt((canvas.TextWidth(WideString(u"\u00A0")) - canvas.TextWidth(degree)) / 2.0);
          degreeDone = true;
        }
        mark(x + degreeOffset, degree);
      }
      x += extra + gcp.Dx[size_t(i)];
    }
    return;
  }
  std::vector<Integer> ext(size_t(n), 0);
  Integer fitCount = 0;
  if (wide)
    canvas.GetTextExtentExPoint(w, 2 * width, &fitCount, ext.data());
  else
    canvas.GetTextExtentExPoint(text, 2 * width, &fitCount, ext.data());
  const Integer x0 = left + gap;
  // A character starts where the extent of the one before it ends. Those past fitCount have no
  // measured extent and get no mark.
  for (Integer i = 0; i < n && i < std::max(fitCount, 0); ++i)
    if (isSpace(i) && HasBit(kSpecialCharKinds, 1)) mark(x0 + (i > 0 ? ext[size_t(i) - 1] : 0), dot);
}

// Draws in layers: background and text, special marks, the gap, the hint star and at last the
// effect lines. Font, brush and spacing must be set on the canvas beforehand. They are not all put
// back: the brush is left clear and the font blue, so the next run needs its colours applied
// again.
void TCustomFontEx::DrawText(const std::string& text, TCanvas& canvas, Integer styleNo, TFormat* sheet,
                             Integer gap, Integer left, Integer top, Integer width, Integer height,
                             TDocOutDeviceStates state, bool printing, bool justify, Byte colourMode,
                             Byte biDiMode, const AnsiString& hint, bool showSpecialChars) const {
  const Byte mode = BiDiMode != kxbdNoEffect ? Byte(BiDiMode) : biDiMode;
  bool drawn = false;
  if (printing && mode == kxbdNoEffect) {
    // The whole box is filled here and the brush then cleared, so that the text output adds no
    // background of its own.
    if (canvas.Brush()->GetStyle() != bsClear) {
      TPenStyle pen = canvas.Pen()->GetStyle();
      canvas.Pen()->SetStyle(psClear);
      canvas.FillRect(TRect{left, top, left + width, top + height});
      canvas.Pen()->SetStyle(pen);  // the effect lines below still need it
      canvas.Brush()->SetStyle(bsClear);
    }
    Integer e = canvas.GetTextCharacterExtra();
    if (justify) {
      // The canvas spacing must be 0 while DrawSpread measures and draws, or it would enter the
      // advances as well. It is restored at once because the plain output below needs it when
      // DrawSpread answers false.
      canvas.SetTextCharacterExtra(0);
      drawn = DrawSpread(text, canvas, gap, left, top, width, true, 0);
      canvas.SetTextCharacterExtra(e);
    } else if (e != 0) {
      canvas.SetTextCharacterExtra(0);
      drawn = DrawSpread(text, canvas, gap, left, top, width, false, e);
      canvas.SetTextCharacterExtra(e);
    }
  }
  if (!drawn) {
    if (IsUnicode()) {
      canvas.Font()->SetHeight(FontHeight);
      canvas.TextOut(left + gap, top, RawToWideString(text));
    } else {
      canvas.TextOut(left + gap, top, AnsiString(text));
    }
    if (HasBit(state, dosSpare2) && (kSpecialCharKinds & 3) != 0 && !printing)
      DrawSpecialChars(text, canvas, gap, left, top, width);
  }
  if (gap != 0 && !printing) {
    // The gap before an empty run is not shown as selected: the colours are set again without
    // dosTarget before it is filled.
    if (HasBit(state, dosTarget) && text.empty() && sheet)
      sheet->ApplyStyleColor(canvas, styleNo, TDocOutDeviceStates(state & ~dosTarget), printing, colourMode);
    if (canvas.Brush()->GetStyle() != bsClear) canvas.FillRect(TRect{left, top, left + gap, top + height});
  }
  canvas.Brush()->SetStyle(bsClear);
  // The offset of effects and hint star with special characters shown is taken as 0.
  const Integer x0 = 0;
  (void)showSpecialChars;
  // The underline under the gap keeps the text's colour, not the hint star's blue.
  const TColor textColor = canvas.Font()->GetColor();
  canvas.Font()->SetColor(clBlue);
  std::string trimmed = Trim(hint);
  // A hint of blanks only gets no star, and neither does the hint "HinB".
  if (!trimmed.empty() && trimmed != "HinB") canvas.TextOut(left - x0, top - 6, AnsiString("*"));
  canvas.Pen()->SetColor(clBlack);
  // The font's underline thickness and place; a font without outline metrics draws its effect
  // lines 1 pixel wide and leaves the gap without underline.
  TOutlineTextMetric otm;
  const bool outline = canvas.GetOutlineTextMetrics(otm);
  if (gap != 0 && outline && HasBit(canvas.Font()->GetStyle(), fsUnderline)) {
    // The underline goes on under the gap before the run.
    canvas.Pen()->SetColor(textColor);
    canvas.Pen()->SetWidth(otm.otmsUnderscoreSize);
    canvas.Pen()->SetStyle(psInsideFrame);
    // The underscore position is negative below the baseline, so subtracting it moves the line
    // down. Top 100, ascent 12, thickness 2 and position -1 give 100 + 12 + 1 + 1 = 114.
    const Integer y = top + canvas.GetTextMetrics().tmAscent + otm.otmsUnderscoreSize / 2 -
                      otm.otmsUnderscorePosition;
    canvas.MoveTo(left, y);
    canvas.LineTo(left + gap + 1, y);
    canvas.Pen()->SetStyle(psSolid);
  }
  const Integer a = left - x0, b = left + width - x0;
  canvas.Pen()->SetWidth(outline ? otm.otmsUnderscoreSize : 1);
  if (HasBit(StyleEx, fseTopline)) {
    canvas.MoveTo(a, top);
    canvas.LineTo(b, top);
  }
  // Two lines at half and at 0.6 of the height: a run 20 high has them at 10 and 12 below its top.
  if (HasBit(StyleEx, fseDoubleLine)) {
    canvas.MoveTo(a, top + height / 2);
    canvas.LineTo(b, top + height / 2);
    canvas.MoveTo(a, top + RoundToInt(height * 0.6));
    canvas.LineTo(b, top + RoundToInt(height * 0.6));
  }
  if (HasBit(StyleEx, fseCircle)) canvas.Ellipse(a, top, b, top + height);
  if (HasBit(StyleEx, fseTriangle)) {
    Integer apex = left + width / 2 - x0;
    canvas.MoveTo(apex, top);
    canvas.LineTo(a, top + height);
    canvas.LineTo(b, top + height);
    canvas.LineTo(apex, top);
  }
  if (HasBit(StyleEx, fseRECTANGLE)) canvas.Rectangle(a, top, b, top + height);
}

// ---- similarity ----

Integer TCustomFontEx::Similarity(const TCusData* other) const {
  // Adds up points for what the two styles share, so a higher sum means a closer look. A style of
  // another class scores 0.
  auto* o = dynamic_cast<const TCustomFontEx*>(other);
  if (!o) return 0;
  // v(a, b, w) with a the other style's value and b this one's.
  Integer s = ValueSimilarity(o->Size, Size, 10000) + ValueSimilarity(o->VShift, VShift, 1000) +
              ValueSimilarity(o->CharScale, CharScale, 300) +
              ValueSimilarity(o->CharSpacing, CharSpacing, 1000) +
              ColorSimilarity(o->Color, Color, 3333, 3000) +
              ColorSimilarity(o->BackColor, BackColor, 10000, 50000);
  if (BiDiMode == o->BiDiMode) s += 10000;
  if (SameFace(*o)) s += 10000;
  const Byte fs[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  for (Byte bit : fs)
    if (HasBit(DocuFormat, bit) == HasBit(o->DocuFormat, bit)) s += 50000;
  const Word ex[6] = {fseTopline, fseUpper, fseDoubleLine, fseCircle, fseTriangle, fseRECTANGLE};
  for (Word bit : ex)
    if (HasBit(StyleEx, bit) == HasBit(o->StyleEx, bit)) s += 50000;
  const Word effects = fseTopline | fseUpper | fseDoubleLine | fseCircle | fseTriangle | fseRECTANGLE;
  const bool plain = DocuFormat == 0 && (StyleEx & effects) == 0;
  const bool otherPlain = o->DocuFormat == 0 && (o->StyleEx & effects) == 0;
  if (plain == otherPlain) s += 50000;
  // Cursor and hover colours matter only on links, so they count only when both styles are links.
  if (Jump && o->Jump) {
    if (JumpCursor == o->JumpCursor) s += 5000;
    s += ColorSimilarity(o->HoverColor, HoverColor, 3333, 3000) / 2 +
         ColorSimilarity(o->HoverBackColor, HoverBackColor, 10000, 50000) / 2;
  }
  if (Protection != o->Protection) s -= 100000;
  if (HasBit(kxDocOptions, sdtFP) == HasBit(o->kxDocOptions, sdtFP)) s += 50000;
  if (HasBit(kxDocOptions, sdtRTF) == HasBit(o->kxDocOptions, sdtRTF)) s += 50000;
  // A default charset on just one side earns a quarter of the points, 12500 instead of 50000; two
  // different definite charsets earn none.
  if (Charset == o->Charset)
    s += 50000;
  else if (Charset == DEFAULT_CHARSET || o->Charset == DEFAULT_CHARSET)
    s += 12500;
  return s;
}

}  // namespace kx
