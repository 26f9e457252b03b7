// The RTF reader on its own: the keyword table, control words and symbols, groups, result codes,
// text runs and their positions, Unicode characters and the state model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfTokenizer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "support/GeneratedStream.h"
#include "support/Office.h"
#include "support/TempDir.h"

namespace kx {
namespace {

// Records the runs of a read as "<position>text" (8-bit text as bytes, UTF-16 as UTF-8 in
// brackets) and the table events as letters: Z start, E cell end, R row end, N end.
struct TRecorder {
  explicit TRecorder(bool wide = false) {
    Reader.DokxInsertChar = [this](TWordOpener*, const AnsiString& s, TRTFIndex p) {
      Log += "<" + std::to_string(p) + ">" + s;
    };
    if (wide)
      Reader.DoNewWChar = [this](TWordOpener*, const WideString& s, TRTFIndex p) {
        Log += "<" + std::to_string(p) + ">[" + WideToUtf8(s) + "]";
      };
    Reader.DoFormObject = [this](TWordOpener*, TkxDocFormHandler w) { Log += "ZNRE"[w]; };
  }
  Integer Read(const std::string& rtf) {
    TMemoryStream s(rtf);
    return Reader.ReadFromStream(s);
  }
  TWordOpener Reader;
  std::string Log;
};

TEST(RtfKeywordTable, HoldsEveryKeywordSortedAndFindsThem) {
  const TkxDocFlager* table = RtfKeywordTable();
  for (Integer i = 1; i < kRtfKeywordCount; ++i) EXPECT_LE(std::strcmp(table[i - 1].Keyword, table[i].Keyword), 0);
  Integer properties = 0;
  for (Integer i = 0; i < kRtfKeywordCount; ++i) properties += table[i].Kind == rkProperty;
  EXPECT_EQ(properties, 314);
  struct Case {
    const char* Keyword;
    Byte Kind;
    Integer Index;
    Integer Default;
    Byte Fixed;
  } cases[] = {
      {"par", rkChar, 10, 0, 0},        {"\n", rkChar, 10, 0, 0},           {"line", rkChar, 13, 0, 0},
      {"~", rkSpecialChar, 32, 160, 0}, {"\\", rkChar, 92, 0, 0},           {"emdash", rkSpecialChar, 151, 8212, 0},
      {"-", rkSpecialChar, 173, 173, 0}, {"bin", rkSpecial, rsBin, 0, 0},   {"*", rkSpecial, rsStar, 0, 0},
      {"pict", rkDestination, rdPict, 0, 0}, {"listname", rkDestination, rdListName, 1, 0},
      {"info", rkDestination, rdSkip, 0, 0}, {"fs", rkProperty, ipFontSize, 24, 0},
      {"brdrtriple", rkProperty, ipBorderKind, 11, 1}, {"clvertalc", rkProperty, ipCellVAlign, 2, 1},
      {"wmetafile", rkProperty, ipWMetafile, 1, 0}, {"ulnone", rkProperty, ipUnderline, 0, 1},
  };
  for (const auto& c : cases) {
    Integer i = FindKeyword(c.Keyword);
    ASSERT_GE(i, 0) << c.Keyword;
    EXPECT_EQ(table[i].Kind, c.Kind) << c.Keyword;
    EXPECT_EQ(table[i].Index, c.Index) << c.Keyword;
    EXPECT_EQ(table[i].DefaultValue, c.Default) << c.Keyword;
    EXPECT_EQ(table[i].Fixed, c.Fixed) << c.Keyword;
  }
  for (const char* missing : {"", "Par", "zzz", "pnuldashddd", "a"}) EXPECT_EQ(FindKeyword(missing), -1) << missing;
  EXPECT_EQ(table[FindKeyword("b")].Group, rgCharacter);
  EXPECT_EQ(table[FindKeyword("clbrdrt")].Group, rgParagraph);
  EXPECT_EQ(table[FindKeyword("cellx")].Group, rgOther);
}

TEST(RtfReader, TokensAndRuns) {
  struct Case {
    const char* Rtf;
    const char* Log;
  } cases[] = {
      {"{\\rtf1 a\\par b\\\nc}", "<2>a<2>b<2>c"},
      {"{\\rtf1 a\r\nb}", "<2>ab"},
      {"{\\rtf1 a\\line b}", "<2>a<1>b"},
      {"{\\rtf1 \\'e4\\'41}", "<2>\xe4" "A"},
      {"{\\rtf1 x{\\*\\unknownword skipped {nested}}y}", "<2>xy"},
      {"{\\rtf1 x\\unknownword y}", "<2>xy"},
      {"{\\rtf1 \\uc2\\u20320??x}", "<2>??x"},
      {"{\\rtf1 a\\par\\par b}", "<2>a<2><2>b"},
      {"{\\rtf1 \\fs-x}", "<2>x"},
      {"{\\rtf1 a{\\b b}c}", "<2>a<0>b<0>c"},
      // The non-breaking space is a space in 8-bit text: byte 160 is a lead byte in GBK.
      {"{\\rtf1 \\{\\}\\\\\\~}", "<2>{}\\ "},
      {"{\\rtf1 \\ldblquote x\\rdblquote}", "<2>\x93x\x94"},
      {"{\\rtf1 {\\info{\\title T}}body}", "<2>body"},
      {"{\\rtf1 \\tab x}", "<2>\tx"},
  };
  for (const auto& c : cases) {
    TRecorder r;
    EXPECT_EQ(r.Read(c.Rtf), 0) << c.Rtf;
    EXPECT_EQ(r.Log, c.Log) << c.Rtf;
  }
}

// Plain text is taken from the read buffer in pieces: runs that cross the end of the buffer,
// hex escapes, ignored line ends, tabs and fallback characters come out as single characters do.
TEST(RtfReader, LongRunsAcrossTheReadBuffer) {
  std::string rtf = "{\\rtf1 ", log = "<2>";
  for (int i = 0; i < 2000; ++i) {
    rtf += "word" + std::to_string(i) + "\r\n\\'41\t\\uc1\\u20320?z ";
    log += "word" + std::to_string(i) + "A\t?z ";
    if (i % 97 == 96) {
      rtf += "{\\b B}";
      log += "<0>B<0>";
    }
  }
  rtf += "}";
  TRecorder r;
  ASSERT_EQ(r.Read(rtf), 0);
  EXPECT_EQ(r.Log, log);
}

TEST(RtfReader, UnicodeCharactersWithBoundWideText) {
  TRecorder r(true);
  ASSERT_EQ(r.Read("{\\rtf1 a\\uc2\\u20320??b{\\uc1\\u-3913?}\\u26159?}"), 0);
  // "\uc1" holds inside its group only; the closing group ends the skipping of fallbacks.
  EXPECT_EQ(r.Log, "<2>a<0>[你]<0>b<0>[\xef\x82\xb7]<0>[是]");
}

// "\~" is U+00A0 in UTF-16 text; as the byte 160 it would be a lead byte in the Chinese code
// page and swallow the next character.
TEST(RtfReader, NonBreakingSpaceIsOneCharacter) {
  TRecorder r(true);
  ASSERT_EQ(r.Read("{\\rtf1\\ansicpg936 a\\~b}"), 0);
  EXPECT_EQ(r.Log, "<2>a<0>[\xc2\xa0]<0>b");
}

TEST(RtfReader, ResultCodes) {
  struct Case {
    std::string Rtf;
    Integer Code;
  } cases[] = {
      {"{\\rtf1 text", 3},
      {"{\\rtf1}}", 0},  // the read ends with the outermost group
      {"}", 1},
      {"{\\rtf1 \\'g1}", 0},  // a broken escape is dropped
      {"{\\rtf1 \\", 7},
      {"{\\rtf1 \\fs99999999999}", 0},  // a parameter out of range is clamped
      {"{\\rtf1 \\fs-2147483648 x}", 0},
      {std::string(5000, '{'), 3},  // deeper than the bound, and never closed
      {"{\\rtf1{\\pict\\pngblip 0g}}", 0},  // a stray character in picture data is dropped
  };
  for (const auto& c : cases) {
    TRecorder r;
    EXPECT_EQ(r.Read(c.Rtf), c.Code) << c.Rtf.substr(0, 40);
  }
  TRecorder r;
  EXPECT_EQ(r.Read("{\\rtf1 text"), 3);
  EXPECT_EQ(r.Log, "") << "text after the last delivered run is not delivered";
}

// A parameter beyond a 32-bit integer takes the nearest value that fits, and the rest of the
// document is read.
TEST(RtfReader, ParametersOutOfRangeAreClamped) {
  TRecorder r;
  TWordCharFormat seen;
  r.Reader.DokxInsertChar = [&](TWordOpener* reader, const AnsiString& s, TRTFIndex) {
    r.Log += s;
    seen = reader->State().Char;
  };
  ASSERT_EQ(r.Read("{\\rtf1{\\fonttbl{\\f0\\fcharset99999999999 A;}{\\f1\\fcharset-99999999999 B;}}"
                   "\\f1\\li2147483648 x\\fs" + std::string(100000, '9') + " y\\par z}"),
            0);
  EXPECT_EQ(r.Log, "xyz");
  ASSERT_EQ(r.Reader.Fonts().size(), 2u);
  EXPECT_EQ(r.Reader.Fonts()[0].Charset, 77);  // a charset of 256 and above
  EXPECT_EQ(r.Reader.Fonts()[1].Charset, 77);
  EXPECT_EQ(seen.Size, 1073741824);  // INT_MAX half-points, rounded
}

// Why a read failed, for the user: in Chinese, with the byte where the read stopped when that
// says more than the code.
TEST(RtfReader, FailureMessagesAreChineseWithThePlace) {
  for (Integer code = rtfOk; code <= rtfTableTooLarge; ++code) {
    const std::string m = RtfResultMessage(code);
    EXPECT_EQ(m.find("RTF error"), std::string::npos) << code;
    EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](char c) { return Byte(c) >= 0x80; })) << m;
    EXPECT_NE(RtfResultReason(code).find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
  }
  TRecorder r;
  ASSERT_EQ(r.Read("{\\rtf1 abc \\'g1 {\\pict\\pngblip 0g} def\\"), rtfEndAfterBackslash);
  EXPECT_EQ(r.Reader.StopOffset(), 39);
  EXPECT_EQ(RtfFailureMessage(rtfBadHex, 14, false), RtfResultMessage(rtfBadHex) + " (在第 14 字节处)");
  EXPECT_EQ(RtfFailureMessage(rtfUnexpectedEnd, 9, false), RtfResultMessage(rtfUnexpectedEnd));
  EXPECT_EQ(RtfFailureMessage(rtfException, 3, true), "内存不足 (在第 3 字节处)");
}

