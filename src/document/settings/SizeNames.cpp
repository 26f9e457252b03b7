/*
 * Gives the editor its lookups and text conversions: font-size names to heights and back, dates,
 * times and Chinese numerals in numbered styles, and bytes escaped for RTF. The size functions
 * read one table that is converted from UTF-8 to GBK at first use, and the date and time functions
 * build their numeral styles from ChineseNumeral. The rest is state shared by the whole program:
 * messages, settings, dialog captions and one hint window. TranslationKeys ties each key of the
 * translation file to the string in those shared objects that it fills. The hint window must be
 * created before a hint can appear, while the other objects make themselves at first use.
 */
#include "document/settings/SizeNames.h"

#include <algorithm>
#include <array>

#include "platform/controls/HintWindow.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {
// UTF-8 in the source, GBK at run time.
struct TSizeEntry {
  const char* Name;
  const char* Value;
};
// For the plain number names the height is points x 96 / 72, rounded and negated: "14" gives
// 18.67, so -19. The Chinese names don't all follow this: 五号 pairs -14 with 11, while "11" has
// -15, so a height can't be worked out again from the points. Order matters, because searches stop
// at the first match. The list must hold FontSizeCount entries; a shorter one would still compile
// and leave null pointers for TSizeTable to read.
constexpr std::array<TSizeEntry, FontSizeCount> kSizes = {{
    {"7", ""},        {"8", "-11;8"},     {"9", "-12;9"},     {"10", "-13;10"},
    {"11", "-15;11"}, {"12", "-16;12"},   {"14", "-19;14"},   {"16", "-21;16"},
    {"18", "-24;18"}, {"20", "-27;20"},   {"22", "-29;22"},   {"24", "-32;24"},
    {"26", "-35;26"}, {"28", "-37;28"},   {"36", "-48;36"},   {"48", "-64;48"},
    {"72", "-96;72"}, {"初号", "-56;42"}, {"小初", "-48;36"}, {"一号", "-35;26"},
    {"小一", "-32;24"}, {"二号", "-29;22"}, {"小二", "-24;18"}, {"三号", "-21;16"},
    {"小三", "-20;15"}, {"四号", "-19;14"}, {"小四", "-16;12"}, {"五号", "-14;11"},
    {"小五", "-12;9"},  {"六号", "-10;8"},  {"小六", "-9;7"},   {"七号", "-7;5"},
    {"八号", "-7;5"},
}};

// The run-time copy of kSizes. Only the names need converting to GBK; the values are plain ASCII
// and are the same bytes in both encodings.
struct TSizeTable {
  std::array<AnsiString, FontSizeCount> Names;
  std::array<AnsiString, FontSizeCount> Values;
  TSizeTable() {
    for (Integer i = 0; i < FontSizeCount; ++i) {
      Names[size_t(i)] = Utf8ToAnsi(kSizes[size_t(i)].Name);
      Values[size_t(i)] = kSizes[size_t(i)].Value;
    }
  }
};
// Built at the first call and kept until the program ends, so the references that FontSizeName and
// FontSizeValue return stay valid.
const TSizeTable& Sizes() {
  static const TSizeTable table;
  return table;
}

// Brings a UTF-8 literal of this source into the code page of the AnsiString pieces it is joined
// with; joining the raw literal would mix two encodings in one text.
AnsiString G(const char* utf8) { return Utf8ToAnsi(utf8); }

// Pads to at least two characters and never cuts: 5 gives "05", 12 stays "12".
AnsiString Pad2(Integer v) {
  AnsiString s = IntToStr(v);
  return s.size() < 2 ? "0" + s : s;
}
}  // namespace

// The index runs from 0 to FontSizeCount - 1. at() throws std::out_of_range for others, a negative
// index included, since it turns into a huge size_t.
const AnsiString& FontSizeName(Integer index) { return Sizes().Names.at(size_t(index)); }
const AnsiString& FontSizeValue(Integer index) { return Sizes().Values.at(size_t(index)); }

