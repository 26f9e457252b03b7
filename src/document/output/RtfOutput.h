#pragma once
// The pieces of RTF output that the items' own RTF shares with the document's RTF writer
// (formats/rtf/RtfWriter.cpp): the option bits, the tables built for one top-level call (colours,
// fonts, list numbers), the picture encoders and the character properties of a list level font.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/KxLists.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Types.h"

namespace kx {

class TStream;
class TGraphic;
class TCustomImageList;
class TFont;
class TkxCustomValue;

// RTF option bits (the document's GetRtfOptions).
enum : Byte {
  kxroStyleSheet = 0x02,    // the style sheet and style references
  kxroAnsiFallback = 0x04,  // "\uc1" and an ANSI fallback after each "\u"
  kxroWmfForEmf = 0x08,     // enhanced metafiles as Windows metafiles
  kxroJpeg = 0x10,          // JPEG pictures as JPEG
  kxroBitmaps = 0x20,       // other graphics as device-independent bitmaps
  kxroEmf = 0x40,           // other graphics as enhanced metafiles
};

struct TRtfFontEntry {
  AnsiString Name;
  Integer Charset = 0;
  WideString NameW;  // the whole name when GBK cannot hold it
};

// The tables of one top-level call, shared with the nested calls of table cells.
struct TRtfTables {
  TMyRGBs Colors;                   // entry 0 is clWindowText, the default colour
  TkxIntList StyleFonts;            // per text style: its index in Fonts
  TkxIntList ListCounts;            // per list style: override count, then its first \ls number
  TkxIntList ListIds;               // per list style: the list id of the list table
  // The \ls number of each list marker that the list table gave an override of its own: a
  // marker that restarts its list's numbering and the markers that count on from it.
  std::unordered_map<const void*, Integer> MarkerOverrides;
  std::vector<TRtfFontEntry> Fonts;  // added to only through AddFont, which indexes them
  // The bookmarks written so far, in table cells too: a checkpoint without a name is named by a
  // blank and this number, so that the names stay unique in the file.
  Integer Bookmarks = 0;
  // The index of a font (found by name ignoring case, with the same charset), added when absent;
  // a picture font (Wingdings, Wingdings 2) takes the symbol charset. Whole is the name whole when
  // GBK cannot hold it (two such names differ by their whole forms).
  Integer AddFont(const AnsiString& name, Integer charset, const WideString& whole = {});

 private:
  // Each font's index by its charset and upper-case name: every text style adds its font, so a
  // search through the list would make a sheet of many fonts cost the square of their number.
  std::unordered_map<std::string, Integer> fontIndex_;
};

// The index of a colour in the colour table; 0 (the default colour) when it is not there.
Integer RtfColorIndex(const TRtfTables& tables, TColor color);

// 1440 / the vertical pixels per inch used for layout.
double GetTwipsPerPixel();

// The pictures the RTF writer wrote from their pixels on this thread since the last take, their
// data having passed what a reader takes (MaxGraphicBytes), and of those the ones scaled down.
struct TRtfPicturesFitted {
  Integer Pictures = 0;
  Integer ScaledDown = 0;
};
TRtfPicturesFitted TakeRtfPicturesFitted();
// What an export says of them ("" for none).
std::string RtfPicturesFittedNotice(const TRtfPicturesFitted& fitted);

// "{\pict ...}" of a graphic (nothing for nil); overrides above 0 scale the picture. A picture
// whose data would pass MaxDataBytes (what a reader takes, MaxGraphicBytes) goes from its pixels
// in a form that fits, shown at the same size (counted for TakeRtfPicturesFitted).
void WriteRtfPicture(TStream& stream, TGraphic* graphic, Integer widthOverride,
                     Integer rtfOptions, Integer heightOverride, double twipsPerPixel,
                     Int64 maxDataBytes = MaxGraphicBytes);
// "{\pict ...}" of one image of an image list (nothing when the index is outside the list).
void WriteRtfImageListPicture(TStream& stream, TCustomImageList* imageList, Integer imageIndex,
                              Integer rtfOptions);
// The character properties of a list level font ("\f%d", styles, "\fs%d", "\cf%d").
AnsiString RtfFontProps(const TFont& font, TRtfTables& tables);
// The \ls number of a list marker: the override the list table gave it, else its list's first.
Integer RtfMarkerOverride(const TRtfTables& tables, const void* marker, Integer listNo);
// The nesting text of a paragraph inside tables: "" at level 0, "\intbl\itap1" at 1, "\itap%d".
AnsiString RtfNestingText(Integer level);

}  // namespace kx
