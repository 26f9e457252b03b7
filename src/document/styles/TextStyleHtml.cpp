#include "document/styles/TextStyleHtml.h"

#include "core/ColorRoutines.h"
#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/styles/StyleSheet.h"

namespace kx {

namespace {
const Byte kStyleBits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
const char* const kOpen[4] = {"<b>", "<i>", "<u>", "<s>"};
const char* const kClose[4] = {"</b>", "</i>", "</u>", "</s>"};

bool FontDiffers(const TFontEx& a, const TFontEx& b) {
  return HtmlFontSizeClass(a.Size) != HtmlFontSizeClass(b.Size) || a.Color != b.Color ||
         a.FontName != b.FontName;
}
}  // namespace

AnsiString HtmlFontOpenTags(const TFontEx& style, const TFontEx& base, bool relative,
                            Integer options) {
  AnsiString attrs;
  if (!relative || HtmlFontSizeClass(style.Size) != HtmlFontSizeClass(base.Size))
    attrs += " size=" + HtmlIntAttr(HtmlFontSizeClass(style.Size), options);
  if (!relative || style.Color != base.Color) attrs += " color=" + ColorToHtml(style.Color, true);
  if (!relative || style.FontName != base.FontName)
    attrs += " face=\"" +
             HtmlEscapeAttr(options & kxhoUtf8 ? AnsiToUtf8ByCodePage(0, style.FontName)
                                              : style.FontName) +
             "\"";
  AnsiString s;
  if (!attrs.empty()) s = "<font" + attrs + ">";
  if (relative) {
    for (int i = 3; i >= 0; --i)
      if ((base.DocuFormat & kStyleBits[i]) && !(style.DocuFormat & kStyleBits[i])) s += kClose[i];
    for (int i = 0; i < 4; ++i)
      if ((style.DocuFormat & kStyleBits[i]) && !(base.DocuFormat & kStyleBits[i])) s += kOpen[i];
  } else {
    for (int i = 0; i < 4; ++i)
      if (style.DocuFormat & kStyleBits[i]) s += kOpen[i];
  }
  if (style.VShift < 0) s += "<sub>";
  if (style.VShift > 0) s += "<sup>";
  return s;
}

AnsiString HtmlFontCloseTags(const TFontEx& style, const TFontEx& base, bool relative) {
  AnsiString s;
  if (style.VShift < 0) s += "</sub>";
  if (style.VShift > 0) s += "</sup>";
  if (relative) {
    for (int i = 3; i >= 0; --i)
      if ((style.DocuFormat & kStyleBits[i]) && !(base.DocuFormat & kStyleBits[i])) s += kClose[i];
    for (int i = 0; i < 4; ++i)
      if ((base.DocuFormat & kStyleBits[i]) && !(style.DocuFormat & kStyleBits[i])) s += kOpen[i];
  } else {
    for (int i = 3; i >= 0; --i)
      if (style.DocuFormat & kStyleBits[i]) s += kClose[i];
  }
  if (!relative || FontDiffers(style, base)) s += "</font>";
  return s;
}

}  // namespace kx
