#pragma once
// Number-format ids of the workbook, the classes they fall into, the mapping of a file's format
// strings onto them, the conversions between cell text and numbers, dates, times, currency
// amounts and truth values, column names, and the rendering of a value under a format id.
//
// Cell text is UTF-8, as are the texts these routines give. Every conversion follows the injected
// regional settings; the currency symbol is the settings' CurrencyString.
#include <string>
#include <string_view>

#include "platform/rtl/RegionalSettings.h"
#include "platform/rtl/Types.h"

namespace kx {

// Format ids with a meaning of their own.
constexpr Word fmtGeneral = 0;
constexpr Word fmtPercent = 9;
constexpr Word fmtPercent2 = 10;
constexpr Word fmtShortDate = 14;
constexpr Word fmtTime = 21;
constexpr Word fmtDateTime = 22;
constexpr Word fmtText = 49;        // "@"
constexpr Word fmtDayMonthYear = 164;  // "dd/mm/yy"
constexpr Word fmtDayLongMonthYear = 165;  // "dd\.mmmm\.yy"
constexpr Word BuiltInFormatCount = 50;

// The fixed-decimal number formats: "0" or "#,##0", a decimal point and 1 to 15 zeros. Two
// decimals are the built-in ids 2 ("0.00") and 4 ("#,##0.00"); every other count has an id of its
// own, plain from fmtFixedFirst ("0.0" 166, "0.000" 168 ... "0.000000000000000" 180) and grouped
// from fmtGroupedFixedFirst ("#,##0.0" 181 ...), at decimals - 1 after the first. The writer
// gives their FORMAT records the same ids, so that a file read back keeps them.
constexpr Word fmtFixedFirst = 166;
constexpr Word fmtGroupedFixedFirst = 181;
constexpr Integer MaxFixedDecimals = 15;
// The id of the fixed-decimal format with Decimals (0 to 15) decimals: 1, 2, 3, 4 or an id above.
Word FixedFormatId(Integer decimals, bool grouped);
// The number of decimals of a fixed-decimal format id (1 to 4 and the ids above); -1 for any
// other id.
Integer FixedFormatDecimals(Integer id);
// An id of the range above (not 1 to 4): a format that a file holds as a FORMAT record.
bool IsAddedFixedFormat(Integer id);

// Format strings that a file defines for itself ("yyyy-mm-dd", 'yyyy"年"m"月"d"日"',
// "#,##0;(#,##0)", "0.0%", '[$¥-804]#,##0.00', '@" 先生"', and a file's own string for a built-in
// id, such as a Chinese office's '"￥"#,##0.00;"￥"\-#,##0.00' for 7), unless an engine id shows
// the string as it stands. Each gets an id of its own from fmtCustomFirst, the same id
// for the same string while the program runs. The id answers the class questions
// (IsDateTimeFormat ...) as the engine id the string maps to (its base), shows a value as the
// string says (TFormatCode; as the General number where it cannot), and is written to files as
// that string, character for character; a stored document keeps the base. Strings are UTF-8,
// as a file's format strings are Unicode.
constexpr Word fmtCustomFirst = 0x1000;
constexpr Integer MaxCustomFormats = 4096;
bool IsCustomFormat(Integer id);
// The engine id that a custom id stands for; any other id itself.
Word BaseFormatId(Integer id);
// The file's string of a custom id (UTF-8); empty for any other id.
std::string CustomFormatString(Integer id);
// The engine id of the FORMAT record FileId with string Text (UTF-8): the built-in id itself when
// the record spells a built-in id's string as the engine does, FormatIdOfString's id for a
// string that id shows as it stands (fmtText for "@"), and a custom id for any other string,
// whatever the record's id: the file's string is what its cells show.
Word FormatIdOfFileFormat(std::string_view text, Word fileId);
// The format under which a truth value is written: LibreOffice's code for its truth values
// ("TRUE";"TRUE";"FALSE"), under which it shows a truth value of the file as TRUE or FALSE, as
// Excel and our reader do (under General it shows 1 and 0). Our reader reads the code as
// General.
Word TruthFormatId();
// The text format, built in ("@") or a file's ('@" 先生"').
bool IsTextFormat(Integer id);
// A custom format with a section that shows texts ('@" 先生"', '0;-0;0;"#"@').
bool HasTextSection(Integer id);
// A text as the text section of format Id shows it ("张三" under '@" 先生"' is
// "张三 先生"); the text itself under any other format.
std::string TextUnderFormat(Integer id, const std::string& text);
// The custom id of a fixed-decimal format that shows a positive number with its "+"
// ("\+0.00;\-0.00;0.00"): a typed "+5" keeps its sign in every reader.
Word SignedFixedFormatId(Integer decimals, bool grouped);

// The built-in format string of Id (0 to 49; empty for 23 to 36 and any other id), the two
// added date formats 164 and 165, and the strings of the fixed-decimal formats.
std::string BuiltInFormatString(Word id);

bool IsKnownFormat(Integer id);
bool IsDateTimeFormat(Integer id);
// A date or time format without a time part (14 to 17, 164, 165).
bool IsDateOnlyFormat(Integer id);
// Time formats without a date part (h:mm, h:mm:ss, mm:ss, [h]:mm:ss ...).
bool IsTimeOnlyFormat(Integer id);
bool IsCurrencyFormat(Integer id);
bool IsNumberFormat(Integer id);

// Maps a format string (UTF-8) read from a file onto a format id. FileId is the file's own id of the
// string; it never decides the result, so that a file id equal to one of the engine's ids cannot
// change the meaning of the string. The string is classified by its tokens: quoted text,
// backslash-escaped characters, "_x" and "*x" pairs, double-byte characters and bracketed parts
// (other than elapsed-time brackets such as "[h]") are dropped; date and time tokens are tested
// first, then currency, then number characters. A string whose first section is a fixed-decimal
// format ("0.000000", "#,##0.000_ ;[Red]-#,##0.000") gets that format's id, so that its numbers
// show with their decimals. A string of a text placeholder alone ("@", '@" 先生"') gives
// fmtText; unclassified strings give 0.
Word FormatIdOfString(std::string_view text, Word fileId);
// The engine's id for a built-in file format id that has no format record of its own: ids 0 to
// 49 map onto themselves (ids 23 to 36 as noted below), the CJK date and time formats of the
// file format (27 to 36 and 50 to 58) onto 14, 21 or 22.
Word FormatIdOfBuiltIn(Word fileId);

// Text conversions. None raises; a text that does not convert gives False and a zero value.
bool TextToNumber(std::string_view text, double& value, const TRegionalSettings& rs);
bool IsNumberText(std::string_view text, const TRegionalSettings& rs);
bool TextToInteger(std::string_view text, Integer& value);
bool TextToDate(std::string_view text, double& value, const TRegionalSettings& rs);
bool TextToTime(std::string_view text, double& value, const TRegionalSettings& rs);
bool TextToDateTime(std::string_view text, double& value, const TRegionalSettings& rs);
// A text that typed into a cell would be a number, the one reading of a text as a number wherever
// a formula asks for one (arithmetic, COUNT, the criterion and the cells of COUNTIF): a number
// (TextToNumber), an amount with grouped thousands, the currency symbol or a negative in
// parentheses ("1,234", "￥1,234.50", "(12)"), a percent ("50%"), a date ("2024-01-31",
// "2024/1/31" whatever the settings' date order), a time ("8:30", "8:30 PM"), a date and a time.
bool TypedTextToNumber(std::string_view text, double& value, const TRegionalSettings& rs);
// A typed text read as a number, with what its digits show.
struct TTextNumber {
  double Value = 0;
  Integer Decimals = 0;        // digits after the decimal separator
  bool Grouped = false;        // the whole part in groups of three ("1,234.50")
  bool LongInteger = false;    // an integer that General would not show as typed
  bool TrailingZero = false;   // decimals ending in 0 ("12000.00"), which only a fixed format shows
  bool Plus = false;           // typed with a "+", which only a format that writes it shows
  // The code that shows a number of another form as typed: a percent ("12.5%" 0.0%), an amount
  // with its currency symbol ("￥1,234.50"), an exponent ("1.25E+03"), a date ("2024-01-03"), a
  // time ("08:30") or both; empty for a plain number (TextAsNumber).
  std::string Code;
};

// Reads Text as a plain number that a number format shows exactly as typed (below).
bool TextAsNumber(std::string_view text, const TRegionalSettings& rs, TTextNumber& number);
// Reads Text as a number of another form that a format shows exactly as typed, Code that format:
// a percent, an amount with a currency symbol before or after it (its negative with a minus
// before or after the symbol, or in parentheses), an exponent in upper case with a signed
// exponent ("1.25E+03", "1E+20" as General shows it), a date of three parts ("2024-01-03",
// "03/01/2024", "3.1.2024"), of a month's name ("15-Jan-26", "Jan 15, 2026", "Jan-2026") or of
// Chinese marks ("2024年1月3日", "1月3日"), a time of hours and two-digit minutes and seconds
// ("8:30", "13:45:30", "8:30 PM", "36:00:00" as an elapsed time), and a date with a time after
// it. What a code does not show as it was read is no such number: "3/4", "2024-1", "1e5".
bool TextAsFormattedNumber(std::string_view text, const TRegionalSettings& rs, TTextNumber& number);
// Whether a typed text cell under the format FormatId is a number: the one rule for the record
// the file gets (a number, with a format that shows it as typed when its own is General or Text)
// and for what the formulas read in it. It is one when its text reads as a number shown exactly
// as typed (TextAsNumber, TextAsFormattedNumber) and its format is not a code of a text section
// alone ('@" 先生"'; a code with number sections and a text section takes it as a number); under
// another format, a plain number not when its decimals end in a zero that the format does not
// show (the decimals it shows are compared; a section that shows no digit, such as a zero section
// "-", shows the value too), a number of another form only when the format shows it as typed.
// Any other typed text is a text to the file and to the formulas: a code with a leading zero, a
// long digit string, "3/4".
bool TypedCellNumber(std::string_view text, Integer formatId, const TRegionalSettings& rs, TTextNumber& number);
// The format that shows a typed number (TypedCellNumber) as typed in a cell of its own: the
// number's Code, else a fixed-decimal format of its decimals and grouping ("12000.00" 0.00,
// "1,234.50" #,##0.00), a signed one for a "+", "0" for a long integer, else General.
Word TypedNumberFormat(const TTextNumber& number);
// What a typed text cell is to the file and to the formulas alike (one rule): a number
// (TypedCellNumber), a truth value ("TRUE" or "FALSE" as a sheet shows them), an error value
// ("#N/A" and the other error texts of ErrorText), or a text. Under a code of a text section
// alone ('@" 先生"') every typed text is a text.
enum class TTypedKind : Byte { Text, Number, Truth, Error };
TTypedKind TypedCellKind(std::string_view text, Integer formatId, const TRegionalSettings& rs, TTextNumber& number);
// The number a sheet cell under format Id held whose shown text is Text: Kept (the number the cell
// held, when known) if the format shows it as Text, else a number the text reads as
// (TypedCellNumber's forms, TypedTextToNumber, its digits with either sign) that the format
// shows exactly as Text. False when the format shows no number so.
bool ShownNumber(std::string_view text, Integer formatId, const double* kept, const TRegionalSettings& rs,
                 double& value);
// The text a cell under format Id held whose shown text is Shown: Shown itself under a code
// without a text section, and an empty one (an empty text shows nothing), else the text the
// section shows so ("张三" of "张三 先生" under '@" 先生"'); false when the section shows no text
// so.
bool ShownTextOfFormat(std::string_view shown, Integer id, std::string& text);
// A format id as a code (the file's string of a custom id, the string of a built-in or added one;
// empty for General) and back: the engine's id of a code, the same id for the same code.
std::string FormatCodeOfId(Integer id);
Word FormatIdOfCode(std::string_view code);
// Day serials of the 1900 date system, which counts a 29 February 1900: serial 1 is 1900-01-01,
// 60 the 29 February that never was, 61 1900-03-01, and from there on a serial is the calendar's
// count of days since 1899-12-30 (TDateTime's). DecodeDateSerial gives the date of a whole
// serial below 2958466, January 0, 1900 for one below 1; DateSerialOfDays the serial of a
// calendar day given as TDateTime's days (1899-12-31 is day 0, a day before it keeps its days).
// Every reading of a text as a date (TextToDate and what calls it: a typed cell, a formula's
// text) gives this serial, and the sheet shows days 1 to 60 as this calendar has them.
void DecodeDateSerial(double serial, Word& year, Word& month, Word& day);
double DateSerialOfDays(double days);
// The amount times 10000, rounded.
bool TextToCurrency(std::string_view text, Int64& value, const TRegionalSettings& rs);
bool TextToBoolean(std::string_view text, bool& isTrue);
std::string BooleanText(bool flag);
// Text of a BIFF8 error code (0, 7, 15, 23, 29, 36, 42); empty for any other code.
std::string ErrorText(Integer code);

// The decimal form of a value: general format, 15 significant digits, the settings' decimal
// separator (the form in which the workbook holds numbers as text).
std::string DecimalText(double value, const TRegionalSettings& rs);
// General form with a given precision; ExpDigits is the minimum number of exponent digits.
std::string GeneralText(double value, Integer precision, Integer expDigits,
                        const TRegionalSettings& rs);

// Cell names, rectangles and value rendering.
class TYYs {
 public:
  static Integer EnsureRange(Integer v, Integer lo, Integer hi);
  static std::string ColumnName(Integer index, bool r1c1);
  // Upper-case letters to a column index ("A" 0, "AA" 26); -1 for a text that is not a name.
  static Integer ColumnIndex(std::string_view letters);
  // Renders Value under format Id. Decimals (at most 8) is the minimum number of exponent digits
  // for General and the number of decimals for formats without a template. Color is set to 2
  // (red) for the negative part of the red formats.
  static std::string FormatValue(Integer id, Integer decimals, Integer& color, double value,
                                 const TRegionalSettings& rs);
  // Intersection of two rectangles with inclusive edges; (0, 0, -1, -1) when empty.
  static bool IntersectCells(TRect& r, const TRect& a, const TRect& b);
  static bool CellInRect(const TRect& rect, const TPoint& cell);
  static std::string RowName(Integer index);
  static bool InRange(Integer v, Integer lo, Integer hi);
};

}  // namespace kx