// A malformed piece (a broken "\'" escape, a code page no converter reads, a character in
// picture data that is no hex digit, a picture inside a picture's data, a "\u" beyond 16 bits)
// is dropped and counted; the text around it is read. A broken escape standing as a "\u"
// fallback is the fallback, and a brace or backslash after it is read as itself.
TEST(RtfReader, MalformedPiecesAreDroppedAndCounted) {
  struct Case {
    std::string Rtf, Text;
    Integer Malformed;
  } cases[] = {
      {"{\\rtf1 x\\u345\\'3?x\\par}", "[x][\xC5\x99][x]", 1},
      {"{\\rtf1 a\\'g1b}", "[ab]", 1},
      {"{\\rtf1 a\\'4\\'42c}", "[aBc]", 1},
      {"{\\rtf1 a{\\'4}b}", "[a][b]", 1},
      {"{\\rtf1\\ansi\\ansicpg9 a\\'e9}", "[a\xC3\xA9]", 1},  // read in the code page before
      {"{\\rtf1\\ansicpg-5{\\fonttbl{\\f0\\cpg77777 A;}}\\f0 ok}", "[ok]", 2},
      {"{\\rtf1 a{\\pict\\pngblip 0g1 x,89}b{\\pict\\wmetafile8 zz}c}", "[a][b][c]", 2},  // once a picture
      {"{\\rtf1 a{\\pict\\pngblip 00{\\pict\\pngblip 11}22}b}", "[a][b]", 1},
      {"{\\rtf1 a\\u99999999999?b\\u-32769?c\\u65535?d}", "[abcd]", 3},
      // Controls but the tab and the line ends, and non-characters, are no letters of the text:
      // dropped raw, escaped or as a "u" (with its stand-in), in 8-bit and wide runs alike.
      {"{\\rtf1 a\x01" "b\\'02c\\'1f\x1f" "d\\'00e\\u1?f\\u-2?g\\u64976?h\\u65007?i\\u127?j}", "[abcdefghi][\x7F][j]", 9},
      {"{\\rtf1\\ansi\\ansicpg936 \\'b0\\'a1\x02\\'b0\\'a1\\u8364?\\'1b\\u8364?}", "[\xE5\x95\x8A\xE5\x95\x8A][\xE2\x82\xAC\xE2\x82\xAC]", 2},
      {"{\\rtf1 a\tb\\'09c\\u9?d\\u11?e\\u12?f\\'0cg}", "[a\tb\tc][\t][d][\x0B][e][\x0C][f\x0Cg]", 0},
      // A pair of "u" is one letter, a non-character beyond the BMP too (U+1FFFE, U+10FFFF); a
      // half of a pair alone is "#", as in every reader of outside text.
      {"{\\rtf1 a\\u-10177?\\u-8194?b\\u-9217?\\u-8193?c\\u-10179?\\u-8704?d}", "[a][b][c][\xF0\x9F\x98\x80][d]", 2},
      {"{\\rtf1 a\\u55296?b\\u-8704?\\u-10179?c}", "[a][#][b][##][c]", 3},
  };
  for (const auto& c : cases) {
    TRecorder r(true);
    r.Reader.DokxInsertChar = [&r](TWordOpener* reader, const AnsiString& s, TRTFIndex) {
      r.Log += "[" + AnsiToUtf8(s, reader->CodePage() ? reader->CodePage() : CP_ACP) + "]";
    };
    r.Reader.DoNewWChar = [&r](TWordOpener*, const WideString& s, TRTFIndex p) {
      r.Log += (p ? "<" + std::to_string(p) + ">" : "") + "[" + WideToUtf8(s) + "]";
    };
    ASSERT_EQ(r.Read(c.Rtf), rtfOk) << c.Rtf;
    EXPECT_EQ(r.Log, c.Text) << c.Rtf;
    EXPECT_EQ(r.Reader.MalformedPieces(), c.Malformed) << c.Rtf;
  }
}

