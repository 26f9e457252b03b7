#pragma once
// A number format code as workbook files hold them, read once and then used to show values and
// texts as the programs that write such codes show them.
//
// A code has up to four sections parted by ";": positive, negative, zero and text, or sections
// chosen by conditions ("[<0]"). A section is made of
// - digit placeholders "0" (a digit or 0), "#" (a digit or nothing), "?" (a digit or a blank), and
//   "-" after the decimal point (the decimals, or dashes when they are all 0);
// - a comma between integer placeholders (thousands grouping) or after the last placeholder
//   (each one divides by 1000), a decimal point, "%" (shown, and multiplies by 100);
// - an exponent ("E+00", "e-0"), or a fraction ("# ?/?", "# ??/16");
// - date and time parts: y, m (month, or minute next to an hour or before seconds), d, h, s,
//   fractions of a second ("ss.00"), elapsed times ("[h]", "[mm]"), "AM/PM", "A/P" and
//   "上午/下午", the weekday "aaa"/"aaaa", and the quarter "Q"/"QQ" and the week "WW" that
//   LibreOffice writes;
// - "General", the text placeholder "@", and literals: quoted text, a character after "\" or "!",
//   "_x" (a blank as wide as x), "*x" (a fill, which the cell's text leaves out), and every
//   other character that is no placeholder.
// Brackets give a colour ("[Red]", "[Color10]"), a condition, an elapsed time, or a currency
// symbol and a locale ("[$¥-804]", "[$-409]"): a Chinese locale names months, weekdays, morning
// and afternoon in Chinese, an English one in English, and a code without one takes the
// regional settings' names of months and weekdays and "AM" and "PM".
//
// The reference for what a code shows is LibreOffice's display of the .xls files it writes: a
// negative number whose shown digits are all 0 loses its sign ("0.0%" of -0.0004 is "0.0%"),
// and so does a negative number in a section that is not the first, or in a first section whose
// condition picks the negatives ("[<0]"); halves round away from zero on the number's 15
// significant digits; a clock drops the fraction of a second it does not show, while an elapsed
// time rounds to what it shows and carries it ([h]:mm of 0:59:59.6 is 1:00). A date serial
// below 0 is a day before 1899-12-30 (-1 is 1899-12-29) and the time after its midnight, a
// negative elapsed time a duration with a minus. Codes that other writers of such files put in
// ("!" before a literal, "上午/下午") are read as the literal and the Chinese morning/afternoon
// part they stand for.
//
// A code that asks for what this reader does not know (another calendar or era, native
// numerals, a bracket of no known meaning) is not Known(): it shows numbers as the General
// number, never as a value that reads as another number. So does a date or time code with a
// serial outside the Gregorian calendar's dates up to 9999-12-31 (before 1582-10-15).
//
// Codes, texts and results are UTF-8.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/RegionalSettings.h"
#include "platform/rtl/Types.h"

namespace kx {

// Whether the date serial (days from 1899-12-30) has a date the date and time codes show: from
// 1582-10-15, the first day of the Gregorian calendar, to 9999-12-31.
bool HasDate(double serial);

class TFormatCode {
 public:
  explicit TFormatCode(std::string_view code);
  ~TFormatCode();
  TFormatCode(const TFormatCode&) = delete;
  TFormatCode& operator=(const TFormatCode&) = delete;

  bool Known() const { return known_; }
  // Whether the code has a section for texts (one with "@", or a fourth one).
  bool HasTextSection() const { return textSection_ >= 0; }

  // Value under the code. Color becomes the palette index of the chosen section's colour
  // ("[Red]" 2) and stays as it is when the section names none.
  std::string FormatNumber(double value, Integer& color, const TRegionalSettings& rs) const;
  // Text under the code's text section; the text itself when the code has none.
  std::string FormatText(std::string_view text) const;
  // The text that the code's text section shows as Shown (its literals around the one "@"
  // taken off); false when the section shows no text so.
  bool TextOfShown(std::string_view shown, std::string& text) const;

  // A number under a code that has only a text section ("@", '@" 先生"'), which shows it without
  // the section's literals: every one of its 15 significant digits in full, to the 20th decimal
  // (1E-10 is "0.0000000001"), and above 10^15 in exponent form with all 15 digits
  // ("1.00000000000000E+20").
  static std::string NumberAsText(double value, const TRegionalSettings& rs);
  // The General number: 15 significant digits, the exponent in at least ExpDigits digits. A
  // number whose 15 digits round past the largest double (which would read back as no number)
  // shows the 17 that read back as it: 1.7976931348623157E308.
  static std::string GeneralNumber(double value, Integer expDigits, const TRegionalSettings& rs);

  struct TSection;

 private:
  std::string General(double value, const TRegionalSettings& rs) const;

  std::vector<std::unique_ptr<TSection>> sections_;
  Integer textSection_ = -1;
  bool known_ = true;
  Cardinal locale_ = 0;  // the first locale a bracket names (0: none)
};

}  // namespace kx
