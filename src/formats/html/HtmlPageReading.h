#pragma once
// An HTML page from outside, made ready for the office converter that reads it for the import.
// The converter reads some letters and labels differently from what the page means:
//  - a letter beyond the BMP whose code ends in 0000 to 001F (U+20000 to U+2001F, the first
//    Chinese characters of extension B, and their kin of every plane) is lost when the page holds
//    it as it is (in UTF-8, a GB18030 four-byte sequence or UTF-16) and is read as "?" from a
//    numeric character reference; as a pair of references to its UTF-16 surrogates it is read
//    whole, as is every other letter beyond the BMP;
//  - it knows none of the named references of the mathematical letters (&Afr; &Bopf; &ascr;);
//  - it reads a page labelled gb2312 strictly as GB2312, so that the GBK letters of names (堃 喆
//    赟 镕) become other letters; a page labelled big5 without Hong Kong's characters; x-gbk
//    not at all;
//  - it reads a page that declares no charset, in GBK or Big5, as Western text, and a byte-order
//    mark counts less than a charset the page declares.
// So every letter beyond the BMP in the page's text and attribute values, as it stands or as a
// numeric or named reference, becomes the pair of references to its surrogates; the Chinese
// labels become those of the encodings browsers read under them (gb18030, big5-hkscs; GBK's
// one-byte euro sign, which the converter's GB18030 lacks, as its reference); a page
// with a byte-order mark declares its encoding; and a page that declares none gets the
// declaration of what its bytes are (told as the text import tells a text file's); a copy of the
// page reads its pictures from beside the page itself, its links staying as the page writes
// them (a relative target, which the converter would make an address of the copy's folder, is
// marked with kHtmlRelativeLinkMark for the RTF reader to take off). Comments,
// scripts, style sheets and other markup are left as they are; so is a page in an encoding whose
// bytes the markup cannot be told in (ISO-2022, UTF-7, HZ, UTF-16 without its mark).
#include <string>
#include <string_view>

#include "core/TextRoutines.h"

namespace kx {

// The mark before a link's relative target in a page made ready for the converter: a scheme of
// no address, which the converter keeps as it stands.
inline constexpr std::string_view kHtmlRelativeLinkMark = "x-kx-relative:";

// The page as the converter is to read it: the page itself when nothing is to change (Changed,
// when given, tells which). A page read from a copy elsewhere gets BaseUrl (an address ending in
// "/", with no double quote) as the address its relative references to pictures are read
// against, unless it names one itself; its relative links are marked then. The result is at most eight times the page's size and two
// lines longer. Guessed, when given, receives the guess of the encoding of a page that declares
// none (its Class kxteEmpty when nothing was guessed), which the import tells as a text file's.
std::string HtmlPageForConverter(std::string_view page, bool* changed = nullptr, std::string_view baseUrl = {},
                                 TTextEncodingGuess* guessed = nullptr);

}  // namespace kx
