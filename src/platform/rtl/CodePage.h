#pragma once
// Code pages: the ANSI code page 936 (GBK), UTF-16 and UTF-8, converted through iconv without any
// dependence on the process locale. Characters that do not convert become "#".
#include <string>
#include <string_view>

#include "platform/rtl/Types.h"

namespace kx {

constexpr Integer CP_ACP = 936;  // the system's ANSI code page
constexpr Integer CP_GBK = 936;
constexpr Integer CP_UTF8 = 65001;
constexpr Integer CP_LATIN1 = 1252;
// Chinese text of other programs: GB18030 (GBK, pairs GBK has not and four-byte sequences for
// every other character; GBK's one-byte euro sign reads as the euro sign in it too) and Big5
// (traditional Chinese as Windows maps it, with Hong Kong's supplementary characters: decoded
// only, a pair that is no character taking both its bytes).
constexpr Integer CP_GB18030 = 54936;
constexpr Integer CP_BIG5 = 950;

// ANSI (code page 936 unless another is named) to UTF-16 and back. Unconvertible, when given,
// counts the characters that became "#" (U+FFFD in UTF-8) as no character of the code page.
WideString AnsiToWide(std::string_view ansi, Integer codePage = CP_ACP, size_t* unconvertible = nullptr);
AnsiString WideToAnsi(std::u16string_view wide, Integer codePage = CP_ACP);

// The OEM code page of the system (that of the Chinese system: the ANSI one) and OEM text made
// ANSI.
constexpr Integer CP_OEMCP = 936;
AnsiString OemToAnsi(std::string_view oem);

// UTF-8 to and from UTF-16 and ANSI. Malformed UTF-8 sequences become U+FFFD (or "#" in ANSI).
WideString Utf8ToWide(std::string_view utf8);
UTF8String WideToUtf8(std::u16string_view wide);
UTF8String AnsiToUtf8(std::string_view ansi, Integer codePage = CP_ACP);
AnsiString Utf8ToAnsi(std::string_view utf8, Integer codePage = CP_ACP);
// The UTF-8 character at byte I; I moves past it. A malformed sequence gives U+FFFD and moves
// over its longest valid start (at least one byte), so that each broken piece is one replacement
// character, as Utf8ToWide makes it; Malformed, when given, tells it from a U+FFFD of the text.
char32_t DecodeUtf8Char(std::string_view utf8, size_t& i, bool* malformed = nullptr);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates, code points above
// U+10FFFF or cut sequences); MULTIBYTE, when given, tells whether a character of more than one
// byte is among them.
bool IsWellFormedUtf8(std::string_view utf8, bool* multiByte = nullptr);
// Length in bytes of the UTF-8 character starting at byte index I (1 to 4, never past the end;
// a stray continuation byte counts as one).
size_t Utf8CharLength(std::string_view utf8, size_t i);

// Whether the code page has double-byte characters (Chinese, Japanese, Korean), whose bytes
// from 0x81 up may be the lead or trail byte of a pair. Code page 0 stands for the ANSI one.
bool IsDoubleByteCodePage(Integer codePage);

// A text kept in an 8-bit field that must not lose a letter (a table cell's parameter): the code
// page's bytes, byte for byte, when the code page holds every letter of it, else the marker byte
// 0xFF (which no GBK text holds) followed by the text in UTF-8. The readers of the field take both
// forms; the stream writes the second as a UTF-8 string, which older readers narrow
// (TWriter::WriteWholeText, TReader::ReadWholeText). Texts kept in GBK with their whole form
// beside (platform/classes/WholeText.h) are stored in the same form.
constexpr char kWholeTextMarker = '\xFF';
AnsiString WholeText(std::u16string_view text);
// Whether GBK holds every letter of Text (WholeText gives GBK bytes).
bool GbkHoldsText(std::u16string_view text);
AnsiString WholeTextFromUtf8(std::string_view utf8);
// Whether the field holds the UTF-8 form.
bool IsWholeTextUtf8(std::string_view field);
// The field's text in either form (a field of neither form reads as the code page's bytes).
WideString WholeTextToWide(std::string_view field);
UTF8String WholeTextToUtf8(std::string_view field);

// The characters of a double-byte code page's pairs: entry (lead - 0x81) * 191 + (trail - 0x40)
// for every lead byte 0x81-0xFE and trail byte 0x40-0xFE, 0 where the pair is no character of
// the code page (user-defined pairs give their private-use characters).
constexpr size_t kDoubleBytePairCount = 126 * 191;
std::u16string DoubleBytePairChars(Integer codePage);
// The same as code points: characters beyond the BMP too (0 where the pair is none).
std::u32string DoubleBytePairCodes(Integer codePage);

// GBK byte helpers: a character is one byte below 0x80, else a lead byte 0x81-0xFE followed by a
// trail byte 0x40-0xFE other than 0x7F.
bool IsGbkLeadByte(Byte b);
bool IsGbkTrailByte(Byte b);
// Number of characters in an ANSI text (a lead byte without a valid trail counts as one).
Integer AnsiCharCount(std::string_view ansi);
// Length in bytes of the character starting at byte index I (1 or 2).
// Whether a stray 0xFF, which no GBK text holds, stands at I + 1 between a pair's lead byte at I
// and its trail byte: the GBK and GB18030 readings take the pair and a "#" after it.
bool GbkStrayByteInPair(std::string_view ansi, size_t i);
Integer AnsiCharLength(std::string_view ansi, size_t i);
// True when byte index I (0-based) starts a character, false when it is the trail of a pair.
bool IsAnsiCharStart(std::string_view ansi, size_t i);
// The largest cut <= MaxBytes that does not split a double-byte character.
size_t AnsiSafeCut(std::string_view ansi, size_t maxBytes);

}  // namespace kx
