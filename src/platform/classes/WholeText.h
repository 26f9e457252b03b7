#pragma once
// Texts that a stored form keeps in the program's code page (GBK) beside their whole form.
//
// A text that GBK holds keeps its GBK form alone, written as ever. A text that would lose a letter
// keeps its whole form beside its GBK form (the text narrowed, a "#" for each lost letter), and is
// stored as a UTF-8 String value in its GBK form's place: readers that take every String value as
// GBK read such a value narrowed, which is the GBK form, so older readers see what they saw before
// and files without such values read as before.
//
// The whole form counts only while the GBK form is its narrowed form: code that sets the GBK form
// alone leaves no stale whole form behind.
//
// The stored value is the in-place form of platform/rtl/CodePage.h (WholeText): both forms are
// made one field (WholeTextField), which TWriter::WriteWholeText writes and
// TReader::ReadWholeText reads, as for a field that holds that form itself.
#include <string>
#include <string_view>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Types.h"

namespace kx {

// Whether the whole form counts; the text to show: the whole form when it counts, else the GBK
// form widened.
bool WholeTextCounts(const AnsiString& ansi, const WideString& whole);
WideString WholeText(const AnsiString& ansi, const WideString& whole);
// Sets both forms from Text: the GBK form narrowed, the whole form only when GBK loses a letter.
void SetWholeText(AnsiString& ansi, WideString& whole, std::u16string_view text);
// UTF-8 (as controls give their text) to both forms, and the shown text as UTF-8.
void SetWholeTextUtf8(AnsiString& ansi, WideString& whole, std::string_view utf8);
std::string WholeTextUtf8(const AnsiString& ansi, const WideString& whole);
// Both forms as one field of the in-place form (WholeText in platform/rtl/CodePage.h): the whole
// form's UTF-8 behind the marker when it counts, else the GBK form; and back.
AnsiString WholeTextField(const AnsiString& ansi, const WideString& whole);
void SetWholeTextField(AnsiString& ansi, WideString& whole, std::string_view field);
// GbkHoldsText (whether GBK holds every letter of a text) is in platform/rtl/CodePage.h.

class TReader;
class TWriter;
// Reads a String value into both forms: a UTF-8 or UTF-16 value whole, a GBK one as it stands
// (TReader::ReadWholeText).
void ReadWholeText(TReader& reader, AnsiString& ansi, WideString& whole);
// Writes the whole form as a UTF-8 value when it counts, else the GBK form as a String
// (TWriter::WriteWholeText).
void WriteWholeText(TWriter& writer, const AnsiString& ansi, const WideString& whole);

}  // namespace kx
