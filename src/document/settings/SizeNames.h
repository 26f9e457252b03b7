#pragma once
// Constants and small conversions shared by the editor, the tables and the application: the
// font-size names of the font-size box with their heights, the Chinese date and time styles of
// date and time cells, Chinese numerals, the escaping of 8-bit text for RTF font names, the
// message texts of the table and search commands and a few shared settings. The Chinese texts are
// GBK (code page 936) bytes.
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/rtl/Types.h"

namespace kx {

constexpr Integer FontSizeCount = 33;
// Entry I: the size name, and "height;points" ("" for the name "7", which has no height).
const AnsiString& FontSizeName(Integer index);
const AnsiString& FontSizeValue(Integer index);

// Height -13 and points 10 unless Name is one of the size names (exact, first match) with a
// height entry; then the entry's two numbers.
void FontSizeNameToHeight(const AnsiString& name, Integer& height, Integer& points);
// The first name (table order) whose height text equals HeightText; empty when none. An empty
// text finds nothing (the name "7" has no height).
AnsiString FontHeightToSizeName(const AnsiString& heightText);

// A date text (the regional short date form, or the same with "-" for "/") in one of the 13
// date styles; an empty text gives blanks for the numbers. Raises EConvertError when the text is
// no date in either form.
AnsiString FormatDateText(const AnsiString& dateText, Integer style);
// A time of day in one of the 10 time styles. Twelve-hour forms count 0:xx as 12 AM and 12:xx as
// PM; clock forms ("H:NN") show minutes and seconds with two digits.
AnsiString FormatTimeText(Integer style, TDateTime time);
// Chinese numerals: digit by digit ("○" for 0) or, in tens mode, with "十" after the first digit
// of a two-digit number (a leading 1 left out). Zero is "零" in tens mode and "○" in digit mode.
AnsiString ChineseNumeral(Integer n, bool tensMode);
// Bytes of $80 and more become \'hh; then the whole text is lower-cased.
AnsiString RtfEscapeHighBytes(const AnsiString& text);
// Every byte for which Escape answers True becomes "\'" and its two lower-case hexadecimal digits;
// the other bytes stay.
AnsiString RtfEscapeBytes(const AnsiString& text, bool (*escape)(Byte));

// Message texts of the table and search commands (the translation file may replace them), UTF-8
// as the translation file's reader gives them.
struct TSharedMessages {
  std::string CannotInsertSheetInCell = "can not insert a sheet in a cell";
  std::string AlreadyExists = "already exists";
  std::string Error = "Error";
  std::string Information = "Information";
  std::string SelectTableFirst = "please select table first.";
  std::string SelectCellFirst = "please select cell first.";
  std::string DocumentEmpty = "the document is empty.";
  std::string TableNotExist = "table does not exist.";
  std::string SelectTableOrCell = "please select a table or cell first.";
  std::string CellNotExist = "the cell does not exist.";
  std::string CellOutOfBounds = "the cell is out of bounds.";
  std::string Replacements = "replacements";
  std::string StringNotFound = "Search string not found";
};
TSharedMessages& SharedMessages();

// Captions of the small dialogs of the editor, the tables and the application shell, read from
// the translation file (empty until one is read), UTF-8 as the file's reader gives them. Dialogs
// put them in place of their built-in captions only while SharedSettings().TranslationsLoaded is
// set.
struct TDialogTexts {
  std::string BtnOK, BtnCancel, BtnAdd, BtnDelete, BtnInsert, BtnClose;
  // Chart wizard.
  std::string FChart, ValueListTitles, ChartTitle, ChartWidth, ChartHeight, BtnApply, ChartType,
      ComboChartTypeItems;
  // Cell type, combo-box items, tree nodes and check-box caption dialogs.
  std::string FCellType, ListCellTypeItems, DateFormat, TimeFormat, BtnParamSet, FComboBoxItems,
      GroupBoxNewItem, GroupBoxItemList, FTreeNodes, GroupBoxNodesList, GroupBoxItemText,
      BtnSameNode, BtnSubNode, FCheckBoxCap;
  // Symbol picker: its caption, its ten pages, the font label.
  std::string FSymbol, TabSheet[10], LabelFontName;
  // Page setup.
  std::string FPageSetup, TabSheetPrinter, TabSheetPageMargin, TabSheetHeaderFooter,
      GroupBoxPrinter, LabelPrinterName, BtnPrinterPro, GroupBoxPaper, LabelPaperSize,
      LabelPaperSizeWidth, LabelPaperSizeHeight, GroupBoxOrientation, OrientationV, OrientationH,
      GroupBoxPreView, GroupBoxPaperSource;
  // Hint and hyperlink dialogs.
  std::string FHint, LabelHint, FHttp, LabelShow, LabelHttp;
  // Row and column size dialog: Size[0] is "Size.caption1" ... Size[9] "Size.caption10".
  std::string Size[10];
};
TDialogTexts& DialogTexts();

// One key of the translation file: the key as read (trailing blanks included), its default and
// the shared text it fills (a dialog text or a message text).
struct TTranslationKey {
  std::string Key;
  std::string Default;
  std::string* Text;
};
// The 84 keys in reading order.
const std::vector<TTranslationKey>& TranslationKeys();
// A translated list ("Pie;Bar"): one line per entry separated by ";".
void AssignTranslatedList(const std::string& text, TStrings& lines);

// Settings shared by the editor, tables, printing and the translation file, with their values at
// start.
struct TSharedSettings {
  AnsiString PageHeader = "&p/&s &d";
  bool TableBorders = true;         // carried in the page-setup text
  bool TableInsertOption = true;    // read when a table is inserted
  bool TableMouseOption = true;     // read by the table's mouse handling
  bool TranslationsLoaded = false;  // dialogs translate their captions only when set
  bool Printing = false;            // set around print and preview
  bool ResizeFrameMade = false;     // set when an item resize frame is made
  bool ReadOnlyCells = false;       // the cell being edited in place refuses content changes
  bool Pasting = false;             // set while the editor pastes: new tables mark themselves
  bool TablePasted = false;         // a table was made while pasting
  // Set by the editor's copy while it copies a block of several table cells: the clipboard then
  // gets the block's text (each cell's text and a TAB, each row ended by CR LF) and no native
  // format. The text is kept in UTF-16, every letter of the cells; the 8-bit text format gets it
  // in the code page. The text stays after the copy: while the clipboard holds it, a paste knows
  // it for the copied block, which no single cell takes.
  bool CopyingCellBlock = false;
  WideString CopiedCellsText;
};
TSharedSettings& SharedSettings();

class THintWindow;
class TControl;
// The one hint window of the program: items show their hints in it, tables their size hints.
// Created without owner at start-up and freed at the end; nil outside that time.
THintWindow* SharedHintWindow();
void CreateSharedHintWindow();
void FreeSharedHintWindow();
// Shows an item hint for the mouse over Host: the hint last shown is kept in Host's Hint. An
// empty hint takes the shared window off the screen; a hint other than the last one is shown at
// the mouse cursor, 7 pixels wide per character and 15 pixels high.
void ShowItemHintAtCursor(TControl* host, const AnsiString& hint);

}  // namespace kx
