#pragma once
// The small routines with which the writers and readers of the native document stream build and
// take apart its lines: writing lines, hexadecimal forms of bytes, UTF-16 text, graphics and
// components, Int32-length binary blocks, the token readers of header lines, tags and style
// references in text form, and the escaping of line breaks. None keeps state.
//
// Readers of stream data treat it as untrusted: hexadecimal readers stop at the first bad pair,
// block readers check their count against the bytes left, and component readers create only
// registered classes.
#include <string>

#include "core/KxTag.h"
#include "platform/rtl/Types.h"

namespace kx {

class TStream;
class TMemoryStream;
class TGraphic;
class TComponent;
class TWinControl;
class TFormat;
class TCusDatas;
class TkxCustomValue;

// --- Writing

void StreamWriteStr(TStream& stream, const AnsiString& text);
// Text followed by CR LF.
void StreamWriteLine(TStream& stream, const AnsiString& text);
// The text line of a text item. IsUnicode and AsHex: Text holds raw UTF-16 bytes, written as
// hexadecimal (two digits a byte, low byte of each code unit first) and CR LF. IsUnicode without
// AsHex: the raw bytes ended by 29 20 (U+2029). Otherwise the bytes and CR LF.
void WriteItemText(TStream& stream, const AnsiString& text, bool isUnicode, bool asHex);

AnsiString StrToHex(const std::string& bytes);
AnsiString StreamToHex(const TMemoryStream& stream);
// Four digits a UTF-16 code unit, most significant first.
AnsiString WideToHex(const WideString& text);
AnsiString GraphicToHex(TGraphic& graphic);
AnsiString ComponentToHex(TComponent* component);
// A binary block: an Int32 count, then the graphic's (component's) bytes. The count is written as
// a placeholder first and patched afterwards; the stream ends up after the data.
void WriteGraphicBlock(TStream& stream, TGraphic& graphic);
void WriteComponentBlock(TStream& stream, TComponent* component);

// A decimal integer tag, or with string tags a quoted text ("0" for an empty or missing one).
AnsiString TagToText(bool stringTags, const TkxTag& tag);
// A decimal style number, or with UseNames and a number of 0 or more the quoted style name.
AnsiString StyleNoToText(TFormat* styleSheet, bool useNames, Integer styleNo);
AnsiString ParaNoToText(TFormat* styleSheet, bool useNames, Integer paraNo);
// The whole names of a record's text and paragraph style references (StyleNo, ParaNo; -1 for
// none): when a reference by name could find another style by the GBK name it is written with (a
// name GBK cannot hold, or one that narrows as such a name does), one quoted token for each
// reference (the in-place whole form, WholeTextField, of a name GBK cannot hold; empty for a
// name GBK holds, a number or none); else nothing. The references themselves stay GBK names, as
// readers that know no whole names look them up.
AnsiString WholeStyleNamesText(TFormat* styleSheet, bool useNames, Integer styleNo, Integer paraNo);
// The paragraph field of an item header: -1 when ContinuesLine, else ParaNo; names under native
// option $80.
AnsiString ItemParaRefText(Integer paraNo, TkxCustomValue* document, bool continuesLine);
// A text in double quotes, inner quotes doubled.
AnsiString QuoteToken(const AnsiString& text);

// CR becomes byte 1 and LF byte 2 (and back). Bytes 1 and 2 never occur inside a GBK character,
// so texts that hold line breaks travel on one line. A NUL byte is left out: the reader takes it
// for the end of the stream.
AnsiString EscapeLineBreaks(const AnsiString& text);
AnsiString UnescapeLineBreaks(const AnsiString& text);

// --- Reading

// Odd length: False and the stream untouched. Otherwise the stream's size becomes half the
// length and pairs are decoded from the start until one is not hexadecimal; True when all were.
bool HexToStream(const AnsiString& hex, TMemoryStream& stream);
// Odd length: empty; else half the length, decoded until the first bad pair (the rest zero).
std::string HexToStr(const AnsiString& hex);
// A length that is not a multiple of 4: empty; else decoded until the first bad group.
WideString HexToWide(const AnsiString& hex);
// Decodes and loads the graphic whatever the decoding gave; answers the decoding result. An
// exception of the graphic's LoadFromStream passes on.
bool GraphicFromHex(const AnsiString& hex, TGraphic& graphic);
void GraphicFromBytes(const std::string& bytes, TGraphic& graphic);
// An Int32 count and that many bytes; EReadError when the count is negative or more than is left.
void ReadGraphicBlock(TStream& stream, TGraphic& graphic);
// Reads a component stream into Component. With a class name, Component becomes a new instance
// of that registered class (no owner); an unregistered name, a damaged stream or any exception of
// the read gives False with Component nil (an instance created here is freed). A control gets
// Parent as its parent. The hex form also answers False for broken hexadecimal.
bool ReadComponentFromHex(const AnsiString& hex, TComponent*& component,
                          const std::string& className, TWinControl* parent);
bool ReadComponentFromBinary(const std::string& bytes, TComponent*& component,
                             const std::string& className, TWinControl* parent);

// Tokens of a header line; Cursor is a 0-based position in Line and ends after one blank.
bool ReadToken(const AnsiString& line, size_t& cursor, AnsiString& text);
// A decimal integer token: False with Cursor and Value unchanged when it does not start with "-"
// or a digit; False at any character other than a digit, blank or the line end (Cursor there).
bool ReadIntToken(const AnsiString& line, size_t& cursor, Integer& value);
// The vertical alignment parameter of an item's header: the line's end gives 0, else one integer
// token (its low byte).
bool ReadVAlignToken(const AnsiString& line, size_t& cursor, Byte& vAlign);
// A quoted token at the cursor (doubled quotes stand for one), and one blank after it.
bool ReadQuotedTokenAt(const AnsiString& line, size_t& cursor, AnsiString& text);
// A tag: quoted (when allowed and the cursor is at a quote) or a plain token. With string tags an
// unquoted "0" gives a tag without text; with integer tags the token must be an integer.
bool ReadTagToken(const AnsiString& line, size_t& cursor, bool stringTags, bool quotedAllowed,
                  TkxTag& tag);
// The GBK name of a style reference by name (Named False for a number).
struct TStyleRefName {
  bool Named = false;
  AnsiString Name;
};
// A style number, or a quoted name looked up among the text (paragraph) styles (FindStyleByName
// without a whole name), 0 when no style has it. False when the token starts like a number but is
// not one. Name, when given, receives the reference's name.
bool ReadStyleRef(TFormat* styleSheet, const AnsiString& line, size_t& cursor, Integer& styleNo,
                  TStyleRefName* name = nullptr);
bool ReadParaRef(TFormat* styleSheet, const AnsiString& line, size_t& cursor, Integer& paraNo,
                 TStyleRefName* name = nullptr);
// The two whole-name tokens of Names (WholeStyleNamesText); False (both empty) when it holds
// none.
bool SplitWholeStyleNames(const AnsiString& names, AnsiString& text, AnsiString& para);
// The style a reference by name finds among Styles: with a whole-name token (SplitWholeStyleNames)
// the style of that whole name; otherwise (an empty token, or none) the first style of that GBK
// name that GBK holds whole. Failing these, the first style of that GBK name; 0 when none.
Integer FindStyleByName(const TCusDatas* styles, const TStyleRefName& ref, const AnsiString& wholeToken);
// Adds a reading warning (a kxrw flag) to the document's extra options; nothing without a document.
void AddReadWarning(TkxCustomValue* document, Word warning);

}  // namespace kx
