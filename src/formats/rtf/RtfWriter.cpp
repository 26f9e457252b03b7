#include "document/output/RtfOutput.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/model/LinkHint.h"
#include "document/model/ListMarker.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "formats/StreamPut.h"
#include "formats/rtf/RtfAlignment.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// A font name of the font table, as the style sheet holds it ("Arial" reads back as "Arial"):
// its bytes of $80 and above escaped, and the bytes that would end the entry or open or close a
// group (and control bytes), so that a name read from a document cannot change the table's
// structure.
AnsiString RtfFontName(const AnsiString& name) {
  return RtfEscapeBytes(name, [](Byte b) {
    return b < 32 || b >= 0x80 || b == '\\' || b == '{' || b == '}' || b == ';';
  });
}

// A font name GBK cannot hold, whole: the letters of the code page its entry is read in (its
// charset's, else the document's) as that code page's bytes, the others as \uN? (the header's
// \uc1 skips the "?").
AnsiString RtfWholeFontName(const WideString& whole, Integer charset, Integer documentCodePage) {
  Integer cp = CharsetToCodePage(charset);
  if (charset == 0 || cp < 100) cp = documentCodePage;
  return RtfEscapeTextW(whole, cp, RtfFontName);
}

// A style's name: a name GBK holds as its bytes, as ever; a whole name (one GBK cannot hold) with
// every letter beyond ASCII as \uN? (the header's \uc1 skips the "?"), so that it reads the same
// whichever font's code page the entry is read in.
AnsiString RtfStyleName(const TCusData& style) {
  const WideString whole = style.WholeStyleName();
  if (whole.empty()) return RtfEscapeName(style.StyleName);
  AnsiString out;
  for (size_t k = 0; k < whole.size(); ++k) {
    char32_t code = whole[k];
    if (code >= 0xD800 && code < 0xDC00 && k + 1 < whole.size() && whole[k + 1] >= 0xDC00 && whole[k + 1] < 0xE000)
      code = 0x10000 + ((code - 0xD800) << 10) + (whole[++k] - 0xDC00);
    out += code < 0x80 ? RtfEscapeName(std::string(1, char(code))) : RtfUnicodeLetter(code);
  }
  return out;
}

AnsiString ColorRgb(TColor c) {
  TColor rgb = ColorToRGB(c);
  return "\\red" + I(rgb & 0xFF) + "\\green" + I((rgb >> 8) & 0xFF) + "\\blue" +
         I((rgb >> 16) & 0xFF) + ";";
}

// The text and paragraph styles in the order the document first uses them, its cells (and the
// tables in them) where they stand: the default styles first, those nothing uses last, in the
// style sheet's order.
void StylesInOrderOfUse(TkxCustomValue& doc, Integer textCount, Integer paraCount,
                        std::vector<Integer>& text, std::vector<Integer>& para) {
  std::vector<bool> textSeen(size_t(textCount), false), paraSeen(size_t(paraCount), false);
  auto take = [](Integer n, std::vector<bool>& seen, std::vector<Integer>& order) {
    if (n >= 0 && n < Integer(seen.size()) && !seen[size_t(n)]) {
      seen[size_t(n)] = true;
      order.push_back(n);
    }
  };
  text.clear();
  para.clear();
  take(0, textSeen, text);
  take(0, paraSeen, para);
  std::function<void(TkxCustomValue&)> walk = [&](TkxCustomValue& v) {
    for (Integer i = 0; i < v.ItemCount(); ++i) {
      TCusDocElement* item = v.GetItem(i);
      take(item->ParaNo, paraSeen, para);
      take(item->StyleNo >= 0 ? item->StyleNo : item->GetTextStyleNo(), textSeen, text);
      TKxSaveChildValue* state = nullptr;
      for (TkxCustomValue* child = item->GetNextChild(state, 0); child; child = item->GetNextChild(state, 4))
        walk(*child);
      delete state;
    }
  };
  walk(doc);
  for (Integer i = 0; i < textCount; ++i) take(i, textSeen, text);
  for (Integer i = 0; i < paraCount; ++i) take(i, paraSeen, para);
}

}  // namespace

// --- The writer

namespace {

class TRtfWriter {
 public:
  TRtfWriter(TkxCustomValue& v, TStream& s, TFormat* sheet, TRtfTables& t, Integer level,
             double tpp, const std::string& path)
      : v_(v), s_(s), sheet_(sheet), t_(t), level_(level), tpp_(tpp), path_(path) {
    options_ = v.GetRtfOptions();
  }

  void CollectTables(TColor backColor);
  void WriteHeader();
  void WritePageSetup();
  void WriteItems(bool selectionOnly, bool firstParaOfCall);
  AnsiString LinkFieldStart(Integer itemNo);
  // A checkpoint as a bookmark; one without a name is named by a blank and the number of
  // bookmarks written before it in the file.
  void WriteBookmark(const TkxExamFlag& checkpoint);

 private:
  AnsiString Twips(Integer px) const { return I(Integer(Round(px * tpp_))); }
  AnsiString CharProps(Integer style, bool inStyleSheet);
  AnsiString ParaProps(Integer paraNo, TFlager* marker, bool inStyleSheet);
  AnsiString LevelText(TNodeLevel* level, AnsiString& numbers);
  void WriteStyleSheet();
  void WriteListTables();
  TFlager* MarkerAt(Integer index) {
    return index >= 0 && index < v_.ItemCount() ? dynamic_cast<TFlager*>(v_.GetItem(index))
                                                 : nullptr;
  }

