#pragma once
// The page setup of the program: the one page record (paper, margins, orientation, printer and the
// print options that the page-setup dialog carries), the page header and footer texts beside it,
// and the page values that the editor's page geometry and painting compute in screen pixels.
// The record lives for the whole run and is not written to any settings file; each document
// carries its own page-setup text (paper code, margins, orientation, the table-borders setting,
// header and footer) at the head of its document string, and loading a document sets those fields.
//
// The page-setup text: nine fields joined by ";" with no trailing separator,
//   paper code;left;top;right;bottom;orientation;table borders;header;footer
// margins in tenths of a millimetre, the borders flag as "-1" or "0", the footer taking everything
// after the eighth ";". A ";" inside the header is written as the two bytes $1F "a" (and a $1F byte
// as $1F "b"), so that it no longer ends the header field: a reader that knows nothing of this
// still finds the footer and every other field where they belong. Neither byte sequence occurs in
// GBK text typed into an edit box.
#include <string>
#include <string_view>

#include "platform/rtl/Types.h"

namespace kx {

struct TPageSetupRec {
  AnsiString PrintRange = "0";  // "0" current page, "-1" all pages, else a page list (50 chars)
  Integer Scale = 100;          // per cent
  bool PrintColHeaders = false;
  bool PrintRowHeaders = false;
  bool PrintGridLines = true;
  Word ColorMode = 2;  // 1 monochrome, 2 colour
  bool PrintButtonCells = false;
  bool PrintAllCells = false;
  bool PrintHiddenData = false;
  AnsiString HeaderLeft, HeaderCenter, HeaderRight;  // 50 characters each
  AnsiString FooterLeft, FooterCenter, FooterRight;
  bool PrintOnEveryPage = true;
  Integer LeftMargin = 250;  // tenths of a millimetre
  Integer TopMargin = 200;
  Integer RightMargin = 150;
  Integer BottomMargin = 200;
  bool CenterHorizontally = false;
  bool CenterVertically = false;
  AnsiString PrinterName;  // 60 characters; matched as a prefix of an installed printer's name
  Word PaperCode = 9;      // Windows paper number; 256 a paper of user-defined size
  Integer PaperWidth = 2100;   // tenths of a millimetre, portrait sense
  Integer PaperHeight = 2970;  // tenths of a millimetre, portrait sense
  Word PaperSource = 7;        // Windows bin number; 7 automatic selection
  Byte Orientation = 1;        // 1 portrait, 2 landscape
  bool PrintSeparatorLines = false;
};

// The one page record.
TPageSetupRec& PageSetupRec();
// Sets the record, the header and the footer to their start-up values, and forgets the page
// values the editor worked out (PageGlobals).
void InitPageSetupDefaults();
// The page header ("&p/&s &d" at start: page number, page count, date) and footer (empty) texts,
// GBK. The header is the shared settings' PageHeader.
AnsiString& PageHeaderText();
AnsiString& PageFooterText();

// Page values in screen pixels (96 per inch) worked out by the editor: the page height, body
// height and page margins (page geometry), the page count (painting) and the content height.
struct TPageGlobals {
  Integer PageHeight = 0;
  Integer BodyHeight = 0;
  Integer TopMargin = 0;
  Integer BottomMargin = 0;
  Integer PageCount = 0;
  Integer ContentHeight = 0;
};
TPageGlobals& PageGlobals();

// A page length in tenths of a millimetre as screen pixels: Round(length / 2.54 x 0.96).
Integer PageTenthsToPixels(Integer tenths);
// The paper length along the page (height in portrait, width in landscape).
Integer PaperLengthTenths(const TPageSetupRec& rec);

// The page of a page record in page pixels (96 per inch), margins to the tenth of a millimetre.
// The editor's layout, its page marks and caret page, preview, printing and the PDF export all
// take the page from here, so that they cut the document into the same pages.
struct TPageGeometry {
  Integer PaperWidth = 0;   // across the page as it is turned (landscape: the paper's height)
  Integer PaperHeight = 0;  // along the page
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  Integer TextWidth = 0;   // the paper across less the two margins, rounded once
  Integer BodyHeight = 0;  // PaperHeight less the top and bottom margins
};
TPageGeometry PageGeometryOf(const TPageSetupRec& rec);

// The fields of a page-setup text.
struct TPageSetupText {
  Word PaperCode = 9;
  Integer LeftMargin = 0;
  Integer TopMargin = 0;
  Integer RightMargin = 0;
  Integer BottomMargin = 0;
  Byte Orientation = 1;
  bool TableBorders = true;
  AnsiString Header;
  AnsiString Footer;
  // The paper's size (tenths of a millimetre, portrait sense) of a paper that its code does not
  // name (a paper without a Windows paper number, or of user-defined size); 0 when not carried.
  Integer PaperWidth = 0;
  Integer PaperHeight = 0;
};

// The text of the current page record, table-borders setting, header and footer.
AnsiString BuildPageSetupText();
AnsiString BuildPageSetupText(const TPageSetupText& fields);
// Parses a whole page-setup text without applying anything. A number field that is no integer
// raises EConvertError "'%s' is not a valid integer value", a bad field 7 "'%s' is not a valid
// boolean value"; a missing field reads as empty (and so fails as a number). The paper code is
// the number's low 16 bits and the orientation its low 8 bits; the bits above them carry the
// size of a paper that the code does not name (its width above the code, its height above the
// orientation), which a reader that cuts the two numbers to 16 and 8 bits passes over.
TPageSetupText ParsePageSetupText(std::string_view text);
// Stores parsed fields into the page record, the table-borders setting, header and footer; a
// known paper code sets the paper size too, another paper takes the size the text carries (a
// text without one keeps the record's size).
void ApplyPageSetupFields(const TPageSetupText& fields);
// Parses the whole text first, then applies it: a bad field changes nothing.
void ApplyPageSetupText(std::string_view text);
// Sets the record's paper to one of Width x Height twips as it stands on the page (wider than
// high: landscape): a known paper of that size (to a millimetre) by its code, another by its size
// (user-defined). False, and nothing changed, for a size of 0 or beyond any paper (5 m a side).
bool SetPaperOfTwips(TPageSetupRec& rec, Integer width, Integer height);

}  // namespace kx
