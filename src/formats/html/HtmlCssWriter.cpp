// The HTML writer with style sheet classes: text styles as classes "kxts%d", paragraph styles
// as "kxps%d", the rules written into the head (or inline style attributes under option $400).
#include <algorithm>
#include <memory>

#include "core/ColorRoutines.h"
#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/model/LinkHint.h"
#include "document/model/ListMarker.h"
#include "document/styles/StyleSheet.h"
#include "document/styles/TextStyleHtml.h"
#include "document/view/Background.h"
#include "formats/StreamPut.h"
#include "formats/html/HtmlWriter.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The lines of a text style in CSS words: underline, a line through (the strike-out, and the double
// line through the middle of the text) and the line above. A word CSS does not know would void the
// whole declaration, the underline with it: the triangle has no CSS form and is left out, and the
// rectangle is an outline (TextStyleCss).
AnsiString Decorations(const TCustomFontEx& f) {
  // Strike-out and double line share one word, so a style with both still gets a single
  // line-through. The word "none" is returned instead of an empty text, so that the result can
  // stand in a declaration that cancels inherited lines.
  AnsiString s;
  if (f.DocuFormat & fsUnderline) AppendWithSpace(s, "underline");
  if ((f.DocuFormat & fsStrikeOut) || (f.StyleEx & fseDoubleLine))
    AppendWithSpace(s, "line-through");
  if (f.StyleEx & fseTopline) AppendWithSpace(s, "overline");
  return s.empty() ? AnsiString("none") : s;
}

// The double line through the text is drawn double where it is the style's only line (the style
// of the lines is one for all of them).
bool DoubleLineAlone(const TCustomFontEx& f) {
  // CSS has one decoration style for all lines of an element: an underlined style with a double
  // line through it would get a double underline as well, so it counts as not alone.
  return (f.StyleEx & fseDoubleLine) && !(f.DocuFormat & (fsUnderline | fsStrikeOut)) &&
         !(f.StyleEx & fseTopline);
}

AnsiString FamilyOf(const TCustomFontEx& f, Integer codePage) {
  if (SameText(f.FontName, "Symbol")) return "'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial'";
  // The name is a CSS string that no name can end early (it stands in the style sheet and in
  // style attributes), of characters of the page only.
  return CssFontNameString(f.FontName, codePage, f.WholeFontName());
}

// The declarations of a text style, as differences from Base when given, for a page in CodePage.
AnsiString TextStyleCss(const TCustomFontEx& f, const TCustomFontEx* base, Integer codePage,
                        bool lineBreaks) {
  // Each declaration starts with a space and ends with a semicolon. Without a base, the size, the
  // font, the colour and others are always written, so the result is never empty; textAttr relies
  // on this when it cuts off the first character.
  std::vector<AnsiString> d;
  if (!base || f.Size != base->Size) d.push_back(" font-size: " + I(f.Size) + "pt;");
  if (!base || !f.SameFace(*base))
    d.push_back(" font-family: " + FamilyOf(f, codePage) + ";");
  bool it = f.DocuFormat & fsItalic, bo = f.DocuFormat & fsBold;
  if (!base || it != bool(base->DocuFormat & fsItalic))
    d.push_back(AnsiString(" font-style: ") + (it ? "italic" : "normal") + ";");
  if (!base || bo != bool(base->DocuFormat & fsBold))
    d.push_back(AnsiString(" font-weight: ") + (bo ? "bold" : "normal") + ";");
  if (!base || f.Color != base->Color) d.push_back(" color: " + ColorToHtml(f.Color, false) + ";");
  // A spacing of 0 is the CSS default and is left out when there is no base, but it is written
  // when the base has another spacing, as it has to cancel that one.
  if (base ? f.CharSpacing != base->CharSpacing : f.CharSpacing != 0)
    d.push_back(" letter-spacing: " + I(f.CharSpacing) + "px;");
  // "none" is written only to undo an upper case that comes from the base; a style that merely
  // lacks the flag stays silent.
  bool up = f.StyleEx & fseUpper, baseUp = base && (base->StyleEx & fseUpper);
  if (up && !baseUp) d.push_back(" text-transform: uppercase;");
  if (!up && baseUp) d.push_back(" text-transform: none;");
  // The inline form (lineBreaks false, no base) states the background even when it is clNone; the
  // style sheet form leaves that out.
  if (base ? f.BackColor != base->BackColor : (f.BackColor != clNone || !lineBreaks))
    d.push_back(" background-color: " + ColorToCss(f.BackColor) + ";");
  // Only the sign of VShift counts: shifts of 2 and 10 are both "super", so two such styles do not
  // differ here.
  auto va = [](const TCustomFontEx& s) {
    return s.VShift > 0 ? AnsiString("super") : s.VShift < 0 ? AnsiString("sub") : AnsiString();
  };
  if (base ? va(f) != va(*base) : !va(f).empty()) d.push_back(" vertical-align: " + va(f) + ";");
  AnsiString dec = Decorations(f);
  // Browsers underline links by themselves, so a link style without lines says "none" even where
  // its base says the same.
  if (!base || dec != Decorations(*base) || (dec == "none" && f.Jump))
    d.push_back(" text-decoration: " + dec + ";");
  // This has to follow text-decoration, a shorthand that resets the decoration style. Where the
  // base is struck out and this style has only the double line, both decorations read line-through
  // and only the style "double" is written.
  const bool dbl = DoubleLineAlone(f), baseDbl = base && DoubleLineAlone(*base);
  if (dbl != baseDbl)
    d.push_back(AnsiString(" text-decoration-style: ") + (dbl ? "double" : "solid") + ";");
  const bool box = f.StyleEx & fseRECTANGLE, baseBox = base && (base->StyleEx & fseRECTANGLE);
  if (box != baseBox) d.push_back(box ? " outline: 1px solid;" : " outline: none;");
  AnsiString s;
  for (const AnsiString& x : d) s += lineBreaks ? x + "\r\n" : x;
  return s;
}

