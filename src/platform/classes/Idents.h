#pragma once
// Identifier maps: integer property values that the component stream writes as an identifier when
// the value has a name (colours, font character sets, cursors), and as an integer otherwise.
// Graphics and controls own the types and constants; the name tables live here so that the stream
// reader and writer can use them without depending on those layers.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/rtl/Types.h"

namespace kx {

struct TIdentMapEntry {
  Integer Value;
  const char* Name;
};

struct TIdentMap {
  const TIdentMapEntry* Entries;
  size_t Count;
};

// Name of Value in Map (the first entry with that value); False when it has none.
bool IntToIdent(Integer value, std::string& ident, const TIdentMap& map);
// Value named Ident in Map, compared without regard to ASCII case; False when unknown.
bool IdentToInt(std::string_view ident, Integer& value, const TIdentMap& map);

// TColor ($00BBGGRR; system colours $FF000000 + index): clBlack .. clMenuBar.
const TIdentMap& ColorIdentMap();
bool ColorToIdent(Integer color, std::string& ident);
bool IdentToColor(std::string_view ident, Integer& color);

// TFontCharset: ANSI_CHARSET .. OEM_CHARSET.
const TIdentMap& CharsetIdentMap();
bool CharsetToIdent(Integer charset, std::string& ident);
bool IdentToCharset(std::string_view ident, Integer& charset);

// TCursor: crDefault 0, crNone -1 .. crHandPoint -21, crSizeAll -22.
const TIdentMap& CursorIdentMap();
bool CursorToIdent(Integer cursor, std::string& ident);
bool IdentToCursor(std::string_view ident, Integer& cursor);

}  // namespace kx
