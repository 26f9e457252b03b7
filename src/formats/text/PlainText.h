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
// last byte left out) or UTF-8
// (decoded without its byte-order mark, a zero character made "#"); False for 8-bit text and for
// no bytes.
bool TextBytesAsRawUnicode(std::string_view bytes, AnsiString& raw);

// Reads the bytes of a text file into the document by their encoding class: UTF-16 and UTF-8 as
// Unicode text, any other text as 8-bit text in the code page. No bytes add nothing. False on
// any error.
bool LoadTextBytes(TkxCustomValue& value, std::string_view bytes, Integer style, Integer para,
                   bool asOneParagraph);

}  // namespace kx
