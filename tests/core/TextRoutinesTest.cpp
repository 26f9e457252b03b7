#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <cstdio>
#include <fstream>

#include "core/KxErrors.h"
#include "core/TextRoutines.h"
#include "platform/rtl/CodePage.h"

namespace kx {
namespace {

AnsiString Raw(const std::u16string& w) { return WideToRawString(w); }

TEST(PercentDecode, HexPairsBecomeBytesAndEverythingElseStays) {
  const struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"a%20b", "a b"},
      {"%E5%90%88%e5%90%8c.png", "\xE5\x90\x88\xe5\x90\x8c.png"},
      {"100%", "100%"},        // no digits after it
      {"%4", "%4"},            // one digit at the end
      {"%zz%41", "%zzA"},      // not hex, then hex
      {"%%41", "%A"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentDecode(c.in), c.out) << c.in;
  EXPECT_EQ(PercentDecode(std::string_view("%00x", 4)), std::string("\0x", 2));
}

TEST(RawText, ByCharacter) {
  AnsiString w = Raw(u"abcdef");
  EXPECT_EQ(RawTextLength(w, 8), 6);
  EXPECT_EQ(RawTextLength("abc", 0), 3);
  EXPECT_EQ(RawTextCopy(w, 3, 2, 8), Raw(u"cd"));  // bytes 5 to 8
  EXPECT_EQ(RawTextCopy("abcdef", 3, 2, 0), "cd");
  EXPECT_EQ(RawTextCopy("abc", 2, 99, 0), "bc");
  EXPECT_EQ(RawTextCopy("abc", 9, 1, 0), "");
  AnsiString t = w;
  RawTextDelete(t, 2, 3, 8);
  EXPECT_EQ(t, Raw(u"aef"));
  RawTextInsert(Raw(u"XY"), t, 2, 8);
  EXPECT_EQ(t, Raw(u"aXYef"));
  AnsiString a = "ab";
  RawTextInsert("-", a, 3, 0);
  EXPECT_EQ(a, "ab-");
  EXPECT_TRUE(IsRawSpaceAt(Raw(u"a b"), 2, 8));
  EXPECT_FALSE(IsRawSpaceAt(Raw(u"a\u2020b"), 2, 8));  // low byte 32, high byte not 0
  EXPECT_TRUE(IsRawSpaceAt("a b", 2, 0));
  const std::u16string s = u"hello";
  EXPECT_EQ(FindWideChar(s.data(), u'l', 5), s.data() + 2);
  EXPECT_EQ(FindWideChar(s.data(), u'l', 0), nullptr);
}

TEST(RawText, OddUtf16IsAnInnerError) {
  EXPECT_THROW(RawToWideString("abc"), EmyRichEditError);
  EXPECT_THROW(RawUnicodeToAnsi(936, "abc"), EmyRichEditError);
  EXPECT_EQ(RawToWideString(Raw(u"\u4e2d")), u"\u4e2d");
}

TEST(CodePages, Vectors) {
  struct Case {
    Integer CodePage;
    AnsiString Ansi;
    std::u16string Wide;
  };
  const Case cases[] = {
      {936, "\xd6\xd0\xce\xc4", u"\u4e2d\u6587"},
      {0, "\xd6\xd0", u"\u4e2d"},           // CP_ACP is GBK
      {1252, "caf\xe9", u"caf\u00e9"},
      {12345, "\xd6\xd0", u"\u4e2d"},       // no such code page: the ANSI code page instead
      {936, "", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToRawUnicode(c.CodePage, c.Ansi), Raw(c.Wide)) << c.CodePage;
    EXPECT_EQ(RawUnicodeToAnsi(c.CodePage, Raw(c.Wide)), c.Ansi) << c.CodePage;
  }
  // Characters the code page lacks become "#".
  EXPECT_EQ(RawUnicodeToAnsi(1252, Raw(u"a\u4e2d")), "a#");
  EXPECT_EQ(AnsiToUtf8ByCodePage(936, "\xd6\xd0"), "\xe4\xb8\xad");
  EXPECT_EQ(AnsiToUtf8ByCodePage(936, ""), "");
  EXPECT_FALSE(CanConvertToCodePage(936, Raw(u"a")));
}

// The Chinese code pages of other programs read every letter they hold: Big5 with Hong Kong's
// supplementary characters (as code page 950 maps the pairs it has), GB18030 with its pairs GBK
// has not and GBK's one-byte euro sign; a pair that is no character is one "#" for both its bytes,
// and the reading counts it.
TEST(CodePages, OtherChineseCodePagesReadEveryLetter) {
  const struct {
    Integer CodePage;
    std::string Bytes;
    std::u16string Wide;
    size_t Unconvertible;
  } cases[] = {
      {CP_BIG5, "\xCA\x5C\x92\x5D\x9D\xEF", u"佢哋嘅", 0},  // trail bytes "\\" and "]" stay in their pairs
      {CP_BIG5, "\xA4\xFD\xA9\xFA", u"王明", 0},
      {CP_BIG5, "\x9D\xF2\xC3\x61", u"\U000282E2壞", 0},  // a Hong Kong character beyond the BMP
      {CP_BIG5, "\xA3\xE1 5", u"€ 5", 0},                   // code page 950's euro sign
      {CP_BIG5, "\x88\x62", u"\u00CA\u0304", 0},            // a letter with its mark
      {CP_BIG5, "a\xA3\xC0]b", u"a#]b", 1},                   // no character: both bytes one "#"
      {CP_BIG5, "a\xA4", u"a#", 1},
      {CP_BIG5, "\x80\xFF", u"##", 2},
      {CP_GB18030, "\xB5\xA5\xBC\xDB\xA3\xBA\xA2\xE3\x32\x35", u"单价：€25", 0},
      {CP_GB18030, "\xA8\xBF\xA8\xBC\xA6\xD9\xFE\x50\xA9\x8A", u"ǹḿ︐⺁⿰", 0},
      {CP_GB18030, "\xFE\x51", u"\U00020087", 0},
      {CP_GB18030, "\x80 \x95\x32\x82\x36", u"€ 𠀀", 0},  // GBK's euro sign beside a four-byte one
      {CP_GB18030, "a\x84\x31\xA5\x30" "b", u"a#b", 1},           // a four-byte sequence of no character
      {CP_GBK, "\xA2\xE3\x80", u"#€", 1},
      {CP_UTF8, "a\xFF\xE4\xB8" "b", u"a\uFFFD\uFFFDb", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    size_t unconvertible = 99;
    EXPECT_EQ(AnsiToWide(c.Bytes, c.CodePage, &unconvertible), c.Wide);
    EXPECT_EQ(unconvertible, c.Unconvertible);
    if (c.CodePage != CP_UTF8) { EXPECT_EQ(AnsiToUtf8(c.Bytes, c.CodePage), WideToUtf8(c.Wide)); }
  }
}

TEST(CodePages, CharsetTables) {
  const std::tuple<Integer, Integer, Integer> cases[] = {
      {0, 1252, 1033}, {1, 0, 0}, {2, 0, 1024}, {77, 2, 1024}, {128, 932, 1041},
      {134, 936, 2052}, {136, 950, 1028}, {178, 1256, 0}, {186, 1257, 0}, {204, 1251, 1049},
      {255, 1, 1024}};
  for (auto [charset, cp, lang] : cases) {
    EXPECT_EQ(CharsetToCodePage(charset), cp) << charset;
    EXPECT_EQ(CharsetToLangId(charset), lang) << charset;
  }
  EXPECT_EQ(LanguageToLcid(4), 0x0404u);
}

TEST(ByteOrder, SkipAndSwap) {
  std::u16string le = u"\uFEFFab";
  WideChar* p = le.data();
  Integer n = 3;
  SkipByteOrderMark(p, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::u16string(p, 2), u"ab");
  std::u16string be = {0xFFFE, 0x6100, 0x6200};
  p = be.data();
  n = 3;
  SkipByteOrderMark(p, n);
  EXPECT_EQ(std::u16string(p, size_t(n)), u"ab");
  n = 0;
  SkipByteOrderMark(p, n);
  EXPECT_EQ(n, 0);
}

TEST(DetectTextFileEncoding, Answers) {
  kx::test::TempDir tempDir;
  const std::string& dir = tempDir.Path();
  const std::pair<std::string, Integer> cases[] = {
      {"", 3}, {"abc", 0}, {"ab", 2}, {std::string("a\0b\0", 4), 1},
      {"\xff\xfe" "ab", 1}, {"\xfe\xff", 1}, {"abcd", 2},
      // A UTF-16 mark decides before an odd size (a line end appended by an 8-bit tool).
      {"\xff\xfe" "a", 1}, {std::string("\xff\xfe\x32\x75\n", 5), 1}, {std::string("\xfe\xff\x75\x32\n", 5), 1},
      // UTF-8: its mark, or well-formed multi-byte text of either size; ASCII, GBK, overlong
      // forms, surrogates, cut sequences and text with zero bytes are not.
      {"\xef\xbb\xbf", 5}, {"\xef\xbb\xbf" "a", 5}, {"\xe7\x94\xb2", 5}, {"a\xe7\x94\xb2", 5},
      {"\xf0\x9f\x98\x80!", 5}, {"\xbc\xd7", 2}, {"\xbc\xd7\xb7\xbd", 2},
      // A cut sequence after a letter reads as Windows-1252's "aç”" rather than as GBK's rare "a鐢".
      {"\xc0\x80", 2}, {"\xed\xa0\x80", 0}, {"a\xe7\x94", 9}, {"\xf4\x90\x80\x80", 2},
      {std::string("\xc3\xa9\0", 3), 0}};
  int n = 0;
  for (const auto& [bytes, expected] : cases) {
    std::string name = dir + "/enc" + std::to_string(n++) + ".txt";
    std::ofstream(name, std::ios::binary) << bytes;
    EXPECT_EQ(DetectTextFileEncoding(name), expected) << n;
    std::remove(name.c_str());
  }
  EXPECT_EQ(DetectTextFileEncoding(dir + "/no such file"), 4);
}

// Short GBK texts are often well-formed UTF-8 of two-byte characters; they read as GBK, while
// UTF-8 with Chinese (three bytes a character), accented Latin inside words, Latin signs by
// digits and letters that GB2312 has no pair for read as UTF-8.
TEST(DetectTextEncoding, ShortGbkTextsThatAreAlsoUtf8) {
  const std::string gbk = "\xce\xa5\xd4\xbc 100\xd4\xaa";  // 违约 100元 ("ΥԼ 100Ԫ" in UTF-8)
  const struct {
    const char* Name;
    std::string Bytes;
    Integer Class;
  } cases[] = {
      {"违约 100元 in GBK", gbk, kxteAnsi},
      {"陆毛梅 in GBK (½ë÷)", "\xc2\xbd\xc3\xab\xc3\xb7", kxteAnsi},
      {"陆毛 in GBK, odd size", "\xc2\xbd\xc3\xab\n", kxteOddSize},
      {"毛, alone", "\xc3\xab", kxteAnsi},
      {"违约 in UTF-8", "\xe8\xbf\x9d\xe7\xba\xa6 100\xe5\x85\x83", kxteUtf8},
      {"UTF-8 Chinese beside GBK-looking pairs", "\xc2\xbd\xe7\x94\xb2", kxteUtf8},
      {"café", "caf\xc3\xa9", kxteUtf8},
      {"naïve", "na\xc3\xafve", kxteUtf8},
      {"Müller, café", "M\xc3\xbcller, caf\xc3\xa9", kxteUtf8},
      {"25°C", "25\xc2\xb0" "C", kxteUtf8},
      {"£100", "\xc2\xa3" "100", kxteUtf8},
      {"à la carte (no GB2312 pair)", "\xc3\xa0 la carte", kxteUtf8},
      {"Привет (no GB2312 pairs)", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", kxteUtf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DetectTextEncoding(c.Bytes), c.Class);
  }
}

// A UTF-8 file with one bad byte (its last character cut short, a stray 0xFF, one "ü" of
// Latin-1) still reads as UTF-8: the bad byte becomes U+FFFD and the rest reads as written.
// Clipboard bytes stay UTF-8 only when well-formed (IsUtf8Text): bytes offered as Latin-1 may be
// Latin-1.
TEST(DetectTextEncoding, OneBadByteSpoilsNoMoreThanItself) {
  const std::string lease = "房屋租赁合同：甲方张三，乙方李四。\r\n";
  const std::string german = "Die Miete beträgt 850 € monatlich, Größe 72 m².\r\n";
  const struct {
    const char* Name;
    std::string Bytes;
    std::u16string Text;
  } cases[] = {
      {"Chinese cut inside its last character", lease + "第三条" + "\xe8\xbf", Utf8ToWide(lease) + u"第三条\uFFFD"},
      {"a stray 0xFF", lease + "\xff" + lease, Utf8ToWide(lease) + u"\uFFFD" + Utf8ToWide(lease)},
      {"one Latin-1 ü among German", german + "M\xfcnchen", Utf8ToWide(german) + u"M\uFFFDnchen"},
      {"short: Grüße and a stray byte", "Gr\xc3\xbc\xc3\x9f" "e\xff", u"Grüße\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DetectTextEncoding(c.Bytes), kxteUtf8);
    EXPECT_EQ(Utf8ToWide(c.Bytes), c.Text);
    EXPECT_FALSE(IsUtf8Text(c.Bytes));
  }
  // Latin-1 text, with no UTF-8 character at all, is no UTF-8 text.
  EXPECT_NE(DetectTextEncoding("M\xfcller, Gr\xfc\xdf" "e, Stra\xdf" "e"), kxteUtf8);
}

// Clipboard bytes are UTF-8 text only where a file of the same bytes reads as UTF-8: well-formed
// UTF-8 that reads better as Big5 is Big5 to both.
TEST(DetectTextEncoding, ClipboardBytesAreUtf8WhereAFileOfThemIs) {
  for (const std::string bytes : {"\xE9\xA4\xBCv", "Y\xE8\xAC\xA7" "D", "\xE4\xB8\xAD\xE6\x96\x87", "\xC2\xA9 2024"}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(IsUtf8Text(bytes), DetectTextEncoding(bytes) == kxteUtf8);
  }
  EXPECT_EQ(DetectTextEncoding("\xE9\xA4\xBCv"), kxteBig5);
}

// A currency sign before a number is among the commonest signs of an office's texts: UTF-8 "¥500"
// is not GBK "楼500", while GBK "3楼" (the bytes of "3¥") stays GBK.
TEST(DetectTextEncoding, CurrencyBeforeANumber) {
  const struct {
    const char* Text;
    Integer Class;
  } cases[] = {
      {"¥500", kxteUtf8},
      {"¥ 500", kxteUtf8},
      {"¥500\r\n¥1,200\r\n¥30\r\n¥ 45.50\r\n", kxteUtf8},
      {"£ 20", kxteUtf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DetectTextEncoding(c.Text), c.Class);
    EXPECT_TRUE(IsUtf8Text(c.Text));
  }
  for (const char* gbk : {"3楼", "12楼", "楼"}) {
    SCOPED_TRACE(gbk);
    EXPECT_NE(DetectTextEncoding(Utf8ToAnsi(gbk, CP_GBK)), kxteUtf8);
  }
}

TEST(HtmlText, EscapingAndSpaces) {
  const std::pair<std::u16string, const char*> cases[] = {
      {u"a  b", "a &nbsp;b"},
      {u" a", "&nbsp;a"},
      {u"a ", "a&nbsp;"},
      {u"a   b", "a &nbsp; b"},
      {u"<a&b>\"", "&lt;a&amp;b&gt;&quot;"},
      {u"\u4e2d\u00a0x", "&#20013;&nbsp;x"},
      // U+00A1 to U+00FF by name: a reader of a GBK page takes "&#233;" as a byte of GBK.
      {u"caf\u00e9\u00a1\u00bd\u00d7\u00ff\u0100", "caf&eacute;&iexcl;&frac12;&times;&yuml;&#256;"},
      // A character beyond the Basic Multilingual Plane is one reference. What HTML may not hold
      // (a lone half of a pair, C0 and C1 controls, DEL, a non-character) is written as the
      // replacement character; tab, line feed and carriage return stay.
      {u"\U0001F600x\U00020000", "&#128512;x&#131072;"},
      {u"\xD83Dx\xDE00", "&#65533;x&#65533;"},
      {u"a\u0001b\u001Ac\u007Fd\u0085e\uFFFF", "a&#65533;b&#65533;c&#65533;d&#65533;e&#65533;"},
      {u"a\tb\r\nc", "a\tb\r\nc"},
      {u"\uFDD0\uFDEF\uFDF0\U0001FFFE\U0010FFFF", "&#65533;&#65533;&#65008;&#65533;&#65533;"},
  };
  for (const auto& [text, html] : cases) EXPECT_EQ(RawUnicodeToHtml(Raw(text), false), html);
  EXPECT_EQ(RawUnicodeToHtml(Raw(u"<a  "), true), "<a  ");
  EXPECT_EQ(HtmlEntityOf(u'&'), "&amp;");
  EXPECT_EQ(HtmlEntityOf(u'x'), "");
}

TEST(HtmlText, Utf8Output) {
  const std::pair<std::u16string, const char*> cases[] = {
      {u"a  b", "a &nbsp;b"},
      {u" a ", "&nbsp;a&nbsp;"},
      {u"\u00a0", "&nbsp;"},
      {u"\u4e2d<\"", "\xe4\xb8\xad&lt;&quot;"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {u"\xDE00" u"a\u0001\u0085\xD83D", "\xef\xbf\xbd" "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {u"\uFDD0\U0001FFFF\U0001F600", "\xef\xbf\xbd\xef\xbf\xbd\xf0\x9f\x98\x80"},
  };
  for (const auto& [text, html] : cases) EXPECT_EQ(RawUnicodeToHtmlUtf8(Raw(text), false), html);
  EXPECT_EQ(RawUnicodeToHtmlUtf8(Raw(u"a  <"), true), "a  <");
}

}  // namespace
// Text from outside keeps no control but tab and the line ends and no non-character, beyond the
// BMP too; a half of a surrogate pair alone becomes "#" before anything is dropped, so that two
// halves around a dropped letter never join into a letter the text never held.
TEST(DocumentText, ControlsAndNonCharactersAreDroppedWhereverTheyStand) {
  const struct {
    std::u16string In, Out;
    size_t Dropped, LoneHalves;
  } cases[] = {
      {u"a\tb\r\nc", u"a\tb\r\nc", 0, 0},
      {u"a\x01" u"b\x7F", u"ab\x7F", 1, 0},
      {std::u16string(u"a\0b", 3), u"a#b", 0, 0},
      {u"\xFFFEx\xFDD0y\xFFFF", u"xy", 3, 0},
      {u"\xD83F\xDFFEz", u"z", 1, 0},               // U+1FFFE
      {u"\xDBFF\xDFFF", u"", 1, 0},                  // U+10FFFF
      {u"\xDBFF\xFFFF\xDFFF", u"##", 1, 2},          // not U+10FFFF once the U+FFFF is gone
      {u"\xD800\xFFFF\xDC00", u"##", 1, 2},          // not U+10000 either
      {u"\xD800\xDBFF\xFFFF\xDFFF\xDC00", u"####", 1, 4},
      {u"\xD801q\xDC00", u"#q#", 0, 2},
      {u"\xD83D\xDE00\xDE00", u"\U0001F600#", 0, 1},  // a pair, then a low half alone
  };
  for (const auto& c : cases) {
    WideString w = c.In;
    size_t lone = 99;
    EXPECT_EQ(DropNonDocumentChars(w, &lone), c.Dropped) << Raw(c.In);
    EXPECT_EQ(w, c.Out) << Raw(c.In);
    EXPECT_EQ(lone, c.LoneHalves) << Raw(c.In);
  }
}

}  // namespace kx
