/*
 * Converts between a pair of strings (code page bytes and their UTF-16 whole form) and the single
 * field that the stream reader and writer carry. The setters all end in SetWholeTextField and the
 * getters all decide through WholeTextCounts, so both directions agree on when the whole form is
 * in use.
 */
#include "platform/classes/WholeText.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/CodePage.h"

namespace kx {

bool WholeTextCounts(const AnsiString& ansi, const WideString& whole) {
  return !whole.empty() && WideToAnsi(whole) == ansi;
}

WideString WholeText(const AnsiString& ansi, const WideString& whole) {
  return WholeTextCounts(ansi, whole) ? whole : AnsiToWide(ansi);
}

void SetWholeText(AnsiString& ansi, WideString& whole, std::u16string_view text) {
  SetWholeTextField(ansi, whole, WholeText(text));
}

void SetWholeTextUtf8(AnsiString& ansi, WideString& whole, std::string_view utf8) {
  SetWholeText(ansi, whole, Utf8ToWide(utf8));
}

std::string WholeTextUtf8(const AnsiString& ansi, const WideString& whole) {
  return WideToUtf8(WholeText(ansi, whole));
}

AnsiString WholeTextField(const AnsiString& ansi, const WideString& whole) {
  return WholeTextCounts(ansi, whole) ? AnsiString(1, kWholeTextMarker) + WideToUtf8(whole) : ansi;
}

// A field without the marker empties whole. Otherwise whole is set first, since ansi is narrowed
// from it; that makes a non-empty pair pass WholeTextCounts afterwards.
void SetWholeTextField(AnsiString& ansi, WideString& whole, std::string_view field) {
  if (!IsWholeTextUtf8(field)) {
    ansi = AnsiString(field);
    whole.clear();
    return;
  }
  whole = WholeTextToWide(field);
  ansi = WideToAnsi(whole);
}

void ReadWholeText(TReader& reader, AnsiString& ansi, WideString& whole) {
  SetWholeTextField(ansi, whole, reader.ReadWholeText());
}

void WriteWholeText(TWriter& writer, const AnsiString& ansi, const WideString& whole) {
  writer.WriteWholeText(WholeTextField(ansi, whole));
}

}  // namespace kx