// The name is compared byte for byte, so a Chinese name must come in GBK. 小四 finds "-16;12" and
// gives height -16 and points 12. Both outputs are set before the search, so an unknown name still
// leaves usable numbers.
void FontSizeNameToHeight(const AnsiString& name, Integer& height, Integer& points) {
  height = -13;
  points = 10;
  for (Integer i = 0; i < FontSizeCount; ++i) {
    if (FontSizeName(i) != name) continue;
    const AnsiString& v = FontSizeValue(i);
    size_t semi = v.find(';');
    if (semi == AnsiString::npos) return;  // "7": no height entry, the defaults stay
    height = StrToIntDef(v.substr(0, semi), height);
    points = StrToIntDef(v.substr(semi + 1), points);
    return;
  }
}

// Several names share a height, and the number names stand first in the table: "-16" gives "12"
// and never 小四, and "-7" gives 七号, never 八号. A name turned into a height and back may therefore
// come out as another name.
AnsiString FontHeightToSizeName(const AnsiString& heightText) {
  if (heightText.empty()) return AnsiString();
  for (Integer i = 0; i < FontSizeCount; ++i) {
    const AnsiString& v = FontSizeValue(i);
    size_t semi = v.find(';');
    if (semi != AnsiString::npos && v.compare(0, semi, heightText) == 0 &&
        semi == heightText.size())
      return FontSizeName(i);
  }
  return AnsiString();
}

// Works on the decimal digits from left to right. In tens mode 15 gives 十五 (the leading 1 is
// dropped, 十 is added, then 五), 20 gives 二十 and 21 gives 二十一. Only one 十 is ever written, so tens
// mode suits numbers below 100; the months, days, hours and minutes passed here stay within that.
// Digit mode turns 2024 into 二○二四.
AnsiString ChineseNumeral(Integer n, bool tensMode) {
  static const char* const kDigits[10] = {"○", "一", "二", "三", "四",
                                          "五", "六", "七", "八", "九"};
  if (n == 0) return AnsiString();
  AnsiString digits = IntToStr(n);
  AnsiString out;
  bool several = digits.size() > 1;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') continue;  // a minus sign
    int d = digits[i] - '0';
    bool leading = i == 0 || (i == 1 && digits[0] == '-');
    if (tensMode) {
      if (d == 0) {
        // nothing
      } else if (!(d == 1 && leading && several)) {
        out += G(kDigits[d]);
      }
      // The 十 is added after the first digit even when that digit was dropped, which is how 10
      // becomes a bare 十.
      if (leading && several) out += G("十");
    } else {
      out += G(kDigits[d]);
    }
  }
  return out;
}

// For "2024-3-5", style 1 gives 2024-03-05, style 4 gives 2024年3月5日 and style 8 gives 二○二四年三月五日.
// The text is parsed before the style is looked at, so a bad date raises even for an unknown
// style, which otherwise returns an empty text.
AnsiString FormatDateText(const AnsiString& dateText, Integer style) {
  // Blanks as wide as the numbers they stand for, so an empty date leaves room to write in: style
  // 0 then gives four blanks, a dash, two blanks, a dash and two blanks.
  AnsiString y = "    ", m = "  ", d = "  ", mm = "  ", dd = "  ";
  // The numeral styles of an empty date keep their words only.
  AnsiString yDigits, mTens, dTens;
  if (!dateText.empty()) {
    TDateTime dt = 0;
    // The text is tried unchanged first, so a regional form that itself uses "-" is still read.
    // Only after that is "-" swapped for "/", and this second attempt uses the raising StrToDate,
    // which reports a text that fits neither form.
    if (!TryStrToDate(dateText, dt, DefaultRegionalSettings())) {
      AnsiString dashed = dateText;
      for (char& c : dashed)
        if (c == '-') c = '/';
      dt = StrToDate(dashed);
    }
    Word yy = 0, mo = 0, da = 0;
    DecodeDate(dt, yy, mo, da);
    y = IntToStr(yy);
    m = IntToStr(mo);
    d = IntToStr(da);
    mm = Pad2(mo);
    dd = Pad2(da);
    yDigits = ChineseNumeral(yy, false);
    mTens = ChineseNumeral(mo, true);
    dTens = ChineseNumeral(da, true);
  }
  const AnsiString nian = G("年"), yue = G("月"), ri = G("日");
  switch (style) {
    case 0: return y + "-" + m + "-" + d;
    case 1: return y + "-" + mm + "-" + dd;
    case 2: return m + "-" + d + "-" + y;
    case 3: return mm + "-" + dd + "-" + y;
    case 4: return y + nian + m + yue + d + ri;
    case 5: return y + nian + mm + yue + dd + ri;
    case 6: return y + nian + m + yue;
    case 7: return y + nian + mm + yue;
    case 8: return yDigits + nian + mTens + yue + dTens + ri;
    case 9: return yDigits + nian + mTens + yue;
    case 10: return m + yue + d + ri;
    case 11: return mm + yue + dd + ri;
    case 12: return mTens + yue + dTens + ri;
    default: return AnsiString();
  }
}