  TkxCustomValue& v_;
  TStream& s_;
  TFormat* sheet_;
  TRtfTables& t_;
  Integer level_;
  double tpp_;
  std::string path_;
  Byte options_ = 0;
};

void TRtfWriter::WriteBookmark(const TkxExamFlag& checkpoint) {
  const AnsiString name =
      checkpoint.Name.empty() ? " " + I(t_.Bookmarks) : RtfBookmarkName(checkpoint.Name);
  Put(s_, "{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}");
  ++t_.Bookmarks;
}

void TRtfWriter::CollectTables(TColor backColor) {
  static const TColor fixed[] = {clWindowText, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                 0x0000FF, 0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
                                 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};
  t_.Colors.Clear();
  for (TColor c : fixed) t_.Colors.Add(Integer(c));
  TFontExs& ts = sheet_->kxTextFormats;
  TParagras& ps = sheet_->kxSegFormats;
  // The fonts and colours are numbered in the order the text first uses its styles, as a reader
  // meets them, not in the style sheet's order: a reading makes its styles in that order, so the
  // file it writes again numbers them as this one does.
  std::vector<Integer> textOrder, paraOrder;
  StylesInOrderOfUse(v_, ts.GetCount(), ps.GetCount(), textOrder, paraOrder);
  std::vector<Integer> styleFonts(size_t(ts.GetCount()), 0);
  for (Integer i : textOrder) {
    TFontEx* f = ts.GetItem(i);
    t_.Colors.AddColor(f->Color);
    t_.Colors.AddColor(f->BackColor);
    t_.Colors.AddColor(f->HoverColor);
    t_.Colors.AddColor(f->HoverBackColor);
    styleFonts[size_t(i)] = t_.AddFont(f->FontName, f->Charset, f->WholeFontName());
  }
  for (Integer font : styleFonts) t_.StyleFonts.Add(font);
  for (Integer i : paraOrder) {
    TParagra* p = ps.GetItem(i);
    if (p->GetBorder()->DocuFormat != tbZero) t_.Colors.AddColor(p->GetBorder()->Color);
    t_.Colors.AddColor(p->dbBackground()->Color);
  }
  TCusDataLists& ls = sheet_->kxListFormats;
  for (Integer i = 0; i < ls.GetCount(); ++i) {
    TNodeLevels* levels = ls.GetItem(i)->Levels();
    for (Integer j = 0; j < levels->Count(); ++j)
      if (TPSiguFont* f = levels->Level(j)->FontIfAny()) {
        t_.Colors.AddColor(f->GetColor());
        t_.AddFont(f->GetName(), f->GetCharset());
      }
    t_.ListCounts.Add(1);
  }
  for (Integer i = 0; i < v_.ItemCount(); ++i) v_.GetItem(i)->FillRtfTables(t_.Colors, &t_.ListCounts, &v_);
  if (backColor != clWindow) t_.Colors.AddColor(backColor);
}

AnsiString TRtfWriter::CharProps(Integer style, bool inStyleSheet) {
  TFontExs& ts = sheet_->kxTextFormats;
  if (style < 0 || style >= ts.GetCount()) style = 0;
  TFontEx* f = ts.GetItem(style);
  AnsiString s;
  s += "\\f" + I(style < t_.StyleFonts.Count() ? t_.StyleFonts[style] : 0);
  if (f->DocuFormat & fsBold) s += "\\b";
  if (f->DocuFormat & fsItalic) s += "\\i";
  if (f->DocuFormat & fsUnderline) s += "\\ul";
  if (f->DocuFormat & fsStrikeOut) s += "\\strike";
  if (f->VShift < 0) s += "\\sub";
  if (f->VShift > 0) s += "\\super";
  if (f->CharScale != 100) s += "\\charscalex" + I(f->CharScale);
  if (f->CharSpacing != 0) s += "\\expndtw" + Twips(f->CharSpacing);
  if (f->StyleEx & fseUpper) s += "\\caps";
  if (f->BiDiMode == kxbdLToR) s += "\\ltrch";
  if (f->BiDiMode == kxbdRToL) s += "\\rtlch";
  if (f->Charset != DEFAULT_CHARSET && f->Charset != ts.GetItem(0)->Charset) {
    Integer lang = CharsetToLangId(f->Charset);
    if (lang != 0) s += "\\lang" + I(lang);
  }
  s += "\\fs" + I(f->VShift != 0 ? f->Size * 4 : f->Size * 2);
  if (f->BackColor != clNone) s += "\\chcbpat" + I(RtfColorIndex(t_, f->BackColor));
  if (f->Color != clWindowText) s += "\\cf" + I(RtfColorIndex(t_, f->Color));
  AnsiString extra;
  v_.DoSaveRtfExtra(0, f, extra, inStyleSheet, -1, style);
  return s + extra + " ";
}

AnsiString TRtfWriter::ParaProps(Integer paraNo, TFlager* marker, bool inStyleSheet) {
  TParagra* p = sheet_->kxSegFormats.GetItem(paraNo);
  AnsiString s;
  // A spacing below a single line (down to the half line the layout shows) is written too: it
  // would be lost at the first trip otherwise.
  if (p->LineSpacingType == vsmIndirec && p->ShownLinePercent() != 100)
    s += "\\sl" + I((p->ShownLinePercent() * 240 + 50) / 100) + "\\slmult1";
  if (p->kxDocOptions & saAllSegment) s += "\\keep";
  if (p->kxDocOptions & saSegments) s += "\\keepn";
  TNodeLevel* level = marker ? marker->GetLevelInfo(sheet_) : nullptr;
  Integer listTextPos = 0;
  if (level) {
    s += "\\li" + Twips(level->LeftIndent) + "\\fi" + Twips(level->MarkerIndent - level->LeftIndent) +
         "\\jclisttab\\tx" + Twips(level->LeftIndent + level->FirstIndent);
    listTextPos = level->LeftIndent + level->FirstIndent;
  } else {
    s += "\\fi" + Twips(p->FirstIndent) + "\\li" + Twips(p->LeftIndent);
  }
  TKxCharEights* tabs = p->Tabs();
  for (Integer i = 0; tabs && i < tabs->Count(); ++i) {
    TKxCharEight* tab = tabs->Tab(i);
    if (tab->GetPosition() <= listTextPos) continue;
    if (tab->Align == csaNoneL) s += "\\tqr";
    if (tab->Align == csaOrigin) s += "\\tqc";
    if (!tab->Leader.empty()) {
      Byte c = Byte(tab->Leader[0]);
      s += c == '-' ? "\\tlhyph" : c == '=' ? "\\tleq" : c == '_' ? "\\tlul" : c == 183 ? "\\tlmdot" : "\\tldot";
    }
    s += "\\tx" + Twips(tab->GetPosition());
  }
  static const char* const align[] = {"l", "r", "c", "j"};
  const Byte side = RtfSideAlignment(Byte(std::min<Integer>(p->Alignment, 3)), p->BiDiMode == kxbdRToL);
  s += "\\q" + AnsiString(align[side]) + "\\ri" +
       Twips(p->RightIndent) + "\\sb" + Twips(p->kxGapBefore) + "\\sa" + Twips(p->SpaceAfter);
  if (p->BiDiMode == kxbdLToR) s += "\\ltrpar";
  if (p->BiDiMode == kxbdRToL) s += "\\rtlpar";
  if (p->dbBackground()->Color != clNone)
    s += "\\cbpat" + I(RtfColorIndex(t_, p->dbBackground()->Color));
  TBorder* b = p->GetBorder();
  // A border without a colour of its own is drawn in the automatic colour: it goes, as one in
  // that colour, without "\\brdrcf".
  const TBoderVisible* shown = b->VisibleBorders();
  if (b->DocuFormat != tbZero && (shown->Left || shown->Top || shown->Right || shown->Bottom)) {
    s += "\\brdrbtw";
    auto desc = [&](bool rightOrBottom) {
      AnsiString d = "\\brdr";
      switch (b->DocuFormat) {
        case tbA1: d += "s"; break;
        case tbB2: d += "db"; break;
        case tbC3: d += "triple"; break;
        case tbIA0: d += rightOrBottom ? "tnthmg" : "thtnmg"; break;
        case tbOA0: d += rightOrBottom ? "thtnmg" : "tnthmg"; break;
        default: break;
      }
      Integer w = b->Width;
      if (b->DocuFormat == tbIA0 || b->DocuFormat == tbOA0) w *= 2;
      if (b->Color != clNone && b->Color != clWindowText) d += "\\brdrcf" + I(RtfColorIndex(t_, b->Color));
      return d + "\\brdrw" + Twips(w);
    };
    TBoderVisible* vis = b->VisibleBorders();
    TSquare* off = b->BorderOffsets();
    if (vis->Left) s += "\\brdrl\\brsp" + Twips(off->Left) + desc(false);
    if (vis->Top) s += "\\brdrt\\brsp" + Twips(off->Top) + desc(false);
    if (vis->Right) s += "\\brdrr\\brsp" + Twips(off->Right) + desc(true);
    if (vis->Bottom) s += "\\brdrb\\brsp" + Twips(off->Bottom) + desc(true);
  }
  if (!inStyleSheet && level_ > 0) s += RtfNestingText(level_);
  AnsiString extra;
  v_.DoSaveRtfExtra(1, p, extra, inStyleSheet, -1, paraNo);
  return s + extra + " ";
}

void TRtfWriter::WriteStyleSheet() {
  Put(s_, "{\\stylesheet");
  TParagras& ps = sheet_->kxSegFormats;
  for (Integer i = 0; i < ps.GetCount(); ++i) {
    TParagra* p = ps.GetItem(i);
    if (!p->Standard) continue;
    Put(s_, "{\\s" + I(i) + ParaProps(i, nullptr, true) + RtfStyleName(*p) + ";}");
  }
  TFontExs& ts = sheet_->kxTextFormats;
  for (Integer i = 0; i < ts.GetCount(); ++i) {
    TFontEx* f = ts.GetItem(i);
    if (!f->Standard) continue;
    Put(s_, "{\\*\\cs" + I(i + ps.GetCount()) + CharProps(i, true) + RtfStyleName(*f) +
                ";}");
  }
  Put(s_, "}");
}

// A level text as the list table holds it: its length in characters in front, a level-number
// slot (0 to 8) as a byte of that value, every other character in UTF-16 units: ASCII as it is,
// anything else as "\u" with "?" for readers that take no Unicode (the header's \uc1). The
// text of a symbol font, and bytes that are no text of the code page, stay bytes (one character
// each).
AnsiString TRtfWriter::LevelText(TNodeLevel* level, AnsiString& numbers) {
  numbers.clear();
  auto byteEscape = [](size_t n) {
    static const char hex[] = "0123456789abcdef";
    AnsiString s = "\\'";
    s += hex[(n >> 4) & 15];
    s += hex[n & 15];
    return s;
  };
  size_t length = 0;
  AnsiString body;
  auto putWide = [&](const WideString& text) {
    for (char16_t u : text) {
      ++length;
      if (u >= 0x20 && u < 0x80) {
        const char c = char(u);
        body += RtfEscapeText(std::string_view(&c, 1), false, false);
      } else {
        body += "\\u" + I(Integer(SmallInt(u))) + " ?";
      }
    }
  };
  const TPSiguFont* font = level->FontIfAny();
  const bool symbolFont =
      font && (font->GetCharset() == SYMBOL_CHARSET ||
               SymbolFontOf(font->GetName(), Byte(font->GetCharset())) != TSymbolFont::None);
  auto putAnsi = [&](const AnsiString& ansi) {
    if (!symbolFont) {
      const WideString wide = AnsiToWide(ansi, CP_ACP);
      if (WideToAnsi(wide, CP_ACP) == ansi) return putWide(wide);
    }
    length += ansi.size();
    body += RtfEscapeText(ansi, false, false);
  };
  // A level text beyond the code page is written from its UTF-16 form.
  const WideString* wide = level->UnicodeText();
  switch (level->ListType) {
    case rtTwo:
      if (wide)
        putWide(*wide);
      else
        putAnsi(level->FormatString);
      break;
    case rtA7:
      putWide(level->FormatStringW);
      break;
    case rtA0:
    case rtA1:
      return "\\'00";
    default: {
      // The pattern's placeholders 0 to 8 become the level-number slots \'00 .. \'08 (a slot
      // byte is never part of a character of the code page).
      std::vector<AnsiString> slots;
      for (Integer k = 0; k < 256; ++k) slots.push_back(k < 9 ? AnsiString(1, char(k)) : AnsiString());
      if (wide) {
        const WideString shown = Utf8ToWide(FormatListPattern(WideToUtf8(*wide), slots));
        size_t from = 0;
        for (size_t k = 0; k <= shown.size(); ++k) {
          if (k < shown.size() && shown[k] >= 9) continue;
          putWide(shown.substr(from, k - from));
          if (k < shown.size()) {
            ++length;
            body += byteEscape(shown[k]);
            numbers += byteEscape(length);
          }
          from = k + 1;
        }
        break;
      }
      const AnsiString shown = FormatListPattern(level->FormatString, slots);
      size_t from = 0;
      for (size_t k = 0; k <= shown.size(); ++k) {
        if (k < shown.size() && Byte(shown[k]) >= 9) continue;
        putAnsi(shown.substr(from, k - from));
        if (k < shown.size()) {
          ++length;
          body += byteEscape(Byte(shown[k]));
          numbers += byteEscape(length);
        }
        from = k + 1;
      }
    }
  }
  // The length is one byte: a reader takes no more than 255 characters.
  return byteEscape(std::min<size_t>(length, 255)) + body;
}

// The lists that restart a list style's numbering. A marker that restarts its list (a new start
// of a level that counts) begins a list of its own in the RTF, a copy of the style's list under
// the same template id whose restarted level starts at the marker's number, and the markers
// that count on from it take the copy too: every reader numbers a list apart from the others,
// where an override that restarts a level is read by some and not by others. A restart of an
// inner level lasts while the paragraphs stay at that level or deeper (the copy's outer levels
// start at the numbers they show there); the next outer paragraph goes back to the list it left,
// which counts on.
struct TRtfListRestarts {
  struct TCopy {
    Integer Style;
    std::vector<Integer> Starts;  // per level group written
  };
  std::vector<TCopy> Copies;
  // Per marker, the copy whose list it takes (markers of a style's own list are not listed).
  std::vector<std::pair<const TFlager*, size_t>> Markers;
};

TRtfListRestarts ListRestartsOf(TFlagers* markers, TFormat* sheet) {
  TRtfListRestarts r;
  TCusDataLists& ls = sheet->kxListFormats;
  if (!markers) return r;
  // Per style: the lists in use, innermost last (-1 the style's own list), with the level each
  // began at; and the number each level showed last.
  std::vector<std::vector<std::pair<Integer, Integer>>> inUse(size_t(ls.GetCount()), {{-1, 0}});
  std::vector<std::vector<Integer>> shown(size_t(ls.GetCount()));
  for (TFlager* m : markers->Items) {
    if (m->ListNo < 0 || m->ListNo >= ls.GetCount() || m->Level < 0) continue;
    TNodeLevels* levels = ls.GetItem(m->ListNo)->Levels();
    TNodeLevel* level = m->GetLevelInfo(sheet);
    if (!level || levels->Count() == 0) continue;
    const Integer groups = levels->Count() > 1 ? 9 : 1;
    const Integer at = std::min(m->Level, groups - 1);
    auto& stack = inUse[size_t(m->ListNo)];
    auto& numbers = shown[size_t(m->ListNo)];
    numbers.resize(size_t(groups), 0);
    if (m->UseStart && level->HasCounter() && level->ListType != rtA6) {
      while (!stack.empty() && stack.back().second >= at) stack.pop_back();
      TRtfListRestarts::TCopy copy{m->ListNo, {}};
      for (Integer g = 0; g < groups; ++g) {
        const Integer own = levels->Level(std::min(g, levels->Count() - 1))->StartFrom;
        copy.Starts.push_back(g == at ? m->StartFrom : g < at && numbers[size_t(g)] > 0 ? numbers[size_t(g)] : own);
      }
      r.Copies.push_back(std::move(copy));
      stack.emplace_back(Integer(r.Copies.size()) - 1, at);
    } else {
      while (stack.size() > 1 && stack.back().second > at) stack.pop_back();
    }
    if (stack.back().first >= 0) r.Markers.emplace_back(m, size_t(stack.back().first));
    numbers[size_t(at)] = m->Counter;
    std::fill(numbers.begin() + at + 1, numbers.end(), 0);
  }
  return r;
}

void TRtfWriter::WriteListTables() {
  TCusDataLists& ls = sheet_->kxListFormats;
  t_.MarkerOverrides.clear();
  if (ls.GetCount() == 0) {
    Put(s_, "\r\n");
    return;
  }
  const TRtfListRestarts restarts = ListRestartsOf(v_.GetMarkerList(false), sheet_);
  std::random_device rd;
  std::mt19937 rng(rd());
  std::uniform_int_distribution<Integer> dist(0, 0x7FFFFFFE);
  std::vector<Integer> drawn;
  auto draw = [&]() {
    for (;;) {
      Integer id = dist(rng);
      if (std::find(drawn.begin(), drawn.end(), id) == drawn.end()) {
        drawn.push_back(id);
        return id;
      }
    }
  };
  // One list of the list table: the style's levels, with the start of each level group from
  // Starts when given.
  auto writeList = [&](Integer style, Integer templateId, const std::vector<Integer>* starts) {
    TNodeLevels* levels = ls.GetItem(style)->Levels();
    Put(s_, "{\\list\\listtemplateid" + I(templateId));
    if (levels->Count() == 1) Put(s_, "\\listsimple1");
    Put(s_, "\r\n");
    Integer groups = levels->Count() > 1 ? 9 : 1;
    for (Integer j = 0; j < groups && levels->Count() > 0; ++j) {
      TNodeLevel* l = levels->Level(std::min(j, levels->Count() - 1));
      Integer nfc = 23;
      switch (l->ListType) {
        case rtOne: case rtA6: nfc = 0; break;
        case rtA2: nfc = 4; break;
        case rtA3: nfc = 3; break;
        case rtA4: nfc = 2; break;
        case rtA5: nfc = 1; break;
        default: nfc = 23;
      }
      AnsiString numbers;
      AnsiString text = LevelText(l, numbers);
      // A level of a sign that shows nothing (read from a level without a number, "\\levelnfc255",
      // of an empty text) is written as such: a reader takes a bullet level of an empty text for
      // its own bullet.
      const bool noSign = nfc == 23 && text == "\\'00" && (l->ListType == rtTwo || l->ListType == rtA7);
      Integer jc = l->MarkerAlignment == fpsB ? 2 : l->MarkerAlignment == fpsAB ? 1 : 0;
      AnsiString g = "{\\listlevel\\levelnfc" + I(noSign ? 255 : nfc) + "\\leveljc" + I(jc) + "\\li" +
                     Twips(l->LeftIndent) + "\\fi" + Twips(l->MarkerIndent - l->LeftIndent) +
                     "\\jclisttab\\tx" + Twips(l->LeftIndent + l->FirstIndent);
      if (nfc != 23)
        g += "\\levelstartat" + I(starts && size_t(j) < starts->size() ? (*starts)[size_t(j)] : l->StartFrom);
      if (l->kxDocOptions & loValue) g += "\\levellegal1";
      if (!(l->kxDocOptions & loReBegin)) g += "\\levelnorestart1";
      g += "{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}";
      if (TPSiguFont* f = l->FontIfAny()) g += RtfFontProps(*f, t_);
      Put(s_, g + "}\r\n");
    }
    const Integer listId = draw();
    Put(s_, "\\listid" + I(listId) + "}\r\n");
    return listId;
  };
  Put(s_, "{\\*\\listtable");
  t_.ListIds.Clear();
  std::vector<Integer> copyIds(restarts.Copies.size());
  for (Integer i = 0; i < ls.GetCount(); ++i) {
    const Integer templateId = draw();
    t_.ListIds.Add(writeList(i, templateId, nullptr));
    for (size_t c = 0; c < restarts.Copies.size(); ++c)
      if (restarts.Copies[c].Style == i) copyIds[c] = writeList(i, templateId, &restarts.Copies[c].Starts);
  }
  Put(s_, "}\r\n");
  // The override table: one override for each list, a style's copies after its own.
  Put(s_, "{\\*\\listoverridetable\r\n");
  Integer ls_ = 1;
  TkxIntList first;
  std::vector<Integer> copyLs(restarts.Copies.size());
  for (Integer i = 0; i < ls.GetCount(); ++i) {
    first.Add(ls_);
    Put(s_, "{\\listoverride\\listid" + I(t_.ListIds[i]) + "\\listoverridecount0\\ls" + I(ls_++) + "}\r\n");
    for (size_t c = 0; c < restarts.Copies.size(); ++c) {
      if (restarts.Copies[c].Style != i) continue;
      copyLs[c] = ls_;
      Put(s_, "{\\listoverride\\listid" + I(copyIds[c]) + "\\listoverridecount0\\ls" + I(ls_++) + "}\r\n");
    }
  }
  Put(s_, "}\r\n");
  t_.ListCounts.AssignFrom(first);
  for (const auto& [marker, copy] : restarts.Markers) t_.MarkerOverrides[marker] = copyLs[copy];
}

void TRtfWriter::WriteHeader() {
  Integer lang = CharsetToLangId(sheet_->kxTextFormats.GetItem(0)->Charset);
  // The code page of the document's 8-bit text (the system's when the document names none).
  const Integer codePage = v_.GetDoOriginIndex() != 0 ? v_.GetDoOriginIndex() : CP_ACP;
  AnsiString h = "{\\rtf1\\ansi\\ansicpg" + I(codePage) + "\\uc1\\deff0\\deflang" +
                 I(lang) + "\\deflangfe" + I(lang);
  Integer bidi = v_.GetDocBiDiMode();
  if (bidi == 1) h += "\\ltrdoc";
  if (bidi == 2) h += "\\rtldoc";
  h += "{\\fonttbl";
  for (const TRtfFontEntry& f : t_.Fonts)
    h += "{\\f" + I(Integer(&f - t_.Fonts.data())) + "\\fnil\\fcharset" + I(f.Charset) + " " +
         (f.NameW.empty() ? RtfFontName(f.Name) : RtfWholeFontName(f.NameW, f.Charset, codePage)) + ";}";
  h += "}{\\colortbl;";
  for (Integer i = 1; i < t_.Colors.Count(); ++i) h += ColorRgb(t_.Colors[i]);
  h += "}";
  Put(s_, h);
  if (options_ & kxroStyleSheet) WriteStyleSheet();
  WriteListTables();
  AnsiString extra;
  v_.DoSaveRtfExtra(4, nullptr, extra, false, -1, -1);
  Put(s_, extra + "\r\n");
}

void TRtfWriter::WritePageSetup() {
  const TPageSetupRec& r = PageSetupRec();
  auto tw = [](Integer tenths) { return I(Integer(Round(tenths * 567.0 / 100.0))); };
  AnsiString s = options_ & kxroAnsiFallback ? "\\uc1" : "\\uc0";
  if (r.Orientation == 2)
    s += "\\paperh" + tw(r.PaperWidth) + "\\paperw" + tw(r.PaperHeight);
  else
    s += "\\paperw" + tw(r.PaperWidth) + "\\paperh" + tw(r.PaperHeight);
  s += "\\margl" + tw(r.LeftMargin) + "\\margt" + tw(r.TopMargin) + "\\margr" +
       tw(r.RightMargin) + "\\margb" + tw(r.BottomMargin);
  if (r.Orientation == 2) s += "\\lndscpsxn";
  Put(s_, s);
}

// The start of the HYPERLINK field of link item I, up to its result; empty when the link has
// neither a target nor a title. Without a host's answer the link's own target and title (its
// hint) go out.
AnsiString TRtfWriter::LinkFieldStart(Integer i) {
  const TCusDocElement* link = v_.GetItem(i);
  AnsiString target, title;
  v_.GetLinkTarget(v_.FirstJumpNo + link->JumpIndex, 4, i, target, title);
  // The address's letters beyond ASCII as \uN?: its bytes would be read in the code page of the
  // run's font, which another reader takes for another script.
  const Integer codePage = v_.GetDoOriginIndex() != 0 ? v_.GetDoOriginIndex() : CP_ACP;
  AnsiString field = RtfEscapeFieldTextW(target.empty() ? ItemLinkTarget(*link) : AnsiToWide(target, codePage));
  if (title.empty()) title = MakeHintAttribute(4, LinkHintTitle(link->Hint));
  if (field.empty() && title.empty()) return AnsiString();
  // A letter beyond the code page (of the target or the tooltip) goes as \u with one fallback
  // character.
  const char* uc = (field + title).find("\\u") != AnsiString::npos ? "\\uc1" : "";
  // The "\o" switch is the field's backslash; the tooltip after it is escaped already (its
  // letters beyond ASCII as \'xx or \uN?, which stay control symbols).
  AnsiString switches;
  if (title.rfind("\\o ", 0) == 0)
    switches = " \\\\o " + title.substr(3);
  else if (!title.empty())
    switches = " " + RtfEscapeText(title, false, false);
  if (LinkHintFacts(link->Hint).NewWindow) switches += " \\\\n";
  return "{\\field{\\*\\fldinst" + AnsiString(uc) + " HYPERLINK \"" + field + "\"" + switches + "}{\\fldrslt ";
}

void TRtfWriter::WriteItems(bool selectionOnly, bool firstParaOfCall) {
  Integer first = 0, last = -1, firstOffset = 0, lastOffset = 0;
  TkxCustomValue *fi = nullptr, *li = nullptr;
  v_.GetOutputRange(selectionOnly ? 1 : 0, first, last, firstOffset, lastOffset, fi, li);
  if (first < 0 || last >= v_.ItemCount() || first > last) return;

  // A selection inside a paragraph opened by a list marker writes the marker first.
  Integer paraFirst = v_.GetParaFirstItem(first);
  TFlager* curMarker = nullptr;
  if (paraFirst < first) {
    if (TFlager* m = MarkerAt(paraFirst)) {
      Put(s_, "\\pard" + ParaProps(v_.GetItemParaNo(paraFirst), m, false));
      m->SaveRtf(s_, &v_, path_, v_.GetItemText(paraFirst), paraFirst, tpp_, level_, &t_);
      curMarker = m;
    }
  }
  Integer curStyle = -1;
  Integer curPara = -1;
  bool prevParaMarker = curMarker != nullptr;
  // The state bit says that the next paragraph opens without "\par": the first one of the call,
  // and the one after a table (the table sets it after its last row).
  if (firstParaOfCall) v_.State |= kxsfRtfNoParagraphBreak;
  // The marker written above opened the first paragraph: the next one ends it.
  if (curMarker) v_.State &= ~Cardinal(kxsfRtfNoParagraphBreak);
  auto firstPara = [this] { return (v_.State & kxsfRtfNoParagraphBreak) != 0; };
  bool propsWritten = curMarker != nullptr;
  bool prevPageBreak = false;  // the paragraph written last asked for a page break before it
  // The item before was a table that wrote its rows: a table right after it needs a paragraph end
  // between them, or every reader takes the rows of both for one table.
  bool tableEnded = false;
  Integer prevLinkItem = -1;  // the link item written last, while its line goes on
  // The paragraph's last item is an empty text item: the paragraph's end takes its look (an empty
  // paragraph holds its look so), which no "\plain" or "\nosupersub" may change before it; an
  // empty raised item's "\nosupersub" is owed until after the paragraph's end.
  bool endsEmpty = false, noSuperSubOwed = false;
  bool fieldOpen = false;     // a link's field is open; openField is its start
  AnsiString openField;
  auto closeField = [&] {
    if (!fieldOpen) return;
    Put(s_, "}}");
    fieldOpen = false;
    // The field's group took its text properties with it: the next item states its own.
    curStyle = -1;
  };
  for (Integer i = first; i <= last; ++i) {
    TCusDocElement* item = v_.GetItem(i);
    const AnsiString& text = v_.GetItemText(i);
    Integer style = v_.GetItemStyle(i);
    bool isText = style >= 0;
    if (isText && !text.empty()) {
      if (i == first && firstOffset >= v_.GetItemEndOffset(i) && first < last) continue;
      if (i == last && lastOffset <= 1 && first < last) continue;
    }
    if (!isText && selectionOnly && !TkxCustomValue::RangeHoldsObject(i, first, firstOffset, last, lastOffset))
      continue;
    bool startsLine = !item->GetContinuesPrev();
    if (noSuperSubOwed && (!startsLine || (item->GetLineBreakBefore() && propsWritten))) {
      Put(s_, "\\nosupersub ");
      noSuperSubOwed = false;
    }
    // A link is one field over its items on a line: a tab inside a link (in a link's text style,
    // right after an item of the link) goes into it, so that it reads back in the link's style.
    Integer linkItem = item->QueryFlagEx(1, sheet_) ? i : -1;
    if (linkItem < 0 && !isText && !startsLine && prevLinkItem >= 0) {
      const Integer ts = item->GetTextStyleNo();
      if (ts >= 0 && ts < sheet_->kxTextFormats.GetCount() && sheet_->kxTextFormats.GetItem(ts)->Jump)
        linkItem = prevLinkItem;
    }
    prevLinkItem = linkItem;
    const AnsiString linkField = linkItem >= 0 ? LinkFieldStart(linkItem) : AnsiString();
    if (fieldOpen && (startsLine || linkField != openField)) closeField();
    if (startsLine || !propsWritten) {
      if (startsLine) Put(s_, "\r\n");
      if (startsLine && item->GetLineBreakBefore() && propsWritten) {
        Put(s_, "\\line ");
      } else {
        const bool noBreak = firstPara();
        const bool pageBreak = item->GetPageBreakBefore();
        // A whole-line item (a table, a rule) with a page break stands after a page break of its
        // own ("\page" where a paragraph begins); a paragraph asks for one in its properties
        // ("\pagebb"), which every reader keeps with the paragraph: the first one after a table
        // too, and a list's, which so stays in its list.
        const bool wholeLinePage = item->QueryFlag(0) && pageBreak;
        if (!noBreak && startsLine) {
          // Before a page break the raised text ends before the paragraph's end after all: a
          // common reader drops the page break after an empty raised paragraph between tables.
          if (noSuperSubOwed && pageBreak) {
            Put(s_, "\\nosupersub ");
            noSuperSubOwed = false;
          }
          if (prevParaMarker && !endsEmpty) Put(s_, "\\plain");
          Put(s_, "\\par ");
          if (noSuperSubOwed) Put(s_, "\\nosupersub ");
          noSuperSubOwed = false;
        }
        TFlager* m = dynamic_cast<TFlager*>(item);
        TFlager* listMarker = m && m->ListNo >= 0 ? m : nullptr;
        // A paragraph of the same list and look goes on without "\pard", unless a page break
        // before it or before the one it follows is to be said or ended.
        bool same = listMarker && curMarker && curPara == item->ParaNo && !pageBreak && !prevPageBreak &&
                    curMarker->ListNo == listMarker->ListNo && curMarker->Level == listMarker->Level;
        if (!same) {
          AnsiString p = "\\pard";
          TParagra* ps = sheet_->kxSegFormats.GetItem(item->ParaNo);
          if ((options_ & kxroStyleSheet) && ps->Standard) p += "\\s" + I(item->ParaNo);
          if (pageBreak && !wholeLinePage) p += "\\pagebb";
          Put(s_, p + ParaProps(item->ParaNo, listMarker, false));
        }
        prevPageBreak = pageBreak && !wholeLinePage;
        // The paragraph end between two tables is hidden: readers that keep hidden text (the
        // other side's) hold it as an empty hidden paragraph that shows nothing, ours leaves it
        // out, so the tables come back two and one after the other.
        if (tableEnded && item->StyleNo == kxsTable) Put(s_, "{\\v\\par}");
        if (wholeLinePage && (!noBreak || tableEnded)) Put(s_, "\\page ");
        curPara = item->ParaNo;
        curMarker = listMarker;
        prevParaMarker = listMarker != nullptr;
        curStyle = -1;
        v_.State &= ~Cardinal(kxsfRtfNoParagraphBreak);
        propsWritten = true;
      }
    }
    if (item->Checkpoint) WriteBookmark(*item->Checkpoint);
    if (!linkField.empty() && !fieldOpen) {
      Put(s_, linkField);
      fieldOpen = true;
      openField = linkField;
      curStyle = -1;
    }
    if (!isText && item->GetTextStyleNo() < 0) {
      TParagra* ps = sheet_->kxSegFormats.GetItem(item->ParaNo);
      bool rtl = ps->BiDiMode == kxbdRToL;
      if (rtl) Put(s_, "\\ltrpar");
      AnsiString host;
      if (v_.DoSaveItemText(path_, &v_, host, false, 4, i))
        Put(s_, host);
      else
        item->SaveRtf(s_, &v_, path_, text, i, tpp_, level_, &t_);
      if (rtl) Put(s_, "\\rtlpar");
      curStyle = -1;
    } else {
      Integer ts = isText ? style : v_.ResolveStyleNo(item->GetTextStyleNo(), item->ParaNo);
      TFontEx* f = sheet_->kxTextFormats.GetItem(ts);
      bool visible = (f->kxDocOptions & sdtRTF) || !(f->kxDocOptions & sdtFP);
      if (visible) {
        if (ts != curStyle) {
          AnsiString c = "\\plain ";
          if ((options_ & kxroStyleSheet) && f->Standard)
            c += "\\cs" + I(ts + sheet_->kxSegFormats.GetCount());
          Put(s_, c + CharProps(ts, false));
          curStyle = ts;
        }
        AnsiString host;
        if (v_.DoSaveItemText(path_, &v_, host, item->IsUnicode(), 4, i)) {
          Put(s_, host);
        } else if (!isText) {
          item->SaveRtf(s_, &v_, path_, text, i, tpp_, level_, &t_);
        } else {
          // The covered part of the text.
          const size_t unit = item->IsUnicode() ? 2 : 1;
          Integer from = i == first ? std::max(firstOffset, 1) : 1;
          Integer to = i == last ? lastOffset : v_.GetItemEndOffset(i);
          size_t a = std::min(size_t(from - 1) * unit, text.size());
          size_t b = to > 1 ? std::min(size_t(to - 1) * unit, text.size()) : 0;
          AnsiString part = b > a ? text.substr(a, b - a) : AnsiString();
          bool raw = (f->kxDocOptions & sdtRTF) != 0;
          if (!raw && IsPictureFont(f->FontName))
            // A check-box cell's box and the like: the bytes of the picture font.
            RtfWritePictureFontText(s_, part, item->IsUnicode(), v_.GetStyleCodePage(ts),
                                    (options_ & kxroAnsiFallback) != 0);
          else if (item->IsUnicode())
            RtfWriteUnicode(s_, part, v_.GetStyleCodePage(ts), raw,
                            (options_ & kxroAnsiFallback) != 0);
          else
            // In a double-byte code page the bytes 149 and 160 belong to a character pair: they
            // are escaped as bytes, never as the bullet and non-breaking space symbols.
            Put(s_, RtfEscapeText(part, raw, !IsDoubleByteCodePage(v_.GetStyleCodePage(ts))));
        }
        // Raised text ends where it ends: a common reader keeps it raised across "\\plain"
        // and then drops every letter after it, up to and with the paragraph's end. An empty
        // raised item ends it after its paragraph's end, which takes its look.
        const bool empty = isText && text.empty();
        if (f->VShift > 0) {
          if (empty)
            noSuperSubOwed = true;
          else
            Put(s_, "\\nosupersub ");
          curStyle = -1;
        }
      }
    }
    // A table that wrote rows leaves the paragraph of the next item open (the state bit).
    tableEnded = style == kxsTable && firstPara();
    endsEmpty = isText && text.empty();
  }
  closeField();
  v_.State &= ~Cardinal(kxsfRtfNoParagraphBreak);
}

}  // namespace

