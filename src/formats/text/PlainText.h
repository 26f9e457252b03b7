#pragma once
// Plain text reading and writing of a document. The entry points are members of the document
// data container (TkxCustomValue: SaveTextToStream, SaveTextToFile, LoadTextFromStream,
// LoadTextFromFile, LoadTextWFromStream, LoadTextWFromFile, AddTextBlock, AddTextLines,
// AddTextLinesW); this header adds the free helpers of the unit.
#include <string>
#include <string_view>

#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"

namespace kx {

// The text of a text file's bytes as raw UTF-16 (two bytes a character) when their encoding
// class (DetectTextEncoding) is UTF-16 (the bytes as they are, byte-order mark included, an odd
// last byte left out; big-endian text without a mark byte-swapped), UTF-8 (decoded without its
// byte-order mark, a zero character made "#"), GB18030, Big5 or another language's code page
// (decoded, a zero character made "#"); False for 8-bit text of the code page and for no bytes.
bool TextBytesAsRawUnicode(std::string_view bytes, AnsiString& raw);

// Text from outside (a file, the clipboard, a drop, the input method) arrives with every letter
// it has, whatever text style stands where it goes. The style that holds Text (UTF-16) in place
// of Style: Style itself when it is a Unicode style or its code page has every character of
// Text; else the style like it in the document's character set, found or added, when that code
// page has them (a font that a Word file gave a Western character set would show GBK bytes as
// Latin letters); else a Unicode style that looks like Style, found or added, as the RTF reader
// makes for such text ("Straße" or "한국" in a GBK style would become "Stra#e", "##").
Integer StyleHoldingText(TkxCustomValue& value, Integer style, Integer para,
                         std::u16string_view text);
// What a text file's bytes read as: the code page the text import reads them in, said as a person
// knows it ("GBK", "GB18030", "Big5", "UTF-8", "UTF-16", "Shift-JIS", "Windows-1252"), how many
// of their characters are no character of it (read as "#", in UTF-8 as U+FFFD), and whether
// another encoding would read them about as well (the text may be in it); TextBytesReading also
// how many controls and non-characters the import drops (DropNonDocumentChars).
struct TTextReading {
  std::string CodePage;
  size_t Unconvertible = 0;
  bool Doubtful = false;
  size_t Dropped = 0;
};
TTextReading TextBytesReading(std::string_view bytes);
// The same of a guess already made of the bytes (an undeclared HTML page's).
TTextReading TextReadingOfGuess(std::string_view bytes, const TTextEncodingGuess& guess);
// What the text import tells the person of that reading: nothing when every character converted,
// none was dropped and no other encoding reads the bytes about as well, else which code page it
// took, how many characters it could not read, how many controls and non-characters it dropped,
// and that the text may be in another encoding.
std::string TextReadingNotice(const TTextReading& reading);

// The text of a text file's bytes as raw UTF-16 for Style: TextBytesAsRawUnicode, and 8-bit text
// decoded by the document's code page unless Style keeps its text in that code page (then False:
// the bytes go in as they are).
bool TextFileBytesAsRawUnicode(TkxCustomValue& value, std::string_view bytes, Integer style,
                               Integer para, AnsiString& raw);

// Reads the bytes of a text file into the document by their encoding class: UTF-16 and UTF-8 as
// Unicode text, any other text as 8-bit text in the document's code page, in the style that
// holds them (StyleHoldingText). No bytes add nothing. False on any error.
bool LoadTextBytes(TkxCustomValue& value, std::string_view bytes, Integer style, Integer para,
                   bool asOneParagraph);

}  // namespace kx