// Groups past the depth bound are read in the state of the group at the bound, and counted; a
// document whose groups never close is still refused.
TEST(RtfReader, GroupsPastTheDepthBoundAreReadInTheBoundsState) {
  const Integer deep = kMaxRtfGroupDepth + 1500;
  std::string rtf = "{\\rtf1 a";
  for (Integer i = 1; i < deep; ++i) rtf += i == kMaxRtfGroupDepth - 1 ? "{\\b " : "{";
  rtf += "b{\\i0 c}{\\*\\htmltag d}";
  for (Integer i = 1; i < deep; ++i) rtf += i == kMaxRtfGroupDepth + 100 ? "}e" : "}";
  rtf += "f\\par}";
  TRecorder r;
  std::string bold;
  r.Reader.DokxInsertChar = [&](TWordOpener* reader, const AnsiString& s, TRTFIndex) {
    r.Log += s;
    bold += (reader->State().Char.Style & 1) ? "B" : "-";
  };
  ASSERT_EQ(r.Read(rtf), rtfOk);
  EXPECT_EQ(r.Log, "abcef");
  EXPECT_EQ(bold, "-BBB-");
  EXPECT_EQ(r.Reader.DeepGroups(), deep - kMaxRtfGroupDepth + 2);  // the two innermost too
  TRecorder open;
  EXPECT_EQ(open.Read(rtf.substr(0, rtf.size() - 200)), rtfUnexpectedEnd);
}