bool TkxCustomValue::WriteRTFToStream(TStream& stream, const std::string& path,
                                      bool selectionOnly, Integer level, TColor backColor,
                                      TRtfTables* tables, double twipsPerPixel) {
  try {
    if (selectionOnly)
      if (TkxCustomValue* sub = GetActiveSubValue())
        if (sub != this)
          return sub->SaveRTFToStream(stream, path, true, level, backColor, tables, twipsPerPixel);
    TFormat* sheet = GetStyle();
    if (!sheet) return false;
    Integer first = 0, last = -1, fo = 0, lo = 0;
    TkxCustomValue *fi = nullptr, *li = nullptr;
    GetOutputRange(selectionOnly ? 1 : 0, first, last, fo, lo, fi, li);
    if (first < 0 || last >= ItemCount() || first > last) return true;
    std::unique_ptr<TRtfTables> own;
    if (level <= 0 || !tables) {
      own = std::make_unique<TRtfTables>();
      tables = own.get();
      twipsPerPixel = GetTwipsPerPixel();
    }
    TRtfWriter w(*this, stream, sheet, *tables, level, twipsPerPixel, path);
    if (level <= 0) {
      w.CollectTables(backColor);
      w.WriteHeader();
      w.WritePageSetup();
    }
    w.WriteItems(selectionOnly, true);
    if (level <= 0) {
      if (NotAddedCheckpoint) w.WriteBookmark(*NotAddedCheckpoint);
      // An empty last paragraph is ended, so that a reader keeps it: the only one of an empty
      // document too.
      if ((last > first || ItemCount() == 1) && ItemStartsParagraph(last) && IsTextItem(last) &&
          GetItemText(last).empty())
        Put(stream, "\\par");
      Put(stream, "}");
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TkxCustomValue::SaveRTFToFile(const std::string& fileName, bool selectionOnly,
                                   TColor backColor, std::string* error) {
  return WriteFileReporting(fileName, error, [&](TStream& s) {
    return SaveRTFToStream(s, ExtractFileDir(fileName), selectionOnly, 0, backColor, nullptr, 0);
  });
}

}  // namespace kx
