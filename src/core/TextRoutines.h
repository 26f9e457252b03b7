#pragma once
// Text routines shared by all document code. A text item keeps its text as a raw byte string:
// ANSI bytes in a code page, or UTF-16 little-endian (two bytes a character) when the item's
// option bit 3 (value 8) is set. These routines cut, edit, convert and escape such raw strings by
// character, map character sets to code pages and languages, and guess a text file's encoding.
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

constexpr Integer kxRawUnicodeFlag = 8;

inline bool RawIsUnicode(Integer flags) { return (flags & kxRawUnicodeFlag) != 0; }

// Raw text by character (From and At are 1-based character indexes).
Integer RawTextLength(std::string_view text, Integer flags);
AnsiString RawTextCopy(std::string_view text, Integer from, Integer count, Integer flags);
void RawTextDelete(AnsiString& text, Integer from, Integer count, Integer flags);
void RawTextInsert(std::string_view part, AnsiString& text, Integer at, Integer flags);
bool IsRawSpaceAt(std::string_view text, Integer index, Integer flags);
// Pointer to the first of Count UTF-16 characters equal to Ch; nullptr when none or Count is 0.
const WideChar* FindWideChar(const WideChar* buffer, WideChar ch, Integer count);

// Result of passing a text item's text through the style's text transformation: unchanged.
inline AnsiString TransformStyledText(const AnsiString& text, Integer /*style*/) { return text; }

// Text on its way into a document, cut where the native stream would end a line: the pieces
// between paragraph breaks (CR, LF, a CR LF or LF CR pair, U+2029) and line breaks (VT, U+2028),
// each with the break before it (0 none: the first piece; 1 paragraph; 2 line). NUL characters
// are dropped. ANSI text is cut at the ASCII control bytes, which no trail byte of a double-byte
// code page uses.
template <typename S>
struct TTextPiece {
  S Text;
  Byte Break = 0;
};
std::vector<TTextPiece<WideString>> SplitAtLineBreaks(std::u16string_view text);
std::vector<TTextPiece<AnsiString>> SplitAtLineBreaks(std::string_view ansi);
// True when Text (raw UTF-16 when Wide) holds a character that SplitAtLineBreaks cuts at.
bool HasLineBreakChars(std::string_view text, bool wide);
bool HasLineBreakChars(std::u16string_view text);

// Raw UTF-16 and wide strings. An odd byte count raises EmyRichEditError "Inner Error".
WideString RawToWideString(std::string_view raw);
AnsiString WideToRawString(std::u16string_view wide);
void RaiseIfOddLength(std::string_view raw);

// Code-page conversions that never fail the caller: a code page that cannot convert falls back to
// the system's ANSI code page; when that fails too every character becomes "#".
AnsiString AnsiToRawUnicode(Integer codePage, std::string_view ansi);
AnsiString RawUnicodeToAnsi(Integer codePage, std::string_view raw);
UTF8String AnsiToUtf8ByCodePage(Integer codePage, std::string_view ansi);
// The code page of the keyboard: the system's ANSI code page.
Integer GetKeyboardCodePage();
AnsiString KeyboardAnsiToRawUnicode(std::string_view ansi);
// Answers False for every input.
bool CanConvertToCodePage(Integer codePage, std::string_view raw);
// Whether Text, kept as 8-bit text of the code page (RawUnicodeToAnsi), reads back as itself
// (AnsiToRawUnicode): the code page has every one of its characters.
bool CodePageHoldsText(Integer codePage, std::u16string_view text);

// Link and file names from documents: every "%XX" (two hex digits) becomes that byte; anything
// else, a "%" without two hex digits after it included, stays as it is.
std::string PercentDecode(std::string_view text);