// Destinations skipped by choice are known by their name without "\*", and without the
// backslash before the "*" (which stays a letter, as LibreOffice reads it).
TEST(RtfReader, DestinationsSkippedByChoiceAreKnownByName) {
  struct Case {
    const char* Rtf;
    const char* Text;
  } cases[] = {
      {"{\\rtf1 a{*\\generator Lib 1.0;}{*\\themedata 504b0304}b\\par}", "a**b"},
      {"{\\rtf1 a{\\generator Lib;}b\\par}", "ab"},
      {"{\\rtf1 a{*b}{*\\b c}{*\\unknownword d}e\\par}", "a*b*c*de"},
      {"{\\rtf1 a{\\b\\generator x}b\\par}", "axb"},  // not where a group begins
  };
  for (const auto& c : cases) {
    TRecorder r;
    r.Reader.DokxInsertChar = [&r](TWordOpener*, const AnsiString& s, TRTFIndex) { r.Log += s; };
    ASSERT_EQ(r.Read(c.Rtf), rtfOk) << c.Rtf;
    EXPECT_EQ(r.Log, c.Text) << c.Rtf;
  }
}

// The ANSI form of a "upr" group is read in place of the Unicode form only where that is missing.
TEST(RtfReader, UnicodePairWithoutItsUnicodeFormKeepsTheAnsiForm) {
  struct Case {
    const char* Rtf;
    const char* Text;
  } cases[] = {
      {"{\\rtf1 a{\\upr{x}}b}", "axb"},
      {"{\\rtf1 a{\\upr{x}{\\*\\ud{y}}}b}", "ayb"},
      {"{\\rtf1 a{\\upr{\\*\\ud{y}}}b}", "ayb"},
      {"{\\rtf1 a{\\upr{x{\\*\\fldinst z}}}b}", "axb"},
  };
  for (const auto& c : cases) {
    TRecorder r;
    r.Reader.DokxInsertChar = [&r](TWordOpener*, const AnsiString& s, TRTFIndex) { r.Log += s; };
    ASSERT_EQ(r.Read(c.Rtf), rtfOk) << c.Rtf;
    EXPECT_EQ(r.Log, c.Text) << c.Rtf;
  }
}

