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
  ansi = WideToAnsi(text);
  if (AnsiToWide(ansi) == text)
    whole.clear();
  else
    whole = WideString(text);
}

void SetWholeTextUtf8(AnsiString& ansi, WideString& whole, std::string_view utf8) {
  SetWholeText(ansi, whole, Utf8ToWide(utf8));
}

std::string WholeTextUtf8(const AnsiString& ansi, const WideString& whole) {
  return WideToUtf8(WholeText(ansi, whole));
}

bool GbkHoldsText(std::u16string_view text) { return AnsiToWide(WideToAnsi(text)) == text; }

void ReadWholeText(TReader& reader, AnsiString& ansi, WideString& whole) {
  const TValueType t = reader.NextValue();
  if (t == vaUTF8String || t == vaWString) {
    SetWholeText(ansi, whole, reader.ReadWideString());
    return;
  }
  ansi = reader.ReadString();
  whole.clear();
}

void WriteWholeText(TWriter& writer, const AnsiString& ansi, const WideString& whole) {
  if (WholeTextCounts(ansi, whole))
    writer.WriteUTF8String(WideToUtf8(whole));
  else
    writer.WriteString(ansi);
}

}  // namespace kx