// The distance from the paragraph's edge to its text: the border's offsets if a border is drawn,
// then merged with the background's if that has a colour, and zero on all sides if neither is
// there. ParaStyleCss writes it as padding and takes it off the margins.
TRect InsetOf(const TCustomKxParaInfo& p) {
  TBorder* b = p.GetBorder();
  TRect r{0, 0, 0, 0};
  if (b->DocuFormat != tbZero && b->Color != clNone) r = b->BorderOffsets()->ToRect();
  if (p.dbBackground()->Color != clNone) p.dbBackground()->BorderOffsets()->AtLeast(r);
  return r;
}

// A border with a kind but the colour clNone counts as none, the same test that InsetOf makes, so
// padding and border lines agree.
bool HasBorder(const TCustomKxParaInfo& p) {
  return p.GetBorder()->DocuFormat != tbZero && p.GetBorder()->Color != clNone;
}

// With a base, mostly the differences are written, including the values that cancel something the
// base sets; without one, the values that CSS does not already assume, and some that it does. As
// in TextStyleCss, each declaration begins with a space.
AnsiString ParaStyleCss(const TCustomKxParaInfo& p, const TCustomKxParaInfo* base, bool noIndent,
                        bool skipLeftAlign, bool lineBreaks) {
  static const char* const align[] = {"left", "right", "center", "justify"};
  std::vector<AnsiString> d;
  // The table has four entries, so an Alignment above 3 is written as justify instead of reading
  // past its end.
  Integer a = std::min<Integer>(p.Alignment, 3);
  if (base ? p.Alignment != base->Alignment : !(skipLeftAlign && a == 0))
    d.push_back(AnsiString(" text-align: ") + align[a] + ";");
  if (!noIndent && (!base || p.FirstIndent != base->FirstIndent))
    d.push_back(" text-indent: " + I(p.FirstIndent) + "px;");
  // The spacing the lines are shown with: a spacing below half a line shows single, never as
  // lines on top of each other.
  bool ind = p.LineSpacingType == vsmIndirec;
  bool baseInd = base && base->LineSpacingType == vsmIndirec;
  const Integer percent = p.ShownLinePercent();
  // Without a base, 100 percent is left out. With one, the percentage is written if the base uses
  // another spacing type or another percentage, so 100 is written over a base of 150.
  if (ind && (base ? (baseInd && percent != base->ShownLinePercent()) || !baseInd : percent != 100)) {
    // The number is put together from integers, and the fraction needs two digits: 105 gives "1"
    // and "05", so 1.05, where an unpadded "5" would read as 1.5.
    AnsiString frac = I(percent % 100);
    if (frac.size() < 2) frac = "0" + frac;
    d.push_back(" line-height: " + I(percent / 100) + "." + frac + ";");
  } else if (!ind && baseInd && base->ShownLinePercent() != 100) {
    // Only a base that wrote a height other than single needs cancelling.
    d.push_back(" line-height: normal;");
  }
  // A set option is written even when the base has it too; the off value appears only when the
  // base sets the option and this style does not.
  auto flag = [&](Byte bit, const char* on, const char* off) {
    bool has = p.kxDocOptions & bit, baseHas = base && (base->kxDocOptions & bit);
    if (has) d.push_back(on);
    else if (baseHas) d.push_back(off);
  };
  flag(saOneL, " white-space: nowrap;", " white-space: normal;");
  flag(saAllSegment, " page-break-inside: avoid;", " page-break-inside: auto;");
  flag(saSegments, " page-break-after: avoid;", " page-break-after: auto;");
  TBorder* b = p.GetBorder();
  // A border is written whole, not as differences: its colour, style and width are repeated even
  // if the base has the same ones.
  if (HasBorder(p)) {
    AnsiString style = b->DocuFormat == tbA1 ? "solid" : b->DocuFormat == tbD4 ? "" : "double";
    Integer w = 0;
    // The kinds with several lines become one CSS border as wide as their lines and gaps as
    // counted here. With Width 3 and InternalWidth 2, tbB2 gives 5, tbC3 gives 7, and tbIA0 gives
    // 9 / 2 = 4 in whole numbers, plus 2, so 6.
    switch (b->DocuFormat) {
      case tbA1: w = b->Width; break;
      case tbB2: w = b->Width + b->InternalWidth; break;
      case tbC3: w = b->Width + 2 * b->InternalWidth; break;
      case tbIA0: case tbOA0: w = (3 * b->Width) / 2 + b->InternalWidth; break;
      default: break;
    }
    d.push_back(" border-color: " + ColorToHtml(b->Color, false) + ";");
    d.push_back(" border-style: " + style + ";");
    d.push_back(" border-width: " + I(w) + "px;");
    // The declarations above set all four sides, so the hidden sides have to be switched off after
    // them; written earlier they would be overridden.
    TBoderVisible* v = b->VisibleBorders();
    if (!v->Top) d.push_back(" border-top: none;");
    if (!v->Right) d.push_back(" border-right: none;");
    if (!v->Bottom) d.push_back(" border-bottom: none;");
    if (!v->Left) d.push_back(" border-left: none;");
  } else if (base && HasBorder(*base)) {
    d.push_back(" border: none;");
  }
  TColor bg = p.dbBackground()->Color;
  if (base ? bg != base->dbBackground()->Color : bg != clNone)
    d.push_back(" background: " + ColorToCss(bg) + ";");
  // The insets of both styles are worked out first, since padding and margins are each compared
  // with the base after the inset is taken into account.
  TRect in = InsetOf(p);
  TRect baseIn = base ? InsetOf(*base) : TRect{0, 0, 0, 0};
  auto same = [](const TRect& x, const TRect& y) {
    return x.Left == y.Left && x.Top == y.Top && x.Right == y.Right && x.Bottom == y.Bottom;
  };
  // CSS takes the sides as top, right, bottom, left, which is not the order of the rectangle's
  // fields in the initialisers below.
  if (!base || !same(in, baseIn))
    d.push_back(" padding: " + I(in.Top) + "px " + I(in.Right) + "px " + I(in.Bottom) + "px " +
                I(in.Left) + "px;");
  // Margin and padding add up to the indent: a LeftIndent of 20 with an inset of 5 gives a margin
  // of 15 and a padding of 5. An inset larger than the indent gives a negative margin, which CSS
  // allows, unlike a negative padding.
  TRect m{p.LeftIndent - in.Left, p.kxGapBefore - in.Top, p.RightIndent - in.Right,
          p.SpaceAfter - in.Bottom};
  TRect bm = base ? TRect{base->LeftIndent - baseIn.Left, base->kxGapBefore - baseIn.Top,
                          base->RightIndent - baseIn.Right, base->SpaceAfter - baseIn.Bottom}
                  : TRect{0, 0, 0, 0};
  if (!base || !same(m, bm)) {
    // With noIndent the left margin is left out, as text-indent is above, while the other three
    // sides are written one by one.
    if (noIndent) {
      d.push_back(" margin-top: " + I(m.Top) + "px;");
      d.push_back(" margin-right: " + I(m.Right) + "px;");
      d.push_back(" margin-bottom: " + I(m.Bottom) + "px;");
    } else {
      d.push_back(" margin: " + I(m.Top) + "px " + I(m.Right) + "px " + I(m.Bottom) + "px " +
                  I(m.Left) + "px;");
    }
  }
  AnsiString s;
  for (const AnsiString& x : d) s += lineBreaks ? x + "\r\n" : x;
  return s;
}