TEST(RtfReader, BinaryDataGoesToThePictureUnchanged) {
  TWordOpener reader;
  std::string data;
  reader.DoNewMedia = [&](TWordOpener*, TWordGraphic* rec, std::unique_ptr<TGraphic>&, TRTFIndex,
                          const AnsiString&, bool& ok) {
    if (rec) data = rec->Data;
    ok = false;
  };
  std::string rtf = "{\\rtf1{\\pict\\macpict\\bin4 {}\\x}after}";
  TMemoryStream s(rtf);
  EXPECT_EQ(reader.ReadFromStream(s), 0);
  EXPECT_EQ(data, "{}\\x");
  // A picture inside a picture is left out, and a character that is no hex digit is dropped:
  // the outer picture keeps the digits around them.
  std::string nested = "{\\rtf1{\\pict\\macpict 41{\\pict 00}4x2}}";
  TMemoryStream s2(nested);
  EXPECT_EQ(reader.ReadFromStream(s2), 0);
  EXPECT_EQ(data, "AB");
  EXPECT_EQ(reader.MalformedPieces(), 2);
}

// Picture and object data past the bound stay out: the picture is handed out without its data
// (only counted), the object not at all (its result is read as text), and the text after them
// comes in.
TEST(RtfReader, DataPastTheBoundIsDroppedAndTheRestIsRead) {
  const Int64 over = kMaxRtfPictureBytes + 1;
  TRecorder r;
  std::vector<std::pair<bool, Int64>> pictures;  // too much data, bytes counted
  r.Reader.DoNewMedia = [&](TWordOpener*, TWordGraphic* rec, std::unique_ptr<TGraphic>& pic, TRTFIndex,
                            const AnsiString&, bool& ok) {
    ASSERT_TRUE(rec);
    EXPECT_FALSE(pic);
    pictures.push_back({rec->TooMuchData, rec->DataBytes});
    ok = false;
  };
  bool objectHandedOut = false;
  r.Reader.DoInsertObject = [&](TWordOpener*, TWordControl*, TRTFIndex, bool& ok) {
    objectHandedOut = true;
    ok = true;
  };
  test::TGeneratedStream rtf;
  rtf.Add("{\\rtf1 a{\\pict\\macpict\\bin" + std::to_string(over) + " ")
      .Add(std::string(4096, 'x'), over / 4096)
      .Add(std::string(size_t(over % 4096), 'x'))
      .Add("}b{\\object\\objemb{\\*\\objdata\\bin" + std::to_string(over) + " ")
      .Add(std::string(4096, 'y'), over / 4096)
      .Add(std::string(size_t(over % 4096), 'y'))
      .Add("}{\\result c}}d{\\pict\\macpict 0102}e}");
  ASSERT_EQ(r.Reader.ReadFromStream(rtf), 0);
  EXPECT_EQ(r.Log, "<2>a<0>b<0>c<0>d<0>e");
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0], std::make_pair(true, over));
  EXPECT_EQ(pictures[1], std::make_pair(false, Int64(2)));
  EXPECT_FALSE(objectHandedOut);
}

