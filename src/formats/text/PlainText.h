#pragma once
// Plain text reading and writing of a document. The entry points are members of the document
// data container (TkxCustomValue: SaveTextToStream, SaveTextToFile, LoadTextFromStream,
// LoadTextFromFile, LoadTextWFromStream, LoadTextWFromFile, AddTextBlock, AddTextLines,
// AddTextLinesW); this header adds the free helpers of the unit.
#include <string_view>

#include "document/model/CustomValue.h"

namespace kx {

// Every NUL byte of ANSI text becomes "#".
void ReplaceNulChars(AnsiString& text);

// The text of a text file's bytes as raw UTF-16 (two bytes a character) when their encoding
// class (DetectTextEncoding) is UTF-16 (the bytes as they are, byte-order mark included, an odd
// last byte left out; big-endian text without a mark byte-swapped) or UTF-8
// (decoded without its byte-order mark, a zero character made "#"); False for 8-bit text and for
// no bytes.
bool TextBytesAsRawUnicode(std::string_view bytes, AnsiString& raw);

// A text file's characters arrive as they were decoded, whatever text style stands where they
// go. The style that holds Text (UTF-16) in place of Style: Style itself when it is a Unicode
// style, keeps its text in the document's code page, or its code page has every character of
// Text; otherwise the style like it in the document's character set, found or added (a font
// that a Word file gave a Western character set would show GBK bytes as Latin letters).
Integer StyleHoldingText(TkxCustomValue& value, Integer style, Integer para,
                         std::u16string_view text);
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