// Tells whether text style 0 can be the page's own style, written for body instead of a class. A
// link style or one with a background cannot, as either would spread over the whole page. The
// plain0 test in WriteHTMLCssToStream must match this one, or text of style 0 would go without a
// span while its rule waits under a class.
bool PlainBodyStyle(const TFontEx& f, Integer sheetOptions) {
  return !f.Jump && f.BackColor == clNone && !(sheetOptions & 4);
}

}  // namespace

// The rule set of a style sheet (options: 1 differences from BaseStyleNo, 2 skip left alignment,
// 4 classes for style 0 too, 8 style names in UTF-8).
void SaveStyleSheetCss(TFormat& sheet, TStream& s, Integer options) {
  TFontExs& ts = sheet.kxTextFormats;
  TParagras& ps = sheet.kxSegFormats;
  const Integer codePage = HtmlPageCodePage(sheet, (options & 8) != 0);
  Put(s, "/* ========== Text Styles ========== */\r\n");
  // Rules take the colour of text style 0, so the sheet needs at least one text style.
  Put(s, "hr { color: " + ColorToHtml(ts.GetItem(0)->Color, false) + "}\r\n");
  // Only styles marked Standard are named. In a UTF-8 page the whole name is preferred, and the
  // 8-bit name is converted from the sheet's code page when there is no whole one.
  auto comment = [&](const TCusData& d) {
    if (!d.Standard) return AnsiString();
    AnsiString name = !(options & 8)           ? d.StyleName
                      : d.WholeStyleName().empty() ? AnsiToUtf8ByCodePage(sheet.DoOriginIndex, d.StyleName)
                                                   : WideToUtf8(d.WholeStyleName());
    ReplaceAllText(name, "*/", "* /");
    // A comment inside the <style> element: "<" could start its end tag.
    ReplaceAllText(name, "<", "&lt;");
    return " /* " + name + " */";
  };
  for (Integer i = 0; i < ts.GetCount(); ++i) {
    TFontEx* f = ts.GetItem(i);
    AnsiString sel;
    // The table element is named beside body because browsers in quirks mode do not pass the
    // body's font size, weight, style and colour on to tables.
    if (i == 0 && PlainBodyStyle(*f, options))
      sel = "body, table" + comment(*f);
    else if (f->Jump)
      sel = "a.kxts" + I(i) + ", span.kxts" + I(i) + comment(*f);
    else
      sel = "span.kxts" + I(i) + comment(*f);
    // With option 1 a rule holds the differences from its BaseStyleNo and is complete only on top
    // of that style. Without it, later styles are differences from style 0, which reaches every
    // span by inheritance from body; if style 0 is not written for body, nothing is inherited and
    // each rule is written in full.
    const TFontEx* base = nullptr;
    if ((options & 1) && f->BaseStyleNo >= 0 && f->BaseStyleNo < ts.GetCount())
      base = ts.GetItem(f->BaseStyleNo);
    else if (!(options & 1) && i > 0 && PlainBodyStyle(*ts.GetItem(0), options))
      base = ts.GetItem(0);
    Put(s, sel + "\r\n{\r\n" + TextStyleCss(*f, base, codePage, true) + "}\r\n");
    TColor hover = sheet.ResolveHoverColor(f->HoverColor);
    if (f->Jump && (hover != clNone || f->HoverBackColor != clNone)) {
      AnsiString h = "a.kxts" + I(i) + ":hover {";
      // Where the base is no link there is no hover rule to build on, so a set hover colour is
      // written even if it equals the base's.
      bool noJumpBase = !base || !base->Jump;
      if ((noJumpBase && hover != clNone) ||
          (base && sheet.ResolveHoverColor(base->HoverColor) != hover))
        h += " color: " + ColorToHtml(hover, false) + ";";
      if ((noJumpBase && f->HoverBackColor != clNone) ||
          (base && base->HoverBackColor != f->HoverBackColor))
        h += " background-color: " + ColorToCss(f->HoverBackColor) + ";";
      Put(s, h + " }\r\n");
    }
  }
  Put(s, "/* ========== Para Styles ========== */\r\n");
  for (Integer i = 0; i < ps.GetCount(); ++i) {
    TParagra* p = ps.GetItem(i);
    // Paragraph classes name no element, because the body puts them on p, div and li elements
    // alike. Style 0 is the rule of the elements themselves unless option 4 asks for a class.
    AnsiString sel = i > 0 || (options & 4) ? ".kxps" + I(i) + comment(*p) : "p,ul,ol" + comment(*p);
    // Differences from style 0 suffice for a p element of class kxps3, say: the element rule and
    // the class rule both match, and the class wins where both speak. With option 4 there is no
    // element rule, so each class is complete.
    const TParagra* base = nullptr;
    if ((options & 1) && p->BaseStyleNo >= 0 && p->BaseStyleNo < ps.GetCount())
      base = ps.GetItem(p->BaseStyleNo);
    else if (!(options & 1) && i > 0 && !(options & 4))
      base = ps.GetItem(0);
    Put(s, sel + "\r\n{\r\n" + ParaStyleCss(*p, base, false, (options & 2) != 0, true) + "}\r\n");
  }
}