TEST(RtfReader, ModelOfFontsColoursAndCharacters) {
  TWordOpener reader;
  TWordCharFormat seen;
  std::vector<TColor> colors;
  reader.DokxInsertChar = [&](TWordOpener* r, const AnsiString&, TRTFIndex) {
    seen = r->State().Char;
    colors = r->Colors();
  };
  std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0\\froman Times;}{\\f3\\fcharset204 Arial CYR;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}\\f3\\cf1\\cf5\\fs21\\b\\i\\ul\\strike\\super\\caps text}";
  TMemoryStream s(rtf);
  ASSERT_EQ(reader.ReadFromStream(s), 0);
  EXPECT_EQ(reader.Fonts().size(), 2u);
  EXPECT_EQ(reader.Fonts()[1].Name, "Arial");
  EXPECT_EQ(reader.Fonts()[1].Charset, 204);
  ASSERT_EQ(colors.size(), 3u);  // the pending entry is still there while reading
  EXPECT_EQ(colors[0], clWindowText);
  EXPECT_EQ(colors[1], TColor(0x0000FF));
  EXPECT_EQ(reader.Colors().size(), 2u);
  EXPECT_EQ(seen.FontIndex, 1);
  EXPECT_EQ(seen.Color, TColor(0x0000FF));
  EXPECT_EQ(seen.Size, 10);  // 10.5 rounds to even
  EXPECT_EQ(seen.Style, 15);
  EXPECT_EQ(seen.VPosition, 2);
  EXPECT_EQ(seen.StyleEx, 1);
  // A font number given twice is the first font of that number; an unknown number is the
  // default font.
  TWordOpener fonts;
  std::vector<Integer> used;
  fonts.DokxInsertChar = [&](TWordOpener* r, const AnsiString&, TRTFIndex) { used.push_back(r->State().Char.FontIndex); };
  TMemoryStream f(std::string("{\\rtf1\\deff2{\\fonttbl{\\f1 A;}{\\f1 B;}{\\f2 C;}}\\f1 a\\f9 b\\f2 c}"));
  ASSERT_EQ(fonts.ReadFromStream(f), 0);
  EXPECT_EQ(used, (std::vector<Integer>{0, 2, 2}));
}

TEST(RtfReader, StyleSheetTakesThePropertiesAroundIt) {
  TWordOpener reader;
  std::string rtf = "{\\rtf1\\fs20{\\stylesheet{\\s1\\b\\fs32 Heading;}{\\cs2 Char;}}x}";
  TMemoryStream s(rtf);
  ASSERT_EQ(reader.ReadFromStream(s), 0);
  ASSERT_EQ(reader.Styles().size(), 2u);
  EXPECT_EQ(reader.Styles()[0].Name, "Heading");
  EXPECT_EQ(reader.Styles()[0].Number, 1);
  EXPECT_EQ(reader.Styles()[0].Char.Size, 10);
  EXPECT_EQ(reader.Styles()[0].Char.Style, 0);
  EXPECT_EQ(reader.Styles()[1].Kind, 0);
}

