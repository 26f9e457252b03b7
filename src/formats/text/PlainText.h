#pragma once
// Plain text reading and writing of a document. The entry points are members of the document
// data container (TkxCustomValue: SaveTextToStream, SaveTextToFile, LoadTextFromStream,
// LoadTextFromFile, LoadTextWFromStream, LoadTextWFromFile, AddTextBlock, AddTextLines,
// AddTextLinesW); this header adds the free helpers of the unit.
#include "document/model/CustomValue.h"

namespace kx {

// Every NUL byte of ANSI text becomes "#".
void ReplaceNulChars(AnsiString& text);

}  // namespace kx