// For 13:05:09, style 1 gives 1:05 PM, style 2 gives 13:05:09, style 6 gives 下午1时5分 and style 8
// gives 十三时五分. An unknown style gives an empty text.
AnsiString FormatTimeText(Integer style, TDateTime time) {
  Word h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(time, h, n, s, ms);
  // The twelve-hour form: noon and after are afternoon, and the hour 0 (and 12) is called 12, as a
  // clock shows it. The colon forms write minutes and seconds with two digits, as a clock does;
  // the 时/分 forms write their numbers as they are.
  const bool pm = h >= 12;
  const Integer h12 = h % 12 == 0 ? 12 : h % 12;
  const AnsiString ampm = pm ? "PM" : "AM";
  const AnsiString cnAmPm = pm ? G("下午") : G("上午");
  const AnsiString shi = G("时"), fen = G("分"), miao = G("秒");
  const AnsiString nn = Pad2(n), ss = Pad2(s);
  switch (style) {
    case 0: return IntToStr(h) + ":" + nn;
    case 1: return IntToStr(h12) + ":" + nn + " " + ampm;
    case 2: return IntToStr(h) + ":" + nn + ":" + ss;
    case 3: return IntToStr(h12) + ":" + nn + ":" + ss + " " + ampm;
    case 4: return IntToStr(h) + shi + IntToStr(n) + fen;
    case 5: return IntToStr(h) + shi + IntToStr(n) + fen + IntToStr(s) + miao;
    case 6: return cnAmPm + IntToStr(h12) + shi + IntToStr(n) + fen;
    case 7: return cnAmPm + IntToStr(h12) + shi + IntToStr(n) + fen + IntToStr(s) + miao;
    case 8: return ChineseNumeral(h, true) + shi + ChineseNumeral(n, true) + fen;
    case 9: return cnAmPm + ChineseNumeral(h12, true) + shi + ChineseNumeral(n, true) + fen;
    default: return AnsiString();
  }
}