// Style and list names keep every letter: bytes are read in the code page of the font a style names
// (the document's for a list), "\u" letters as they are, pairs of halves whole; the GBK form
// stands beside. LibreOffice reads the same style names from the same files.
TEST(RtfReader, StyleAndListNamesAreReadWhole) {
  auto bytes = [](const char* utf8, Integer codePage) {
    std::string out;
    for (char c : WideToAnsi(Utf8ToWide(utf8), codePage)) {
      static const char* hex = "0123456789abcdef";
      out += std::string("\\'") + hex[Byte(c) >> 4] + hex[Byte(c) & 15];
    }
    return out;
  };
  const std::string fonts =
      "{\\fonttbl{\\f0\\fcharset134 SimSun;}{\\f1\\fcharset128 MS Mincho;}{\\f2\\fcharset129 Gulim;}"
      "{\\f3\\fcharset0 Arial;}}";
  const struct {
    const char* Name;
    std::string CodePage;  // after "\\ansi"
    std::string Entry;     // the style's keywords and name
    const char* Expected;
  } cases[] = {
      {"Japanese font", "\\ansicpg936", "\\s1\\f1 " + bytes("見出し", 932), "見出し"},
      {"Korean font", "\\ansicpg936", "\\s1\\f2 " + bytes("제목 1", 949), "제목 1"},
      {"Korean document", "\\ansicpg949", "\\s1 " + bytes("제목 1", 949), "제목 1"},
      {"letters", "\\ansicpg1252", "\\s1\\f3 \\uc1\\u35211?\\u20986?\\u12375?", "見出し"},
      {"pair of halves and GBK bytes", "\\ansicpg936", "\\s1 \\u-10179?\\u-8903?" + bytes("列表", 936), "🔹列表"},
      {"no skipped byte", "\\ansicpg936", "\\s1 \\uc0\\u-10179\\u-8903 " + bytes("列表", 936), "🔹列表"},
      {"GBK", "\\ansicpg936", "\\s1 " + bytes("正文", 936), "正文"},
      {"character style", "\\ansicpg936", "\\*\\cs2\\f1 " + bytes("強調", 932), "強調"},
  };
  std::vector<std::string> files;
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rtf = "{\\rtf1\\ansi" + c.CodePage + fonts + "{\\stylesheet{\\s0 Normal;}{" + c.Entry +
                            ";}}{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226?;}}"
                            "{\\listname " + c.Entry.substr(c.Entry.find(' ') + 1) + ";}}}"
                            "\\pard" + (c.Entry[1] == 's' ? "\\s1" : "\\cs2") + " x\\par}";
    TWordOpener reader;
    TMemoryStream s(rtf);
    ASSERT_EQ(reader.ReadFromStream(s), 0);
    ASSERT_EQ(reader.Styles().size(), 2u);
    EXPECT_EQ(WideToUtf8(reader.Styles()[1].NameW), c.Expected);
    EXPECT_EQ(reader.Styles()[1].Name, Utf8ToAnsi(c.Expected)) << "the GBK form";
    ASSERT_EQ(reader.Lists().size(), 1u);
    if (c.Entry.find("\\f") == std::string::npos || c.Entry.find("\\f3") != std::string::npos) {
      EXPECT_EQ(WideToUtf8(reader.Lists()[0].NameW), c.Expected) << "a list's name in the document's code page";
    }
    const std::string file = "names" + std::to_string(&c - cases) + ".rtf";
    test::WriteAll(dir / file, rtf);
    files.push_back(file);
  }
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  std::string args = "--convert-to fodt";
  for (const auto& f : files) args += " " + f;
  ASSERT_TRUE(test::Soffice(dir, args));
  for (const auto& c : cases) {
    const std::string xml = test::ReadAll(dir / ("names" + std::to_string(&c - cases) + ".fodt"));
    const std::string name = c.Expected;
    EXPECT_TRUE(xml.find("style:display-name=\"" + name + "\"") != std::string::npos ||
                xml.find("style:name=\"" + name + "\"") != std::string::npos)
        << c.Name << ": LibreOffice reads another name";
  }
}