// Swaps the bytes of Count UTF-16 characters in place.
void SwapBytes(WideChar* buffer, Integer count);
// Skips a first U+FEFF; a first U+FFFE is skipped and the Count - 1 characters after it are
// byte-swapped in place. Buffer and Count move past the mark.
void SkipByteOrderMark(WideChar*& buffer, Integer& count);
// The encoding classes of a text file.
enum : Integer {
  kxteOddSize = 0,     // an odd number of bytes, not UTF-8: 8-bit text
  kxteUtf16 = 1,       // a UTF-16 byte-order mark of either order, or UTF-16 little-endian
  kxteAnsi = 2,        // 8-bit text in the code page
  kxteEmpty = 3,       // no bytes
  kxteUnreadable = 4,  // the file cannot be opened or read
  kxteUtf8 = 5,        // a UTF-8 byte-order mark, or UTF-8 text
  kxteUtf16BE = 6,     // UTF-16 big-endian without a byte-order mark
  kxteGb18030 = 7,     // GBK with GB18030's four-byte sequences (characters GBK has not)
  kxteBig5 = 8,        // Big5 (traditional Chinese)
  kxteCodePage = 9,    // 8-bit text of another language's code page (TTextEncodingGuess::CodePage)
};
// Whether the bytes are well-formed UTF-8 without zero bytes that hold at least one character
// of more than one byte (plain ASCII is not told apart from the code page).
bool IsMultiByteUtf8(std::string_view bytes);
// Whether the bytes are UTF-8 text: IsMultiByteUtf8 (well-formed through and through), and the
// guess of their encoding (GuessTextEncoding) reads them as UTF-8, more plausible text than any
// other reading (TextEncoding.cpp). Short GBK texts are often well-formed UTF-8 ("3楼"
// is "3¥"), as European UTF-8 is well-formed GBK ("© 2024" is "漏 2024"): the reading as a whole
// decides, by how common its characters are and how they stand (a word in one script, a sign
// apart, a Chinese character among Chinese ones or beside digits).
bool IsUtf8Text(std::string_view bytes);
// The class of a text file's bytes (any class but kxteUnreadable). A UTF-8 byte-order mark
// decides first, then a UTF-16 one (kxteUtf16 for either order); other bytes are read as GBK
// (kxteGb18030 when a character only GB18030 has, a pair or a four-byte sequence, stands among
// them), as Big5, as UTF-8 (without zero bytes, with at least one well-formed character of more
// than one byte; a malformed sequence costs as a byte of no character and reads as U+FFFD, so that
// one bad byte does not turn a whole UTF-8 file into GBK) and as UTF-16 of either order (at an odd
// size without the last byte, which costs as the line end it mostly is), and the most plausible
// reading gives the class (a tie: GBK, kxteAnsi or kxteOddSize). A text of four to eight bytes of
// printable ASCII is UTF-16 only when, with a sign among its bytes, it reads as known Chinese
// words ("0W@W" is "地址"); else it is ASCII.
Integer DetectTextEncoding(std::string_view bytes);
// The class with what else the bytes tell. Besides the Chinese readings, the bytes are read in the
// code pages of other languages the platform's converter holds (Windows-1252, Windows-1254,
// Windows-1251, KOI8-R, KOI8-U, Windows-1258, Windows-874, Windows-1256, Windows-1255, Shift-JIS, EUC-JP,
// EUC-KR) and UTF-16 as Korean: such a reading plainly more plausible than every Chinese one gives
// its class (kxteCodePage and the code page, or UTF-16); one about as plausible as the best leaves
// the guess Doubtful: the bytes may be in another encoding than the one taken.
struct TTextEncodingGuess {
  Integer Class = kxteEmpty;
  Integer CodePage = 0;  // of kxteCodePage
  bool Doubtful = false;
};
TTextEncodingGuess GuessTextEncoding(std::string_view bytes);
// Of a code page of kxteCodePage: its name as a person knows it ("Shift-JIS", "Windows-1252")
// and the label an HTML page declares it by ("shift_jis"); "" for any other.
const char* ForeignCodePageName(Integer codePage);
const char* ForeignCodePageLabel(Integer codePage);
// The same for a file's whole content; kxteUnreadable when it cannot be read.
Integer DetectTextFileEncoding(const std::string& fileName);

Integer CharsetToCodePage(Integer charset);
Integer CharsetToLangId(Integer charset);
// MAKELCID(MAKELANGID(Language, SUBLANG_DEFAULT), SORT_DEFAULT).
Cardinal LanguageToLcid(Integer language);

// Whether a code point may stand in an HTML document as a character: no control character but
// tab, line feed, form feed and carriage return (C0, DEL and C1 are not), no surrogate, and no
// non-character (U+FDD0 to U+FDEF, U+FFFE and U+FFFF of every plane). What may not is written as
// U+FFFD instead.
bool IsHtmlTextChar(Cardinal code);

// Whether a code point is a letter a document's text holds: no C0 control but tab and the line
// ends (LF, VT, FF, CR), and no non-character (U+FDD0 to U+FDEF, U+FFFE and U+FFFF of every
// plane). Every reader of outside text drops what is not one (below; the RTF reader as it reads).
bool IsDocumentTextChar(Cardinal code);
// Text from outside (a text file, the clipboard, a drop, typing, a sheet's cell) made text a
// document holds: a lone half of a surrogate pair and a NUL become "#" (they mark where the text
// held no letter), and every other letter that IsDocumentTextChar refuses, beyond the BMP too, is
// dropped. Returns how many were dropped (LoneHalves, when given, gets how many halves became
// "#"). The 8-bit form takes text of any code page a document keeps: only its C0 controls can be
// such letters, and no trail byte of a double-byte code page is one.
size_t DropNonDocumentChars(WideString& text, size_t* loneHalves = nullptr);
size_t DropNonDocumentBytes(AnsiString& text);
size_t DropNonDocumentUtf8(UTF8String& text);
inline constexpr const char* kHtmlReplacementChar = "&#65533;";

// HTML text: "&", "<", ">" and the double quote become entities, so the output is safe both as
// element text and inside a double-quoted attribute; a character that HTML may not hold becomes
// the replacement character.
void HtmlEscapeAnsiChar(char ch, bool& prevSpace, bool noEscape, AnsiString& out, bool isLast);
// ANSI output with numeric character references for characters above 127.
AnsiString RawUnicodeToHtml(std::string_view raw, bool noEscape);
AnsiString HtmlEntityOf(WideChar ch);
UTF8String RawUnicodeToHtmlUtf8(std::string_view raw, bool plain);

// ASCII letters upper-cased at character starts of double-byte ANSI text (trail bytes kept).
AnsiString UpperAnsiText(const AnsiString& text);

}  // namespace kx
