/*
 * Builds the HTML tags that open and close a run of text in a given font, and picks the code page
 * of the page. A text style or a font object is first reduced to a TFontLook, so both kinds share
 * the same opening and closing code. In relative mode only the differences from the base are
 * written, and the base's elements are taken as already open around the run. Nothing is remembered
 * between the calls, so a run must be closed with the same style, base and flags it was opened
 * with.
 */
#include "document/styles/TextStyleHtml.h"

#include "core/ColorRoutines.h"
#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {
// The three arrays share one index. Opening goes up through it and closing goes down, which keeps
// the elements properly nested.
const Byte kStyleBits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
const char* const kOpen[4] = {"<b>", "<i>", "<u>", "<s>"};
const char* const kClose[4] = {"</b>", "</i>", "</u>", "</s>"};

// What the font element and the style elements say of a text style or a font object.
struct TFontLook {
  Integer Size = 0;
  TColor Color = clWindowText;
  // Points into the style or font the look was made from, so a look must not outlive its source.
  const AnsiString* Name = nullptr;
  TFontStyles Styles = 0;
  Integer VShift = 0;
  WideString Whole;  // the name whole when GBK cannot hold it
};

TFontLook LookOf(const TFontEx& f) {
  return {f.Size, f.Color, &f.FontName, f.DocuFormat, f.VShift, f.WholeFontName()};
}
TFontLook LookOf(const TFont& f) { return {f.GetSize(), f.GetColor(), &f.GetName(), f.GetStyle(), 0, {}}; }

// Sizes are compared by their HTML class, as that is what gets written; two point sizes of one
// class are no difference.
bool SizeDiffers(const TFontLook& a, const TFontLook& b) {
  return HtmlFontSizeClass(a.Size) != HtmlFontSizeClass(b.Size);
}

// Has to stay true in exactly the cases where OpenTags writes an attribute in relative mode,
// because CloseTags relies on it to know whether a font element is open.
bool FontDiffers(const TFontLook& a, const TFontLook& b, bool compareFace) {
  return SizeDiffers(a, b) || a.Color != b.Color || !compareFace || *a.Name != *b.Name || a.Whole != b.Whole;
}

AnsiString OpenTags(const TFontLook& style, const TFontLook& base, bool relative,
                    bool compareFace, Integer options, Integer codePage) {
  AnsiString attrs;
  if (!relative || SizeDiffers(style, base))
    attrs += " size=" + HtmlIntAttr(HtmlFontSizeClass(style.Size), options);
  if (!relative || style.Color != base.Color) attrs += " color=" + ColorToHtml(style.Color, true);
  if (!relative || !compareFace || *style.Name != *base.Name || style.Whole != base.Whole)
    attrs += " face=\"" + HtmlFontFaceText(*style.Name, codePage, style.Whole) + "\"";
  AnsiString s;
  if (!attrs.empty()) s = "<font" + attrs + ">";
  // With a bold base and an italic style, this closes b and then opens i; CloseTags later closes i
  // and opens b again.
  if (relative) {
    for (int i = 3; i >= 0; --i)
      if ((base.Styles & kStyleBits[i]) && !(style.Styles & kStyleBits[i])) s += kClose[i];
    for (int i = 0; i < 4; ++i)
      if ((style.Styles & kStyleBits[i]) && !(base.Styles & kStyleBits[i])) s += kOpen[i];
  } else {
    for (int i = 0; i < 4; ++i)
      if (style.Styles & kStyleBits[i]) s += kOpen[i];
  }
  // The shift is written without a look at the base's, even in relative mode. It is the innermost
  // element, so CloseTags closes it first.
  if (style.VShift < 0) s += "<sub>";
  if (style.VShift > 0) s += "<sup>";
  return s;
}

AnsiString CloseTags(const TFontLook& style, const TFontLook& base, bool relative,
                     bool compareFace) {
  AnsiString s;
  if (style.VShift < 0) s += "</sub>";
  if (style.VShift > 0) s += "</sup>";
  if (relative) {
    for (int i = 3; i >= 0; --i)
      if ((style.Styles & kStyleBits[i]) && !(base.Styles & kStyleBits[i])) s += kClose[i];
    for (int i = 0; i < 4; ++i)
      if ((base.Styles & kStyleBits[i]) && !(style.Styles & kStyleBits[i])) s += kOpen[i];
  } else {
    for (int i = 3; i >= 0; --i)
      if (style.Styles & kStyleBits[i]) s += kClose[i];
  }
  if (!relative || FontDiffers(style, base, compareFace)) s += "</font>";
  return s;
}
}  // namespace

Integer HtmlPageCodePage(TFormat& sheet, bool utf8) {
  if (utf8) return CP_UTF8;
  if (sheet.kxTextFormats.GetCount() > 0) {
    const Integer charset = sheet.kxTextFormats.GetItem(0)->Charset;
    if (!CharsetToHtmlName(charset).empty()) return CharsetToCodePage(charset);
  }
  return sheet.DoOriginIndex;
}

AnsiString HtmlFontOpenTags(const TFontEx& style, const TFontEx& base, bool relative,
                            Integer options, Integer codePage) {
  return OpenTags(LookOf(style), LookOf(base), relative, true, options, codePage);
}

AnsiString HtmlFontCloseTags(const TFontEx& style, const TFontEx& base, bool relative) {
  return CloseTags(LookOf(style), LookOf(base), relative, true);
}

AnsiString HtmlFontOpenTags(const TFont& font, const TFontEx& reference, bool relative,
                            bool compareFace, Integer options, Integer codePage) {
  return OpenTags(LookOf(font), LookOf(reference), relative, compareFace, options, codePage);
}

AnsiString HtmlFontCloseTags(const TFont& font, const TFontEx& reference, bool relative,
                             bool compareFace) {
  return CloseTags(LookOf(font), LookOf(reference), relative, compareFace);
}

}  // namespace kx