// Writes the page in three parts: the head with its styles, the items, and the closing tags. It
// answers false without a style sheet, before anything is written, and also on a standard
// exception, in which case what is already on the stream stays there. currentColor is reset to
// backColor at the start, while imageCounter carries on from the caller's value, so calls that
// share one image folder can go on counting.
bool TkxCustomValue::WriteHTMLCssToStream(
    TStream& stream, const std::string& path, const AnsiString& title,
    const std::string& imagesPrefix, const AnsiString& extraCss,
    const std::string& externalCssName, const AnsiString& anchorPrefix, Integer options,
    Integer backColor, Integer& currentColor, Integer& imageCounter, Integer leftMargin,
    Integer topMargin, Integer rightMargin, Integer bottomMargin, TBackground* background,
    THtmlImageNames* imageNames) {
  TFormat* sheet = GetStyle();
  if (!sheet) return false;
  try {
    std::unique_ptr<THtmlImageNames> ownNames;
    // A list made here lives for this call only; to share image names between calls, the caller
    // has to pass its own.
    if (!imageNames) {
      ownNames = std::make_unique<THtmlImageNames>();
      imageNames = ownNames.get();
    }
    currentColor = backColor;
    const bool utf8 = (options & kxhoUtf8) != 0;
    const bool xhtml = (options & kxhoXhtml) != 0;
    const bool inlineStyles = (options & kxhoInlineStyles) != 0;
    const AnsiString close = GetEmptyTagClose(options);
    // No flag means all three parts, one flag means that part alone. Two flags together equal none
    // of the values compared here, so no part is written.
    const Integer parts = options & (kxhoHeadOnly | kxhoBodyOnly | kxhoEndOnly);
    const bool head = parts == 0 || parts == kxhoHeadOnly;
    const bool body = parts == 0 || parts == kxhoBodyOnly;
    const bool end = parts == 0 || parts == kxhoEndOnly;
    TFontExs& ts = sheet->kxTextFormats;
    const AnsiString charset = HtmlCharsetName(*this, utf8);
    const Integer pageCodePage = HtmlPageCodePage(*sheet, utf8);
    // XHTML requires quotes round attribute values; HTML accepts simple ones such as kxts3 without
    // them.
    auto q = [&](const AnsiString& v) { return xhtml ? "\"" + v + "\"" : v; };

    if (head) {
      if (xhtml) {
        Put(stream, HtmlXmlDeclaration(charset));
        Put(stream,
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
            "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n");
      } else {
        Put(stream, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n");
      }
      Put(stream, "<head>" + HtmlTitleAndCharset(title, pageCodePage, charset, close));
      Put(stream, "<meta http-equiv=\"Content-DocuFormat-Type\" content=\"text/css\"" + close +
                      ">\r\n");
      // The HTML form wraps the rules in a comment for browsers that do not know the style
      // element. In XHTML that would be a real comment and the rules would be lost, so it is left
      // out there and at the closing tag.
      Put(stream, xhtml ? "<style type=\"text/css\">\r\n" : "<style type=\"text/css\">\r\n<!--\r\n");
      Put(stream, "body {\r\n  margin: " + I(topMargin) + "px " + I(rightMargin) + "px " +
                      I(bottomMargin) + "px " + I(leftMargin) + "px;\r\n");
      if (backColor != clNone)
        Put(stream, "  background-color: " + ColorToHtml(backColor, false) + ";\r\n");
      const std::string file = HtmlBackgroundImageSource(this, background, backColor, options,
                                                         imageCounter, imagesPrefix, path);
      // The background's Style is read only behind a non-empty image source, so a page without a
      // picture never touches it.
      if (!file.empty()) {
        const Byte st = background->Style;
        Put(stream, "  background-image: url(" + CssQuoteString(file, utf8) + ");\r\n");
        Put(stream, AnsiString("  background-repeat: ") +
                        (st == 2 || st == 3 ? "repeat" : "no-repeat") + ";\r\n");
        Put(stream, AnsiString("  background-attachment: ") + (st == 3 ? "scroll" : "fixed") +
                        ";\r\n");
        // Traced for two values: style 6 gives no-repeat, fixed and "top right"; style 3 gives
        // repeat, scroll and "center center". Style 2 repeats and gets no position.
        if (st == 1 || st == 3 || st == 4 || st == 6 || st == 7 || st == 8) {
          const char* v = st == 4 || st == 6 ? "top" : st == 7 || st == 8 ? "bottom" : "center";
          const char* h = st == 4 || st == 7 ? "left" : st == 6 || st == 8 ? "right" : "center";
          Put(stream, AnsiString("  background-position: ") + v + " " + h + ";\r\n");
        }
      }
      Put(stream, "}\r\n");
      if (externalCssName.empty() && !inlineStyles) {
        // The page's options are translated into SaveStyleSheetCss's own bits. Bit 4 has to follow
        // kxhoStyle0Class, because the body decides by that option whether style 0 gets a class.
        Integer o = 0;
        if (options & kxhoStyle0Class) o |= 4;
        if (utf8) o |= 8;
        SaveStyleSheetCss(*sheet, stream, o);
      }
      // The caller's rules come after the generated ones, so they win where both are equally
      // specific.
      if (!extraCss.empty())
        Put(stream, utf8 ? AnsiToUtf8ByCodePage(GetDoOriginIndex(), extraCss) : extraCss);
      Put(stream, xhtml ? "</style>\r\n" : "-->\r\n</style>\r\n");
      // The link stands after the style element, so the external rules override equally specific
      // ones in it. Inline styles need no sheet at all.
      if (!externalCssName.empty() && !inlineStyles)
        Put(stream, "<link type=\"text/css\" href=\"" + HtmlEscapeAttr(externalCssName) +
                        "\" rel=\"stylesheet\"" + close + ">\r\n");
      // The extras go in by number: 0 at the end of the head, 1 as attributes inside the body tag,
      // 2 right behind that tag, and 3 before the closing tags.
      AnsiString extra;
      DoSaveHtmlExtra(0, true, extra);
      Put(stream, extra + "</head>\r\n<body");
      DoSaveHtmlExtra(1, true, extra);
      if (!extra.empty()) Put(stream, " " + extra);
      Put(stream, ">\r\n");
      DoSaveHtmlExtra(2, true, extra);
      Put(stream, extra);
    }

    if (body) {
      TFontEx* s0 = ts.GetItem(0);
      // Text of style 0 may stand without a span only if the head wrote that style for body, hence
      // the same conditions as PlainBodyStyle; inline styles have no such rule to rely on.
      const bool plain0 = ts.GetCount() > 0 && !s0->Jump && s0->BackColor == clNone &&
                          !(options & kxhoStyle0Class) && !inlineStyles;
      // The inline form passes no base, as an attribute has to carry the whole style, and cuts off
      // the leading space.
      auto textAttr = [&](Integer n) -> AnsiString {
        if (inlineStyles)
          return "style=\"" +
                 TextStyleCss(*ts.GetItem(n), nullptr, pageCodePage, false).substr(1) + "\"";
        return "class=" + q("kxts" + I(n));
      };
      // Gives the bare declaration when it is to join a style attribute that exists, or else the
      // attribute complete.
      auto pageBreak = [&](Integer i, bool inside) -> AnsiString {
        if (!ItemPageBreakBefore(i)) return AnsiString();
        return inside ? AnsiString("page-break-before: always;")
                      : AnsiString("style=\"page-break-before: always;\"");
      };
      // Gives the attributes without a leading space, so callers add one. Style 2 with a page
      // break gives the class kxps2 and a style attribute beside it; style 0 without either gives
      // nothing, as the element rule covers it.
      auto paraAttr = [&](Integer i, bool) -> AnsiString {
        Integer pn = GetItem(i)->ParaNo;
        if (inlineStyles) {
          AnsiString css = ParaStyleCss(*sheet->kxSegFormats.GetItem(pn), nullptr, false, false, false);
          if (!css.empty()) css = css.substr(1);
          AnsiString pb = pageBreak(i, true);
          if (!pb.empty()) css += css.empty() ? pb : " " + pb;
          return "style=\"" + css + "\"";
        }
        AnsiString a;
        if (pn > 0 || (options & kxhoStyle0Class)) a = "class=" + q("kxps" + I(pn));
        AnsiString pb = pageBreak(i, false);
        if (!pb.empty()) a += a.empty() ? pb : " " + pb;
        return a;
      };
      // Goes to the list nest alone; the items are written with the plain options.
      const Integer optionsCss = options | kxhoCssForm;
      THtmlOpenBlock block(*this, stream, "</li>");
      THtmlListNest lists(stream, block, optionsCss, sheet);
      const std::set<Integer> textLists = HtmlListsNumberedAsText(*this, sheet);
      // The text style of the span now open, or -1 for none. Every place below that writes or
      // closes a style span keeps it in step.
      Integer spanStyle = -1;
      Integer anchors = 0;
      for (Integer i = 0; i < ItemCount(); ++i) {
        TCusDocElement* item = GetItem(i);
        Integer style = GetItemStyle(i);
        auto* marker = dynamic_cast<TFlager*>(item);
        // A list whose numbers no HTML list shows is written as paragraphs with its markers'
        // number texts.
        const bool textList = marker && textLists.count(marker->ListNo) != 0;
        if (!item->GetContinuesPrev()) {
          if (!block.IsOpen() || item->GetLineBreakBefore()) Put(stream, "\r\n");
          // A line break stays inside the open paragraph, so neither the block, the lists nor
          // currentColor changes.
          if (item->GetLineBreakBefore()) {
            Put(stream, "<br" + close + ">");
          } else {
            TNodeLevel* level = marker ? marker->GetLevelInfo(sheet) : nullptr;
            // A list item closes what its list does not hold; a rule closes only the open
            // paragraph or list item; anything else closes the lists too.
            if (!level || (options & kxhoListsAsParagraphs) || textList) {
              if (item->StyleNo == kxsBreak)
                block.Close();
              else
                lists.Leave();
            }
            // Items are written against the colour behind them: the paragraph's own background, or
            // the page's where it has none.
            TColor pc = sheet->kxSegFormats.GetItem(item->ParaNo)->dbBackground()->Color;
            currentColor = pc != clNone ? pc : backColor;
            if (marker && !level) {
              AnsiString a = paraAttr(i, false);
              block.Open(i);
              Put(stream, a.empty() ? AnsiString("<p>") : "<p " + a + ">");
              block.Paragraph = true;
              block.ParaEnd = "</p>";
            } else if (marker && ((options & kxhoListsAsParagraphs) || textList)) {
              const AnsiString indent = HtmlListParagraphIndent(*level);
              // One style attribute holds the paragraph's inline style or page break and the
              // level's indent; a paragraph with a class names it beside.
              const Integer pn = item->ParaNo;
              AnsiString inl;
              if (inlineStyles) {
                const AnsiString a = paraAttr(i, false);
                // Takes the value out of the attribute by cutting the 7 characters before it and
                // the closing quote. With a 5 character value the attribute has 13, and 13 - 8 = 5
                // are kept. It depends on paraAttr returning just this one attribute for inline
                // styles.
                inl = a.substr(7, a.size() - 8);
              } else {
                inl = pageBreak(i, true);
              }
              block.Open(i);
              const AnsiString styleAttr =
                  "style=\"" + inl + (inl.empty() ? "" : " ") + indent + "\"";
              if (inlineStyles || (pn == 0 && !(options & kxhoStyle0Class)))
                Put(stream, "<p " + styleAttr + ">");
              else
                Put(stream, "<p class=" + q("kxps" + I(pn)) + " " + styleAttr + ">");
              block.Paragraph = true;
              block.ParaEnd = "</p>";
            } else if (marker) {
              lists.Enter(marker);
              // The number is stated on the item itself, so the browser shows the document's count
              // even where a list was closed and opened again.
              AnsiString li = level->HasCounter() ? "<li value=" + q(I(marker->Counter)) : AnsiString("<li");
              AnsiString a = paraAttr(i, true);
              block.Open(i);
              // The marker's list image and margin; an element that has a style attribute
              // already (inline styles, a page break) takes them into it, as a second style
              // attribute would be ignored and is not well-formed XHTML.
              size_t st = a.rfind("style=\"");
              if (st == AnsiString::npos) {
                a += marker->GetMarkerCssStyle(this, imageNames, options, currentColor,
                                               imageCounter, imagesPrefix, path, i);
              } else {
                AnsiString css = marker->GetMarkerCssDeclarations(
                    this, imageNames, options, currentColor, imageCounter, imagesPrefix, path, i);
                // Inside this block the name hides the method's end flag. A position of st + 7
                // means an empty value, which gets no separating space.
                size_t end = a.find('"', st + 7);
                if (!css.empty() && end != AnsiString::npos) {
                  bool empty = end == st + 7;
                  a.insert(end, (empty ? "" : " ") + css + ";");
                }
              }
              // The marker's attributes may begin with a space of their own, so one is added only
              // where it is lacking.
              Put(stream, li + (a.empty() ? AnsiString() : a[0] == ' ' ? a : " " + a) + ">");
              block.ListItem = true;
            } else if (item->StyleNo != kxsBreak) {
              // The name is used again for ParaEnd so that the tags match. A break outside a list
              // gets no block and is written bare.
              AnsiString name = item->QueryFlag(12) ? "div" : "p";
              AnsiString a = paraAttr(i, false);
              block.Open(i);
              Put(stream, "<" + name + (a.empty() ? AnsiString() : " " + a) + ">");
              block.Paragraph = true;
              block.ParaEnd = "</" + name + ">";
            }
          }
        }
        // Written after the block's start tag, so the anchor stands inside the paragraph it marks.
        // The anchors count runs on to the checkpoint at the end of the document.
        if (item->Checkpoint)
          WriteHtmlCheckpoint(stream, item->Checkpoint, options, false, anchorPrefix, anchors);
        // Items with no text style of their own: the open span is closed first, so that they do
        // not stand inside another item's style.
        if (style < 0 && item->GetTextStyleNo() < 0) {
          if (spanStyle >= 0) {
            Put(stream, "</span>");
            spanStyle = -1;
          }
          AnsiString link;
          if (item->QueryFlagEx(1, sheet)) GetHtmlLinkOpen(i, AnsiString(), link, utf8);
          Put(stream, link);
          AnsiString host;
          // The host may supply its own HTML for the item; the item writes itself only when it
          // does not. A marker of a text list is told to write as a paragraph, in line with the
          // element opened above.
          if (DoSaveItemText(path, this, host, false, 3, i))
            Put(stream, host);
          else
            item->SaveHtml(stream, this, imageNames, true,
                           textList ? options | kxhoListsAsParagraphs : options, currentColor,
                           imageCounter, imagesPrefix, path, GetItemText(i), i);
          if (!link.empty()) Put(stream, "</a>");
          continue;
        }
        Integer tsNo = style >= 0 ? style : ResolveStyleNo(item->GetTextStyleNo(), item->ParaNo);
        // The block's tags and the checkpoint are already out, so an invisible style drops only
        // the item's own content.
        if (!IsStyleVisibleInHtml(tsNo)) continue;
        AnsiString link;
        if (item->QueryFlagEx(1, sheet)) {
          // The link element carries the text style's attribute itself, so it needs no span and
          // must not stand in one left open.
          if (spanStyle >= 0) {
            Put(stream, "</span>");
            spanStyle = -1;
          }
          GetHtmlLinkOpen(i, textAttr(tsNo), link, utf8);
          Put(stream, link);
        } else if (tsNo != spanStyle) {
          // For continued items of styles 0, 2, 2 and 0 with plain0 set, the first is bare, the
          // second opens a span that the third shares, and the last is bare again.
          if (spanStyle >= 0) Put(stream, "</span>");
          spanStyle = -1;
          if (!(tsNo == 0 && plain0)) {
            Put(stream, "<span " + textAttr(tsNo) + ">");
            spanStyle = tsNo;
          }
        }
        AnsiString titleAttr;
        // The title span is the innermost element, so it is closed before the link or the style
        // span.
        if (link.empty()) {
          titleAttr = MakeHintAttribute(3, LinkHintTitle(GetItemHint(i, item->Hint)));
          if (utf8) titleAttr = AnsiToUtf8ByCodePage(GetDoOriginIndex(), titleAttr);
          if (!titleAttr.empty()) Put(stream, "<span " + titleAttr + ">");
        }
        if (style >= 0) {
          AnsiString text;
          GetHtmlItemText(path, i, text, options, true);
          Put(stream, text);
        } else {
          item->SaveHtml(stream, this, imageNames, true, options, currentColor, imageCounter,
                         imagesPrefix, path, GetItemText(i), i);
        }
        if (!titleAttr.empty()) Put(stream, "</span>");
        if (!link.empty()) Put(stream, "</a>");
        if (spanStyle >= 0) {
          // The span stays open only for a next item that has the same style and continues the
          // paragraph; otherwise that item's block tags would land inside the span.
          bool keep = i + 1 < ItemCount() && GetItemStyle(i + 1) == spanStyle &&
                      !ts.GetItem(spanStyle)->Jump && GetItem(i + 1)->GetContinuesPrev();
          if (!keep) {
            Put(stream, "</span>");
            spanStyle = -1;
          }
        }
      }
      if (spanStyle >= 0) Put(stream, "</span>");
      // Lists are closed before the last checkpoint, so its anchor does not end up in a list item.
      lists.Leave();
      if (NotAddedCheckpoint)
        WriteHtmlCheckpoint(stream, NotAddedCheckpoint, options, false, anchorPrefix, anchors);
    }

    if (end) {
      AnsiString extra;
      DoSaveHtmlExtra(3, true, extra);
      Put(stream, "\r\n" + extra + "</body></html>");
    }
    return true;
  } catch (const std::exception& e) {
    // The writer answers False; the export keeps the reason.
    THtmlExportFiles::NoteError(e.what());
    return false;
  }
}

}  // namespace kx