AnsiString RtfEscapeBytes(const AnsiString& text, bool (*escape)(Byte)) {
  static const char kHex[] = "0123456789abcdef";
  AnsiString out;
  for (char c : text) {
    // char may be signed; without the cast a byte such as $CB would be negative and its shifted
    // value would index before the start of kHex. As a Byte it gives 12 and 11, written as \'cb.
    Byte b = Byte(c);
    if (escape(b)) {
      out += "\\'";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

AnsiString RtfEscapeHighBytes(const AnsiString& text) {
  // Escaping comes first, so LowerCase meets only bytes below $80; the hexadecimal digits are
  // lower-case already.
  return LowerCase(RtfEscapeBytes(text, [](Byte b) { return b >= 0x80; }));
}

// The object lives until the program ends and never moves. TranslationKeys relies on this, as it
// keeps pointers to the strings inside it and inside DialogTexts.
TSharedMessages& SharedMessages() {
  static TSharedMessages messages;
  return messages;
}

TSharedSettings& SharedSettings() {
  static TSharedSettings settings;
  return settings;
}

namespace {
THintWindow* g_sharedHint = nullptr;
}  // namespace

THintWindow* SharedHintWindow() { return g_sharedHint; }

// A second call keeps the existing window, so pointers already taken from SharedHintWindow stay
// valid.
void CreateSharedHintWindow() {
  if (!g_sharedHint) g_sharedHint = new THintWindow(nullptr);
}

void FreeSharedHintWindow() {
  delete g_sharedHint;
  // Cleared so that SharedHintWindow answers null from here on, a repeated call does nothing, and
  // a later create makes a new window.
  g_sharedHint = nullptr;
}

void ShowItemHintAtCursor(TControl* host, const AnsiString& hint) {
  // A hint may carry letters beyond the code page in the whole form (a link's shown text).
  const std::string text = WholeTextToUtf8(hint);
  std::string last;
  // The old hint must be read before SetHint overwrites it, as it is the only record of what was
  // shown last. Without a host, last stays empty and every non-empty hint is shown anew.
  if (host) {
    last = host->GetHint();
    host->SetHint(text);
  }
  THintWindow* window = SharedHintWindow();
  if (!window) return;
  // This test must come before the comparison with last: when the host's hint was already empty,
  // the two texts are equal and the window would stay on the screen.
  if (hint.empty()) {
    window->ReleaseHandle();
    return;
  }
  if (text == last) return;
  // Counted in UTF-16 units, not in the bytes of the UTF-8 text, where a Chinese letter takes
  // three and would make the window three times too wide. Ten letters at (100, 200) give a
  // rectangle reaching to (170, 215).
  const Integer chars = Integer(WholeTextToWide(hint).size());
  const TPoint p = GetCursorPos();
  window->ActivateHint(TRect{p.X, p.Y, p.X + 7 * chars, p.Y + 15}, text);
}

TDialogTexts& DialogTexts() {
  static TDialogTexts texts;
  return texts;
}

// The list is built once, in pieces appended in reading order; a new key must go in at its place
// in that order. Writing through an entry's Text changes the shared message or caption itself. The
// message defaults repeat the start values in TSharedMessages, so a changed wording belongs in
// both.
const std::vector<TTranslationKey>& TranslationKeys() {
  static const std::vector<TTranslationKey> keys = [] {
    TDialogTexts& d = DialogTexts();
    TSharedMessages& m = SharedMessages();
    std::vector<TTranslationKey> k = {
        {"BtnOK.caption", "Ok", &d.BtnOK},
        {"BtnCancel.caption", "Cancel", &d.BtnCancel},
        {"BtnAdd.caption", "Add ", &d.BtnAdd},
        {"BtnDelete.caption", "Delete", &d.BtnDelete},
        {"Btninsert.caption", "Insert", &d.BtnInsert},
        {"Btnclose.caption", "Close", &d.BtnClose},
        {"FChart.Caption", "chart wizard ", &d.FChart},
        {"ValueList1.TitleCaptions", "Value;Label", &d.ValueListTitles},
        {"chartTitle.caption", "chartTitle", &d.ChartTitle},
        {"ChartWidth.Caption", "ChartWidth", &d.ChartWidth},
        {"ChartHeight.caption", "ChartHeight", &d.ChartHeight},
        {"BtnApply.caption", "Apply", &d.BtnApply},
        {"ChartType.Caption", "ChartType", &d.ChartType},
        {"ComboChartType.Items", "Pie;Bar", &d.ComboChartTypeItems},
        {"FCellType.Caption", "CellType", &d.FCellType},
        {"ListCellType.items ", "Text;CheckBox;Combobox;Date;Time;TreeView", &d.ListCellTypeItems},
        {"DateFormat.Caption", "DateFormat", &d.DateFormat},
        {"TimeFormat.Caption", "TimeFormat", &d.TimeFormat},
        {"BtnParamSet.caption", "Param", &d.BtnParamSet},
        {"FComboBoxItems.caption", "ComboBox Items Definition", &d.FComboBoxItems},
        {"GroupBox_NewItem.caption", "New Item", &d.GroupBoxNewItem},
        {"GroupBox_ItemList.caption", "Items List", &d.GroupBoxItemList},
        {"FTreeNodes.caption", "Tree Nodes Definition", &d.FTreeNodes},
        {"GroupBox_NodesList.caption", "Items", &d.GroupBoxNodesList},
        {"GroupBox_ItemText.caption", "Item property", &d.GroupBoxItemText},
        {"BtnSameNode.caption", "New Item", &d.BtnSameNode},
        {"BtnSubNode.caption", "New SubItem", &d.BtnSubNode},
        {"FCheckBoxCap.caption", "CheckBox Caption", &d.FCheckBoxCap},
        {"Error", "Error", &m.Error},
        {"Information", "Information", &m.Information},
        {"StringNotFound", "Search string not found", &m.StringNotFound},
        {"AlreadyExists", "already exists", &m.AlreadyExists},
        {"ErrorInsertSheetInCell", "can not insert a sheet in a cell", &m.CannotInsertSheetInCell},
        {"selectTableFirst", "please select table first.", &m.SelectTableFirst},
        {"selectcellfirst", "please select cell first.", &m.SelectCellFirst},
        {"DocumentIsEmpty ", "the document is empty.", &m.DocumentEmpty},
        {"tablenotexist", "table does not exist.", &m.TableNotExist},
        {"selecttableorcellfirst", "please select a table or cell first.", &m.SelectTableOrCell},
        {"cellnotexist", "the cell does not exist.", &m.CellNotExist},
        {"celloutofbound", "the cell is out of bounds.", &m.CellOutOfBounds},
        {"replacements", "replacements", &m.Replacements},
        {"FSymbol.caption", "Insert Symbol", &d.FSymbol},
    };
    // The keys count from 1 and the array from 0: "TabSheet1.caption" fills TabSheet[0]. These ten
    // stand between the symbol dialog's caption and its font label.
    for (int i = 0; i < 10; ++i)
      k.push_back({"TabSheet" + std::to_string(i + 1) + ".caption", "Insert Symbol", &d.TabSheet[i]});
    std::vector<TTranslationKey> rest = {
        {"LabelFontName.Caption", "Font Name", &d.LabelFontName},
        {"FPageSetup.caption", "Page Setup", &d.FPageSetup},
        {"TabSheetPriner.caption", "Printer", &d.TabSheetPrinter},
        {"TabSheetPageMargin.caption", "Paper Margin", &d.TabSheetPageMargin},
        {"TabSheetHeaderFooter.caption", "Header&Footer", &d.TabSheetHeaderFooter},
        {"GroupBoxPrinter.caption", "Printer", &d.GroupBoxPrinter},
        {"LabelPrinterName.caption", "Name:", &d.LabelPrinterName},
        {"Btn_PrinterPro.caption", "Printer Property", &d.BtnPrinterPro},
        {"GroupBoxPaper.caption", "Paper", &d.GroupBoxPaper},
        {"LabelPaperSize.caption", "PaperSize", &d.LabelPaperSize},
        {"LabelPaperSizeWidth.caption", "Width(0.1mm)", &d.LabelPaperSizeWidth},
        {"LabelPaperSizeHeight.caption", "Height(0.1mm)", &d.LabelPaperSizeHeight},
        {"GroupBoxOrientation.caption", "Orientation", &d.GroupBoxOrientation},
        {"orientationV.caption", "portait", &d.OrientationV},
        {"orientationH.caption", "=landscape", &d.OrientationH},
        {"GroupBoxPreView.caption", "PreView", &d.GroupBoxPreView},
        {"GroupBoxPaper.Source", "Source", &d.GroupBoxPaperSource},
        {"FHint.caption", "set a hint ", &d.FHint},
        {"LabelHint.caption", "hint", &d.LabelHint},
        {"FHttp.caption", "set a http ", &d.FHttp},
        {"LabelShow.caption ", "caption", &d.LabelShow},
        {"LabelHttp.caption ", "linked target", &d.LabelHttp},
    };
    k.insert(k.end(), rest.begin(), rest.end());
    // The keys alternate between the column and the row dialog: 7 and 8 are the two "prior"
    // buttons, 9 and 10 the two "next" buttons.
    const char* const sizes[10] = {"set col size",      "set row size",       "currCol", "CurrRow",
                                   "new col width(mm)", "new row height(mm)", "prior",   "prior",
                                   "next",              "next"};
    for (int i = 0; i < 10; ++i)
      k.push_back({"Size.caption" + std::to_string(i + 1), sizes[i], &d.Size[i]});
    return k;
  }();
  return keys;
}

// Each ";" becomes a line break and SetText splits there, so "Pie;Bar" gives two lines. An entry
// can't contain a ";" itself, and the order of the entries is kept.
void AssignTranslatedList(const std::string& text, TStrings& lines) {
  std::string joined = text;
  std::replace(joined.begin(), joined.end(), ';', '\n');
  lines.SetText(joined);
}

}  // namespace kx
