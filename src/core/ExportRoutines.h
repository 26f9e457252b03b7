#pragma once
// Small routines shared by the writers, the items and the painting code: text helpers, HTML
// text and attribute helpers, RTF escaping. They keep no state.
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/Types.h"

namespace kx {

class TStream;

// HTML writer options read here.
enum : Integer {
  kxhoXhtml = 0x2000,  // quoted attribute values, " /" before the ">" of empty elements
  kxhoUtf8 = 0x4000,
};

// Text.
AnsiString ExpandTabs(std::string_view text, Integer n);
AnsiString ExpandTabsRaw(std::string_view raw, Integer n);
// 1-based position of a byte in the first Length bytes of Buffer, 0 when absent.
Integer FindCharInBuffer(const char* buffer, char ch, Integer length);
// Replaces occurrences until none is left (To must not contain From).
void ReplaceAllText(AnsiString& s, std::string_view from, std::string_view to);
// Replaces every occurrence once, scanning on after each replacement.
void ReplaceAllTextOnce(AnsiString& s, std::string_view from, std::string_view to);
void AppendWithSpace(AnsiString& s, std::string_view word);
// Every "%" followed by two hex digits becomes that byte.
AnsiString UrlDecode(std::string_view s);
// Every "\" becomes "/"; under HTML option $4000 the ANSI path (in CodePage) becomes UTF-8.
AnsiString PathToUrl(std::string_view path, Integer options, Integer codePage);
// The hint as an attribute: format 3 (HTML) ` title="..."` with the hint escaped for an attribute;
// format 4 (RTF) the control word \o and the hint, escaped as an RTF name, in double quotes.
// Empty for an empty hint.
AnsiString MakeHintAttribute(Integer format, std::string_view hint);

// HTML.
AnsiString CharsetToHtmlName(Integer charset);
// The HTML name of a code page (0: the ANSI code page): that of the charset of the code page, or
// "Windows-1252"; empty for a code page without a name.
AnsiString CodePageToHtmlName(Integer codePage);
AnsiString GetEmptyTagClose(Integer options);
AnsiString HtmlBoolAttr(std::string_view name, Integer options);
AnsiString HtmlIntAttr(Integer n, Integer options);
// An attribute value escaped for HTML and, under $2000, in double quotes; a value that is already
// quoted is kept as it is.
AnsiString HtmlQuoteAttr(std::string_view value, Integer options);
// A character as an HTML character reference: those of U+00A0 to U+00FF by their names
// ("&eacute;"), which a reader takes as the character under any page encoding (some take a
// numeric reference below 256 as a byte of the page's own code page, and lose it under GBK);
// every other one by its number ("&#8364;").
AnsiString HtmlCharReference(Cardinal code);
// Text for an attribute value: "&", "<", ">" and the double quote as entities, a control
// character that HTML may not hold as the replacement character.
AnsiString HtmlEscapeAttr(std::string_view text);
// Text content: unchanged when Raw; else "&", "<", ">" and the double quote as entities, and
// runs of blanks keep their width ("  " becomes "&nbsp; " repeatedly).
AnsiString HtmlEscapeAnsi(std::string_view text, bool raw);
Integer HtmlFontSizeClass(Integer points);
// Text as a CSS string in single quotes that nothing in it can end early: every ASCII character
// but letters, digits and the harmless " -_.,/:%+=?#@!~()" becomes a CSS escape ("\\27 " for the
// quote), so the string can stand in a rule, in a style attribute and inside a <style> element.
// Bytes from $80 up pass unchanged: whole characters of the ANSI code page (a double-byte
// character keeps its trail byte), or of UTF-8 when Utf8.
AnsiString CssQuoteString(std::string_view text, bool utf8);
// A font name (text of the ANSI code page, as the style sheet keeps it) for an HTML page written in
// CodePage (0: the ANSI code page; CP_UTF8: UTF-8): each character that the page's code page has is
// written in it, any other as a numeric character reference (HtmlFontFaceText, an attribute value
// with "&", "<", ">" and the double quote as entities) or a CSS escape (CssFontNameString, a CSS
// string as CssQuoteString makes it), so that the page decodes whole; bytes that form no character
// of the ANSI code page become "#". Whole, when given, is the name whole (one GBK cannot hold).
AnsiString HtmlFontFaceText(std::string_view name, Integer codePage, std::u16string_view whole = {});
AnsiString CssFontNameString(std::string_view name, Integer codePage, std::u16string_view whole = {});
AnsiString SymbolToHtmlEntities(std::string_view text);
AnsiString SymbolToHtmlEntitiesW(std::u16string_view text);

// Text in a picture font (Wingdings, Wingdings 2: the box of a check-box cell, "R" ticked and
// $A3 empty in "Wingdings 2"), whose bytes are the font's own pictures and no code-page text.
// IsPictureFont tells such a face. PictureFontToWide gives the characters the text shows (the
// item's raw text, UTF-16 when Unicode); PictureFontToAnsi the same as text of a code page, where
// a box or mark the code page lacks is written as the nearest one it has (a ticked box as a
// filled box, a check mark as "√") and any other as "#"; PictureFontToHtml each character as a
// numeric character reference, whole in any charset. The three take a symbol font of letters too
// (Symbol: its "a" shows "α"), which IsSymbolTextFont tells with the picture fonts.
bool IsPictureFont(std::string_view face);
bool IsSymbolTextFont(std::string_view face);
WideString PictureFontToWide(std::string_view face, std::string_view raw, bool unicode);
AnsiString PictureFontToAnsi(std::string_view face, std::string_view raw, bool unicode,
                             Integer codePage);
AnsiString PictureFontToHtml(std::string_view face, std::string_view raw, bool unicode);
// The box or mark that PictureFontToAnsi writes for C where the code page lacks it; 0 for a
// character that has none.
char16_t NearestPictureChar(char16_t c);

// RTF.
void RtfEscapeControlChars(AnsiString& s, bool bullets);
AnsiString RtfEscapeText(std::string_view text, bool raw, bool bullets);
AnsiString RtfEscapeFieldText(std::string_view text);
// UTF-16 text letter by letter: Put receives the code page's bytes of a letter it holds, or empty
// bytes and the code point of a letter it lacks.
void SplitByCodePage(std::u16string_view text, Integer codePage,
                     const std::function<void(const AnsiString& bytes, char32_t code)>& put);
// Text given in UTF-16 for a destination read in CodePage: letters of the code page as its bytes
// through Escape, the others as \uN? (the group must skip one fallback character after each \u).
AnsiString RtfEscapeTextW(std::u16string_view text, Integer codePage,
                          const std::function<AnsiString(const AnsiString&)>& escape);
// A field instruction's text given in UTF-16 (a link's address): ASCII as it is, every other
// letter as \uN? whatever code page or font the instruction is read in, so that every reader
// takes every letter.
AnsiString RtfEscapeFieldTextW(std::u16string_view text);
// A letter as \uN? (a letter beyond the BMP as its two UTF-16 halves), for a group that skips one
// fallback character after each \u.
AnsiString RtfUnicodeLetter(char32_t code);
AnsiString RtfEscapeName(std::string_view text);
AnsiString RtfBookmarkName(std::string_view text);
void RtfWriteUnicode(TStream& stream, std::string_view raw, Integer codePage, bool noSpecials,
                     bool ansiFallback);
// Text in a picture font (the item's raw text, UTF-16 when Unicode) as the font's bytes ("\'a3"):
// the font table gives such a font the symbol charset, under which every reader takes the bytes
// as the font's own characters. A character that is no byte of the font (neither below $100 nor
// its $F0xx form) is written as RtfWriteUnicode writes it.
void RtfWritePictureFontText(TStream& stream, std::string_view raw, bool unicode, Integer codePage,
                             bool ansiFallback);

}  // namespace kx