TEST(RtfReader, TabStopsAndShading) {
  TWordOpener reader;
  TWordSegInfo para;
  reader.DokxInsertChar = [&](TWordOpener* r, const AnsiString&, TRTFIndex) { para = r->State().Para; };
  std::string rtf = "{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}\\tx720\\tqr\\tx1440\\cbpat0\\cfpat1\\shading5000 x}";
  TMemoryStream s(rtf);
  ASSERT_EQ(reader.ReadFromStream(s), 0);
  ASSERT_EQ(para.Tabs.size(), 2u);
  EXPECT_EQ(para.Tabs[0].Position, 720);
  EXPECT_EQ(para.Tabs[0].Kind, 0);
  EXPECT_EQ(para.Tabs[1].Position, 1440);
  EXPECT_EQ(para.Tabs[1].Kind, 1);
  EXPECT_EQ(para.BackColor, TColor(0x7F7F7F));
}

TEST(RtfReader, TableEventsFollowTheNesting) {
  TRecorder r;
  ASSERT_EQ(r.Read("{\\rtf1 \\intbl a\\cell b\\cell\\row\\pard after}"), 0);
  EXPECT_EQ(r.Log, "Z<2>aE<2>bERN<2>after") << "no \\trowd: the table still opens before the text";
  TRecorder nested;
  ASSERT_EQ(nested.Read("{\\rtf1 \\intbl a\\cell\\itap2 b\\nestcell{\\*\\nesttableprops\\nestrow}\\itap1\\cell\\row}"), 0);
  EXPECT_EQ(nested.Log, "Z<2>aEZ<2>bERNER" "N");
  // Nesting deeper than the cap opens no more tables.
  TRecorder deep;
  ASSERT_EQ(deep.Read("{\\rtf1 \\itap100000 x\\cell}"), 0);
  EXPECT_EQ(std::count(deep.Log.begin(), deep.Log.end(), 'Z'), kMaxRtfTableNesting);
}

TEST(RtfReader, ProgressOnlyForLargeStreams) {
  for (size_t size : {20480u, 20481u}) {
    std::string rtf = "{\\rtf1 ";
    rtf += std::string(size - rtf.size() - 1, 'x') + "}";
    ASSERT_EQ(rtf.size(), size);
    TWordOpener reader;
    Integer events = 0;
    reader.OnkxDoing = [&](TWordOpener*, TkxDocMakingPos, Byte) { ++events; };
    TMemoryStream s(rtf);
    ASSERT_EQ(reader.ReadFromStream(s), 0);
    EXPECT_EQ(events > 0, size > 20480) << size;
  }
}

TEST(RtfReader, AnExceptionInAHandlerEndsTheReadWith11) {
  TWordOpener reader;
  reader.DokxInsertChar = [](TWordOpener*, const AnsiString&, TRTFIndex) { throw std::runtime_error("no"); };
  std::string rtf = "{\\rtf1 x}";
  TMemoryStream s(rtf);
  EXPECT_EQ(reader.ReadFromStream(s), 11);
  EXPECT_EQ(reader.ReadFromFile("/nonexistent/file.rtf"), 8);
}

TEST(RtfReader, ListTableAndOverrides) {
  TWordOpener reader;
  std::string rtf =
      "{\\rtf1{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0\\leveljc1\\levelstartat3"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listname L;}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}x}";
  TMemoryStream s(rtf);
  ASSERT_EQ(reader.ReadFromStream(s), 0);
  ASSERT_EQ(reader.Lists().size(), 1u);
  const TWords& list = reader.Lists()[0];
  EXPECT_EQ(list.ListId, 7);
  EXPECT_EQ(list.Name, "L");
  ASSERT_EQ(list.Levels.size(), 1u);
  EXPECT_EQ(list.Levels[0].LevelText, std::string("\x02\x00.", 3));
  EXPECT_EQ(list.Levels[0].NumberType, 1);
  EXPECT_EQ(list.Levels[0].Alignment, 2);
  EXPECT_EQ(list.Levels[0].Start, 3);
  EXPECT_EQ(list.Levels[0].LeftIndent, 720);
  ASSERT_EQ(reader.Overrides().size(), 1u);
  EXPECT_EQ(reader.Overrides()[0].ListIndex, 0);
  EXPECT_EQ(reader.Overrides()[0].Number, 1);
}

}  // namespace
}  // namespace kx
