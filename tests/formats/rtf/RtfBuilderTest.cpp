// The RTF document builder: text runs, styles, paragraphs, lists, pictures, hyperlinks and the
// document's RTF entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "RtfTestSupport.h"
#include "document/model/ControlItems.h"
#include "document/model/LinkHint.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Pictures.h"
#include "support/GeneratedStream.h"
#include "support/LargePictures.h"
#include "support/MarkerTexts.h"
#include "support/OfficeCorpus.h"
#include "support/TempDir.h"

namespace kx::test {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(digits[Byte(bytes[i]) >> 4]);
    out.push_back(digits[Byte(bytes[i]) & 15]);
    if (i % 32 == 31) out += "\r\n";
  }
  return out;
}

std::string PixelBytes(TPixelGraphic&& g, Integer w, Integer h) {
  TMemorySurface s(w, h, 0xFFFF0000u);
  g.SetPixels(s, false);
  return g.SaveToBytes();
}

// A metafile without the placeable header: window extent 100 x 50 and one rectangle.
std::string SmallWmf() {
  auto w16 = [](std::string& s, int v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
  };
  std::string s;
  w16(s, 1); w16(s, 9); w16(s, 0x300);
  w16(s, 0); w16(s, 0);  // size in words, filled below
  w16(s, 0); w16(s, 7); w16(s, 0); w16(s, 0);
  w16(s, 5); w16(s, 0); w16(s, 0x020C); w16(s, 50); w16(s, 100);
  w16(s, 7); w16(s, 0); w16(s, 0x041B); w16(s, 40); w16(s, 90); w16(s, 10); w16(s, 10);
  w16(s, 3); w16(s, 0); w16(s, 0);
  Integer words = Integer(s.size() / 2);
  s[6] = char(words & 0xFF);
  s[7] = char(words >> 8);
  return s;
}

TEST(RtfBuilder, BestMatchAddsNoStyles) {
  TRtfDoc doc;
  doc.Sheet.kxSegFormats.GetItem(1)->Alignment = phaCenter;
  Integer texts = doc.Sheet.kxTextFormats.GetCount(), paras = doc.Sheet.kxSegFormats.GetCount();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                     "\\f0\\qc Hello \\cf1\\b bold\\b0\\par World\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "Hello bold\nWorld");
  EXPECT_EQ(doc.Sheet.kxTextFormats.GetCount(), texts);
  EXPECT_EQ(doc.Sheet.kxSegFormats.GetCount(), paras);
  EXPECT_EQ(doc.GetItemParaNo(0), 1) << "the centred paragraph style is the best match";
}

TEST(RtfBuilder, ExactModeAddsStylesForFontsColoursAndStyles) {
  TRtfDoc doc;
  doc.EditorModes();
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fcharset134 SimSun;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\f0\\fs24 plain \\cf1\\b red bold\\cf2\\b0\\i\\ul  blue\\par}";
  ASSERT_EQ(doc.Read(rtf), 0);
  EXPECT_EQ(Dump(doc), "plain |red bold| blue");
  Integer base = 1;
  ASSERT_EQ(doc.Sheet.kxTextFormats.GetCount(), base + 3);
  const TFontEx* red = doc.Sheet.kxTextFormats.GetItem(doc.GetItem(1)->StyleNo);
  EXPECT_EQ(red->Color, TColor(0x0000FF));
  EXPECT_EQ(red->DocuFormat, fsBold);
  EXPECT_EQ(red->FontName, "Arial");
  EXPECT_EQ(red->Size, 12);
  EXPECT_EQ(red->FontHeight, -16);  // the height the text is drawn with: 12 points at 96 per inch
  EXPECT_EQ(red->Charset, 0);
  EXPECT_FALSE(red->Standard);
  EXPECT_TRUE(red->Unicode);
  const TFontEx* blue = doc.Sheet.kxTextFormats.GetItem(doc.GetItem(2)->StyleNo);
  EXPECT_EQ(blue->DocuFormat, fsItalic | fsUnderline);
  // The same formatting again adds nothing.
  TRtfDoc again;
  again.EditorModes();
  again.Sheet.kxTextFormats.Assign(&doc.Sheet.kxTextFormats);
  again.Sheet.kxSegFormats.Assign(&doc.Sheet.kxSegFormats);
  ASSERT_EQ(again.Read(rtf), 0);
  EXPECT_EQ(again.Sheet.kxTextFormats.GetCount(), base + 3);
  EXPECT_EQ(again.Sheet.kxSegFormats.GetCount(), doc.Sheet.kxSegFormats.GetCount());
}

// A new style is drawn at its own size: its font height follows the size read (a title of 18
// points imports as 18 points, not at a new style's default height).
TEST(RtfBuilder, ANewStyleTakesTheHeightOfItsSize) {
  const std::vector<std::pair<std::string, Integer>> cases = {
      {"\\fs36", -24}, {"\\fs20", -13}, {"\\fs48\\super", -16}};
  for (const auto& [format, height] : cases) {
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0" + format +
                       " x\\par}"),
              0);
    EXPECT_EQ(doc.Sheet.kxTextFormats.GetItem(doc.GetItem(0)->StyleNo)->FontHeight, height) << format;
  }
}

TEST(RtfBuilder, CodePagesAndUnicodeCharacters) {
  struct Case {
    TLangeControl Mode;
    const char* Rtf;
    const char* Text;
  } cases[] = {
      // GBK bytes of a font with charset 134, as Unicode or as 8-bit items.
      {lcOtherL, "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'c4\\'e3\\'ba\\'c3}", "你好"},
      {lcNoOtherL, "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'c4\\'e3\\'ba\\'c3}", "你好"},
      // \u characters with their fallbacks skipped by \uc.
      {lcOtherL, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\uc1\\u20320?\\uc2\\u22909\\'ba\\'c3!}", "你好!"},
      {lcNoOtherL, "{\\rtf1\\ansicpg936{\\fonttbl{\\f0 Arial;}}\\f0\\uc1\\u20320?ok}", "?ok"},
      // Without a font table the reader's code page converts.
      {lcOtherL, "{\\rtf1\\ansicpg936 \\'d6\\'d0}", "中"},
      // Big5 of a font with charset 136, Hong Kong's characters among them; a pair of no
      // character is one "#".
      {lcOtherL, "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset136 MingLiU;}}\\f0 \\'ca\\'5c\\'92\\'5d\\'9d\\'ef\\'a3\\'c0}",
       "佢哋嘅#"},
  };
  for (const auto& c : cases) {
    TRtfDoc doc;
    doc.Options.UnicodeMode = c.Mode;
    if (c.Mode == lcOtherL) doc.Sheet.kxTextFormats.GetItem(0)->Unicode = true;
    ASSERT_EQ(doc.Read(c.Rtf), 0) << c.Rtf;
    ASSERT_EQ(doc.ItemCount(), 1) << c.Rtf;
    EXPECT_EQ(ItemUtf8(doc, 0), c.Text) << c.Rtf;
  }
}

// The lead and trail bytes of a double-byte letter in two groups, or on both sides of a change of
// font or of another character property, are the one letter where both runs read the same code
// page. A lead byte that nothing completes (a byte of another code page, a paragraph end, a "\u"
// letter after it) goes in alone in its own formatting and reads as the code page reads it alone.
// Bytes of a document that names no code page are guessed run by run, and are not joined.
TEST(RtfBuilder, ADoubleByteLetterSplitOverTwoRunsIsOneLetter) {
  const std::string gbk = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0 ";
  const std::string sjis =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}{\\f1\\fnil\\fcharset128 MS Mincho;}"
      "{\\f2\\froman\\fcharset0 Times;}}\\f0 ";
  const struct {
    std::string Rtf, Dump;
  } cases[] = {
      {gbk + "{\\'d6}{\\'d0}\\'ce{\\b\\'c4}x\\par}", "中|文|x"},
      {gbk + "{\\b\\'d6\\'d0}{\\'ce}\\'c4\\par}", "中|文"},
      {sjis + "{\\'93}{\\'fa}\\par}", "日"},
      {sjis + "\\'93\\f1\\'fa\\par}", "日"},
      {sjis + "\\'93\\f2\\'fa\\par}", "#|\xC3\xBA"},
      {sjis + "a{\\'93}\\par b\\par}", "a#\nb"},
      {sjis + "{\\'93}\\u26085?\\par}", "#日"},
      {sjis + "{\\'b1}{\\'93}{\\'fa}\\par}", "\xEF\xBD\xB1日"},
      {"{\\rtf1 Windows{\\super\\'ae}XP\\par}", "Windows|\xC2\xAE|XP"},
  };
  for (const auto& c : cases) {
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(c.Rtf), 0) << c.Rtf;
    EXPECT_EQ(Dump(doc), c.Dump) << c.Rtf;
  }
}

// Characters that would end a line of the native stream become what they mean when the RTF is
// read (U+2029 and CR a paragraph, U+2028 a line break, NUL nothing), in UTF-16 and in ANSI
// items, so that the document saves and reopens with the same text (text and binary streams).
TEST(RtfBuilder, LineEndingCharactersBecomeBreaks) {
  const std::string rtf =
      "{\\rtf1\\ansi a\\u8233?b\\u8232?c\\'00d\\u0?e\\'0af\\u13?\\u10?g"
      "\\u8233?\\u8233?h\\par}";
  for (bool unicode : {true, false}) {
    SCOPED_TRACE(unicode);
    TRtfDoc doc;
    doc.EditorModes();
    if (!unicode) doc.Options.UnicodeMode = lcMost;  // 8-bit runs as ANSI items
    ASSERT_EQ(doc.Read(rtf), 0);
    const std::string expected = "a\nb/cde\nf\ng\n\nh";
    EXPECT_EQ(Dump(doc), expected);
    for (Integer native : {0xFF03, 0xFF43}) {
      doc.Native = native;
      TRtfDoc back;
      back.Native = native;
      // The stream holds the items, not the styles: the style the runs took comes along.
      back.Sheet.kxTextFormats.Assign(&doc.Sheet.kxTextFormats);
      ASSERT_TRUE(LoadDoc(back, SaveDoc(doc))) << native;
      EXPECT_EQ(Dump(back), expected) << native;
    }
  }
  // A NUL byte in a link's tooltip (found by the mutation fuzz) is dropped from the hint.
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"x\" \\\\o \"t" + std::string(1, '\0') +
                     "ip\"}}{\\fldrslt link}}\\par}"),
            0);
  ASSERT_EQ(doc.ItemCount(), 1);
  EXPECT_EQ(doc.GetItem(0)->Hint, "xHinBtip");
  TRtfDoc back;
  back.Sheet.kxTextFormats.Assign(&doc.Sheet.kxTextFormats);
  ASSERT_TRUE(LoadDoc(back, SaveDoc(doc)));
  EXPECT_EQ(Dump(back), "link");
}

TEST(RtfBuilder, ParagraphAlignmentIndentsAndSpacing) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\pard\\qc\\li720\\ri360\\fi-360\\sb240\\sa120 centred\\par"
                     "\\pard\\qr right\\par\\pard\\sl-240\\slmult1 single\\par\\pard\\sl-240\\slmult1 again\\par}"),
            0);
  ASSERT_EQ(doc.ItemCount(), 4);
  const TParagra* centred = doc.Sheet.kxSegFormats.GetItem(doc.GetItemParaNo(0));
  EXPECT_EQ(centred->Alignment, phaCenter);
  EXPECT_EQ(centred->LeftIndent, 48);
  EXPECT_EQ(centred->RightIndent, 24);
  EXPECT_EQ(centred->FirstIndent, -24);
  EXPECT_EQ(centred->kxGapBefore, 16);
  EXPECT_EQ(centred->SpaceAfter, 8);
  EXPECT_FALSE(centred->Standard);
  EXPECT_EQ(doc.Sheet.kxSegFormats.GetItem(doc.GetItemParaNo(1))->Alignment, phaRight);
  const TParagra* single = doc.Sheet.kxSegFormats.GetItem(doc.GetItemParaNo(2));
  EXPECT_EQ(single->LineSpacing, 100);
  EXPECT_EQ(doc.GetItemParaNo(3), doc.GetItemParaNo(2)) << "the same paragraph matches the style again";
}

TEST(RtfBuilder, TabsBecomeTabItemsOrSpaces) {
  for (Integer spaces : {0, 4}) {
    TRtfDoc doc;
    doc.Sheet.SpacesInTab = spaces;
    ASSERT_EQ(doc.Read("{\\rtf1 a\\tab b}"), 0);
    EXPECT_EQ(Dump(doc), spaces == 0 ? "a|\\t|b" : "a    b") << spaces;
  }
}

TEST(RtfBuilder, HiddenTextLineBreaksAndPageBreaks) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 a{\\v hidden}b\\line c\\page d}"), 0);
  EXPECT_EQ(Dump(doc), "ab/c\n^d");
  TRtfDoc keep;
  keep.Options.SkipHiddenText = false;
  keep.Options.LineBreaksAsParagraphs = true;
  ASSERT_EQ(keep.Read("{\\rtf1 a{\\v hidden}b\\line c}"), 0);
  EXPECT_EQ(Dump(keep), "ahiddenb\nc");
  // A hidden run at a paragraph start does not take the paragraph break away.
  TRtfDoc start;
  ASSERT_EQ(start.Read("{\\rtf1 one\\par{\\v h}two\\par\\line{\\v x}three}"), 0);
  EXPECT_EQ(Dump(start), "one\ntwo\n/three");
}

TEST(RtfBuilder, HyperlinkFieldGivesJumpStyleAndHint) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 see {\\field{\\*\\fldinst{HYPERLINK \"http://example.com/a\" "
                     "\\\\o \"tip\"}}{\\fldrslt{link}}} end}"),
            0);
  EXPECT_EQ(Dump(doc), "see |link| end");
  EXPECT_TRUE(doc.Sheet.kxTextFormats.GetItem(doc.GetItem(1)->StyleNo)->Jump);
  // The hint holds the target and the tooltip.
  EXPECT_EQ(doc.GetItem(1)->Hint, "http://example.com/aHinBtip");
  EXPECT_FALSE(doc.Sheet.kxTextFormats.GetItem(doc.GetItem(2)->StyleNo)->Jump);
}

// A link to a place ("\\l", a bookmark) keeps the place after "#" in its target, every letter of
// it, as LibreOffice reads it; a target that is only a place takes no folder in front.
TEST(RtfBuilder, AHyperlinksPlaceIsKeptWhole) {
  const struct {
    std::string Instruction;
    const char* Target;  // UTF-8
  } cases[] = {
      {"HYPERLINK \"http://a.example/x\" \\\\l \"\\u31532?\\u19968?\\u26465?\"", "http://a.example/x#第一条"},
      {"HYPERLINK \\\\l \"\\u-10179?\\u-8903?_a\" \\\\o \"tip\"", "#🔹_a"},
      {"HYPERLINK \\\\l _Toc1", "#_Toc1"},
      {"HYPERLINK \"#\\u-10176?\\u-9216?\"", "#𠀀"},
      {"HYPERLINK \"http://a.example/\\\\l\" \\\\o \"\\\\l x\"", "http://a.example/\\l"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Instruction);
    TRtfDoc doc;
    doc.EditorModes();
    doc.Options.BasePath = "/folder/";
    ASSERT_EQ(doc.Read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 {\\field{\\*\\fldinst{" + c.Instruction +
                       "}}{\\fldrslt{link}}}\\par}"),
              0);
    ASSERT_EQ(doc.ItemCount(), 1);
    EXPECT_EQ(WideToUtf8(LinkHintTargetW(doc.GetItem(0)->Hint)), c.Target);
  }
}

// A link's target is kept as the file gives it: a relative or absolute file name takes no folder
// of the reading machine in front (the file's folder, or a paste's), and an escaped blank of an
// address stays escaped; only escaped letters are read as letters.
TEST(RtfBuilder, LinkTargetsAreKeptAsTheFileGivesThem) {
  const struct {
    const char* Target;
    const char* Kept;  // UTF-8
  } cases[] = {
      {"/srv/share/plan.pdf", "/srv/share/plan.pdf"},
      {"plan.pdf", "plan.pdf"},
      {"..\\\\\\\\docs\\\\\\\\a.doc", "..\\docs\\a.doc"},
      {"mailto:a@example.com?subject=Hello%20World", "mailto:a@example.com?subject=Hello%20World"},
      {"http://example.com/%E4%BD%A0%20x", "http://example.com/你%20x"},
      {"http://x.example/HinU/a%25HinB", "http://x.example/HinU/a%25HinB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Target);
    TRtfWriterDoc doc;
    doc.EditorModes();
    doc.Options.BasePath = "/data/in/";
    ASSERT_EQ(doc.Read(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\field{\\*\\fldinst{HYPERLINK \"") +
                       c.Target + "\"}}{\\fldrslt{link}}}\\par}"),
              0);
    ASSERT_EQ(doc.ItemCount(), 1);
    EXPECT_EQ(WideToUtf8(LinkHintTargetW(doc.GetItem(0)->Hint)), c.Kept);
    // Written and read again, the target stays.
    TRtfDoc again;
    again.EditorModes();
    again.Options.BasePath = "/data/in/";
    ASSERT_EQ(again.Read(doc.Rtf()), 0);
    ASSERT_EQ(again.ItemCount(), 1);
    EXPECT_EQ(WideToUtf8(LinkHintTargetW(again.GetItem(0)->Hint)), c.Kept);
  }
}

// A hint whose target holds a separator keeps the target whole (and the shown part after it);
// the hints stored before keep their reading.
TEST(RtfBuilder, LinkHintsKeepTargetsHoldingASeparator) {
  for (const std::string target : {"http://a.example/HinU", "xHinBy%48%25H", "路径HinU😀"}) {
    const AnsiString hint = MakeLinkHint(Utf8ToWide(target), u"tip");
    EXPECT_EQ(WideToUtf8(LinkHintTargetW(hint)), target);
    EXPECT_EQ(WideToUtf8(LinkHintShownW(hint)), "tip");
  }
  EXPECT_EQ(WideToUtf8(LinkHintTargetW(MakeLinkHint(AnsiString("aHinUb")))), "aHinUb");
  EXPECT_EQ(WideToUtf8(LinkHintTargetW("http://Host/a%48HinBtip")), "http://Host/a%48");
  EXPECT_EQ(WideToUtf8(LinkHintTargetW("http://h/\xE8\xB7\xAFHinUtip")), "http://h/路");
  EXPECT_EQ(LinkHintShown("http://h/HinBtipHinUx"), "tipHinUx");
}

// A HYPERLINK field's "\\n" (open in a new window) stays with the link and is written back; a
// relative target keeps the folder of the file it was read from beside it, for the click that
// opens it, and no export writes that folder.
TEST(RtfBuilder, ANewWindowSwitchAndARelativeTargetsFolderStayWithTheLink) {
  const struct {
    const char* Instruction;
    const char* Target;
    bool NewWindow;
    const char* Folder;
  } cases[] = {
      {"HYPERLINK \"plan.pdf\" \\\\o \"tip\" \\\\n", "plan.pdf", true, "/data/in/"},
      {"HYPERLINK \\\\n \"http://a.example/\"", "http://a.example/", true, ""},
      {"HYPERLINK \"http://a.example/\" \\\\o \"a \\\\n b\"", "http://a.example/", false, ""},
      {"HYPERLINK \"docs\\\\\\\\a.doc\"", "docs\\a.doc", false, "/data/in/"},
      {"HYPERLINK \"#place\" \\\\n", "#place", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Instruction);
    TRtfWriterDoc doc;
    doc.EditorModes();
    doc.Options.BasePath = "/data/in/";
    ASSERT_EQ(doc.Read(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\field{\\*\\fldinst{") + c.Instruction +
                       "}}{\\fldrslt{link}}}\\par}"),
              0);
    ASSERT_EQ(doc.ItemCount(), 1);
    const AnsiString hint = doc.GetItem(0)->Hint;
    EXPECT_EQ(WideToUtf8(LinkHintTargetW(hint)), c.Target);
    EXPECT_EQ(LinkHintFacts(hint).NewWindow, c.NewWindow);
    EXPECT_EQ(LinkHintFacts(hint).Folder, c.Folder);
    // The shown part (the tooltip) holds none of it.
    EXPECT_EQ(LinkHintShown(hint).find('\xFF'), AnsiString::npos);
    // Written, read from elsewhere and written again: the switch stays, the folder goes.
    const std::string rtf = doc.Rtf();
    EXPECT_EQ(rtf.find("/data/in"), std::string::npos);
    EXPECT_EQ(rtf.find(" \\\\n}") != std::string::npos, c.NewWindow) << rtf;
    TRtfWriterDoc again;
    again.EditorModes();
    ASSERT_EQ(again.Read(rtf), 0);
    ASSERT_EQ(again.ItemCount(), 1);
    EXPECT_EQ(WideToUtf8(LinkHintTargetW(again.GetItem(0)->Hint)), c.Target);
    // (A tooltip's backslash is written as "_".)
    if (LinkHintShown(hint).find('\\') == AnsiString::npos) {
      EXPECT_EQ(LinkHintShown(again.GetItem(0)->Hint), LinkHintShown(hint));
    }
    EXPECT_EQ(LinkHintFacts(again.GetItem(0)->Hint).NewWindow, c.NewWindow);
    EXPECT_EQ(LinkHintFacts(again.GetItem(0)->Hint).Folder, "");
    EXPECT_EQ(again.Rtf(), rtf);
  }
}

// The facts after a link hint's shown part: replaced whole, never part of the shown hint or the
// target, and a hint that is no link hint takes none.
TEST(RtfBuilder, LinkFactsStandBesideTheShownPart) {
  TLinkFacts facts;
  facts.NewWindow = true;
  facts.Folder = "/srv/路径/";
  for (const AnsiString& plain : {MakeLinkHint(u"a.pdf", u"tip"), MakeLinkHint(u"a.pdf", u"提示😀"),
                                  MakeLinkHint(u"xHinUy", u"xHinUy")}) {
    const AnsiString hint = WithLinkFacts(plain, facts);
    EXPECT_EQ(LinkHintShown(hint), LinkHintShown(plain));
    EXPECT_EQ(LinkHintTargetW(hint), LinkHintTargetW(plain));
    EXPECT_EQ(LinkHintTitle(hint), LinkHintTitle(plain));
    EXPECT_TRUE(LinkHintFacts(hint).NewWindow);
    EXPECT_EQ(LinkHintFacts(hint).Folder, facts.Folder);
    EXPECT_EQ(WithLinkFacts(hint, TLinkFacts()), plain);
    EXPECT_EQ(WithLinkFacts(WithLinkFacts(hint, facts), facts), hint);
  }
  EXPECT_EQ(WithLinkFacts("a plain title", facts), "a plain title");
  const struct {
    const char16_t* Target;
    bool Relative;
  } targets[] = {{u"plan.pdf", true}, {u"../a/b.doc", true}, {u"docs\\a:b", true}, {u"/srv/a", false},
                 {u"\\\\server\\a", false}, {u"C:\\a.doc", false}, {u"http://a/", false},
                 {u"mailto:x@y", false}, {u"#place", false}, {u"", false}};
  for (const auto& t : targets) EXPECT_EQ(IsRelativeLinkTarget(t.Target), t.Relative) << WideToUtf8(t.Target);
}

// Text before any "f" or "plain" is in the default font ("deff"), whose charset says how its
// bytes read; a document that names no code page reads a high byte that pairs with none in the
// program's code page in Windows' Western one, as other readers do.
TEST(RtfBuilder, TheDefaultFontAndAnUnnamedCodePageReadTheBytes) {
  const struct {
    const char* Rtf;
    const char* Text;
  } cases[] = {
      {"{\\rtf1\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset134 SimSun;}}\\'cc\\'f5\\'bf\\'ee\\par}", "条款"},
      {"{\\rtf1\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset134 SimSun;}}{\\'cc\\'f5}\\f0 \\'e9\\par}", "条|é"},
      {"{\\rtf1 Windows\\'ae XP N\\'b0\\par}", "Windows® XP N°"},
      {"{\\rtf1 \\'cc\\'f5 \\'80\\par}", "条 €"},
  };
  for (const auto& c : cases) {
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(c.Rtf), 0) << c.Rtf;
    EXPECT_EQ(Dump(doc), c.Text) << c.Rtf;
  }
}

// A bullet level whose text holds a number place shows a bullet; a number place of a level
// deeper than the level's own shows the level's own number. As LibreOffice shows them.
TEST(RtfBuilder, NumberPlacesInBulletLevelsAndPlacesOfDeeperLevels) {
  const struct {
    const char* Levels;
    std::vector<std::string> Shown;  // UTF-8
  } cases[] = {
      {"{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'02\\'05.;}{\\levelnumbers\\'01;}}", {"•", "•"}},
      {"{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'05.;}{\\levelnumbers\\'01;}}", {"1.", "2."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Levels);
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1") +
                       c.Levels + "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
                       "\\f0\\pard\\ls1 one\\par\\pard\\ls1 two\\par}"),
              0);
    std::vector<std::string> shown;
    for (Integer i = 0; i < doc.ItemCount(); ++i)
      if (auto* m = dynamic_cast<TFlager*>(doc.GetItem(i))) shown.push_back(WideToUtf8(m->MarkerTextWide(&doc.Sheet)));
    EXPECT_EQ(shown, c.Shown);
  }
}

// Word's "{\page }\par" between two tables: the break stays before the paragraph between them, as
// between two paragraphs of text.
TEST(RtfBuilder, APageBreakBetweenTwoTablesIsKept) {
  const std::string row = "\\trowd\\cellx2000\\pard\\intbl x\\cell\\row";
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 " + row + "\\pard{\\page }\\par" + row + "\\pard end\\par}"), 0);
  EXPECT_EQ(Dump(doc), "<table 1x1>\n^\n<table 1x1>\nend");
  TRtfDoc text;
  ASSERT_EQ(text.Read("{\\rtf1 a\\par\\pard{\\page }\\par b\\par}"), 0);
  EXPECT_EQ(Dump(text), "a\n^\nb");
}

// A list shared by a table's cell and the paragraph after the table counts on after the cells'
// markers: the paragraph's own number text agrees with it then, and no restart is read into it
// (which the next writing would give as a list of its own).
TEST(RtfBuilder, AListSharedByACellAndTheParagraphAfterCountsOn) {
  TRtfWriterDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read(CellListRtf("", "3.")), 0);
  EXPECT_EQ(MarkerTexts(doc), (std::vector<std::string>{"1.", "2.", "3."}));
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (auto* m = dynamic_cast<TFlager*>(doc.GetItem(i))) {
      EXPECT_FALSE(m->UseStart);
    }
  }
  // The list identifiers are drawn at random.
  auto blanked = [](const std::string& rtf) {
    return std::regex_replace(rtf, std::regex("\\\\list(template)?id-?[0-9]+"), "\\list$1id");
  };
  const std::string first = doc.Rtf();
  TRtfWriterDoc again;
  again.EditorModes();
  ASSERT_EQ(again.Read(first), 0);
  EXPECT_EQ(MarkerTexts(again), (std::vector<std::string>{"1.", "2.", "3."}));
  EXPECT_EQ(blanked(again.Rtf()), blanked(first));
  // A number text that says the list starts anew there still starts it anew.
  TRtfDoc restarted;
  restarted.EditorModes();
  ASSERT_EQ(restarted.Read(CellListRtf("", "7.")), 0);
  EXPECT_EQ(MarkerTexts(restarted), (std::vector<std::string>{"1.", "2.", "7."}));
}

// An item of the read is owned from the moment it is made: a host that refuses a link while the
// read makes its item ends the read, and the item is freed (the leak checker sees to it).
TEST(RtfBuilder, AnItemRefusedWhileItIsMadeIsFreed) {
  struct TRefusingDoc : TRtfDoc {
    void DoAssignItemLink(const WideString&, const WideString&, Integer&, TkxTag&, Integer&) override {
      throw std::runtime_error("refused");
    }
  } doc;
  doc.EditorModes();
  EXPECT_NE(doc.Read("{\\rtf1 a {\\field{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt{link}}}\\par}"), 0);
}

TEST(RtfBuilder, ListTableGivesMarkersAndListStyles) {
  TRtfDoc doc;
  doc.EditorModes();
  const std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}"
      "{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
      "\\f0\\pard\\ls1\\ilvl0\\fi-360\\li720 one\\par two\\par\\pard plain\\par}";
  Integer lists = doc.Sheet.kxListFormats.GetCount();
  ASSERT_EQ(doc.Read(rtf), 0);
  EXPECT_EQ(Dump(doc), "#|one\n#|two\nplain");
  ASSERT_EQ(doc.Sheet.kxListFormats.GetCount(), lists + 1);
  const TCusDataList* list = doc.Sheet.kxListFormats.GetItem(lists);
  ASSERT_EQ(list->Levels()->Count(), 1);
  EXPECT_EQ(list->Levels()->Level(0)->FormatString, "%s.");
  EXPECT_EQ(list->Levels()->Level(0)->ListType, rtOne);
  auto* m1 = dynamic_cast<TFlager*>(doc.GetItem(0));
  auto* m2 = dynamic_cast<TFlager*>(doc.GetItem(2));
  ASSERT_TRUE(m1 && m2);
  EXPECT_EQ(m1->ListNo, lists);
  EXPECT_EQ(m2->Counter, 2);
}

// A list comes in as a list style when a paragraph uses it, with the levels it has: a list of the
// list table that no paragraph uses adds none, and our RTF of a list of three levels (written
// with nine, the last repeated) reads back with three, into a document that has that list style
// without adding another.
TEST(RtfBuilder, AListStyleComesForAListAParagraphUses) {
  auto level = [](int number, const char* indent) {
    return "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'0" + std::to_string(number) + ".;}{\\levelnumbers\\'01;}" +
           indent + "}";
  };
  const std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listid5" + level(0, "\\li720\\fi-360") +
      level(1, "\\li1440\\fi-360") + level(2, "\\li2160\\fi-360") + "}{\\list\\listid6" + level(0, "\\li360") +
      "}}{\\*\\listoverridetable{\\listoverride\\listid6\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid5\\listoverridecount0\\ls2}}\\f0\\pard\\ls2\\ilvl0\\li720\\fi-360 one\\par"
      "\\pard\\ls2\\ilvl1\\li1440\\fi-360 two\\par\\pard\\ls2\\ilvl2\\li2160\\fi-360 three\\par}";
  TRtfWriterDoc first;
  first.EditorModes();
  const Integer lists = first.Sheet.kxListFormats.GetCount();
  ASSERT_EQ(first.Read(rtf), 0);
  ASSERT_EQ(first.Sheet.kxListFormats.GetCount(), lists + 1);
  EXPECT_EQ(first.Sheet.kxListFormats.GetItem(lists)->Levels()->Count(), 3);
  const std::string ours = first.Rtf();
  TRtfDoc again;
  again.EditorModes();
  ASSERT_EQ(again.Read(ours), 0);
  ASSERT_EQ(again.Sheet.kxListFormats.GetCount(), lists + 1);
  EXPECT_EQ(again.Sheet.kxListFormats.GetItem(lists)->Levels()->Count(), 3);
  ASSERT_EQ(again.Read(ours), 0);
  EXPECT_EQ(again.Sheet.kxListFormats.GetCount(), lists + 1);
  EXPECT_EQ(Dump(again), "#|one\n#|two\n#|three\n#|one\n#|two\n#|three");
}

// Writers repeat a list level's indents on each of its paragraphs, for readers without lists:
// such a paragraph has no indents of its own (its level shows them), so a file of such lists,
// ours among them, adds no paragraph style for each level. Indents of another size are the
// paragraph's own, and the first paragraph of a level sets the level's, as before.
TEST(RtfBuilder, AListParagraphRepeatingItsLevelsIndentsHasNoneOfItsOwn) {
  const std::string table =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listid5"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\li720\\fi-360"
      "\\jclisttab\\tx720}"
      "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\li1440\\fi-360"
      "\\jclisttab\\tx1440}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}\\f0";
  struct Case {
    const char* Name;
    const char* Paragraph;
    Integer OwnLeft, OwnFirst;    // the paragraph style's
    Integer ShownLeft, ShownMarker;  // the line's: the text's left and the marker's place
  } cases[] = {
      {"the level's, as our writer and Word write them", "\\ilvl0\\li720\\fi-360\\jclisttab\\tx720", 0, 0, 48, 24},
      {"an inner level's", "\\ilvl1\\li1440\\fi-360\\jclisttab\\tx1440", 0, 0, 96, 72},
      {"none, the level's alone", "\\ilvl0", 0, 0, 48, 24},
      {"its own", "\\ilvl0\\li1080\\fi-360", 72, -24, 72, 48},
      {"the level's left, its own first line", "\\ilvl0\\li720\\fi0", 48, 0, 48, 48},
      {"another level's", "\\ilvl1\\li720\\fi-360", 48, -24, 48, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRtfDoc doc;
    doc.EditorModes();
    const Integer paragraphStyles = doc.Sheet.kxSegFormats.GetCount();
    ASSERT_EQ(doc.Read(table + "\\pard\\ls1" + c.Paragraph + " one\\par\\pard\\ls1" + c.Paragraph + " two\\par}"), 0);
    ASSERT_EQ(Dump(doc), "#|one\n#|two");
    for (Integer i : {0, 1, 2, 3}) {
      const TParagra* p = doc.Sheet.kxSegFormats.GetItem(doc.GetItemParaNo(i));
      EXPECT_EQ(p->LeftIndent, c.OwnLeft) << i;
      EXPECT_EQ(p->FirstIndent, c.OwnFirst) << i;
    }
    EXPECT_EQ(doc.Sheet.kxSegFormats.GetCount(), paragraphStyles + (c.OwnLeft || c.OwnFirst ? 1 : 0));
    Integer left = 0, right = 0, firstLeft = 0, start = -1;
    doc.GetLineIndents(0, true, left, right, firstLeft, start, TDeviceScale());
    EXPECT_EQ(left, c.ShownLeft);
    EXPECT_EQ(firstLeft, c.ShownMarker);
  }
}

// A list level that follows its number with a tab ("levelfollow" 0, the default) and names no
// tab stop puts its text at its left indent, as Word and LibreOffice do, not against the number;
// at its stop when it names one; with the number at or right of the left indent, at the next
// default stop; a level followed by a space or nothing puts it after the number.
TEST(RtfBuilder, AListLevelsTextStandsAtItsTabStopOrItsLeftIndent) {
  struct Case {
    const char* Name;
    const char* Level;
    Integer TextLeft;  // the level's text place, pixels
  } cases[] = {
      {"a hanging number, no stop", "\\li720\\fi-360", 48},
      {"a hanging number with its stop", "\\li720\\fi-360\\jclisttab\\tx1080", 72},
      {"a number at the left indent, no stop", "\\li360\\fi0", 48},
      {"a number followed by a space", "\\levelfollow1\\li720\\fi-360", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRtfDoc doc;
    doc.EditorModes();
    const Integer lists = doc.Sheet.kxListFormats.GetCount();
    ASSERT_EQ(doc.Read(std::string("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listid5{\\listlevel"
                                   "\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}") +
                       c.Level + "}}}{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
                                 "\\f0\\pard\\ls1 one\\par}"),
              0);
    ASSERT_EQ(Dump(doc), "#|one");
    const TNodeLevel* level = doc.Sheet.kxListFormats.GetItem(lists)->Levels()->Level(0);
    EXPECT_EQ(level->LeftIndent + level->FirstIndent, c.TextLeft);
    // Laid out, the text stands there, apart from its number (which stands half an inch left of
    // the left indent, a few pixels wide), or right after its number.
    doc.Layout();
    ASSERT_EQ(doc.Lines.Count(), 2);
    const TCanvasLine* number = doc.Lines[0];
    EXPECT_EQ(doc.Lines[1]->Left, std::max(c.TextLeft, number->Left + number->Width));
    if (c.TextLeft > 0) {
      EXPECT_EQ(number->Left, 24);
      EXPECT_EQ(doc.Lines[1]->Left, c.TextLeft);
    }
  }
}

// A paragraph's number text with its number for the "#" in Text.
std::string Numbered(std::string text, char number) {
  std::replace(text.begin(), text.end(), '#', number);
  return text;
}

// Level texts of any script arrive whole: "第1条" as Word writes it (Unicode escapes, under a
// Chinese and under a Western code page) and as WPS writes it (GBK bytes, whose length prefix
// counts characters, not bytes), "第1章", "(1)", "Art.1"; and as LibreOffice writes it, the
// level text in a single-byte code page ("?1?") with the real number text in each numbered
// paragraph's own "listtext", from which the lost characters come.
TEST(RtfBuilder, ListLevelTextsOfAnyScriptArriveWhole) {
  // "#" stands for the paragraph's number in the number texts.
  const std::string liberation = "{\\listtext\\pard\\plain  \\u31532\\'3f#\\u26465\\'3f\\tab}";
  const struct {
    const char* Name;
    std::string CodePage, LevelText, ListText;
    const char* Format;  // UTF-8; the program keeps it in GBK
  } cases[] = {
      {"Word, Chinese code page", "\\ansicpg936", "\\'03\\u31532 ?\\'00\\u26465 ?", "", "第%s条"},
      {"Word, Western code page", "\\ansicpg1252", "\\'03\\u31532 ?\\'00\\u26465 ?", "", "第%s条"},
      {"WPS, GBK bytes", "\\ansicpg936", "\\'03\\'b5\\'da\\'00\\'cc\\'f5", "", "第%s条"},
      {"WPS, chapter", "\\ansicpg936", "\\'03\\'b5\\'da\\'00\\'d5\\'c2", "", "第%s章"},
      {"Word, chapter", "\\ansicpg936", "\\'03\\u31532 ?\\'00\\u31456 ?", "", "第%s章"},
      {"brackets", "\\ansicpg936", "\\'03(\\'00)", "", "(%s)"},
      {"Latin", "\\ansicpg1252", "\\'05Art.\\'00", "", "Art.%s"},
      {"LibreOffice with the paragraph's number text", "\\ansicpg1252", "\\'03\\'3f\\'00\\'3f",
       liberation, "第%s条"},
      {"a real \"?\" stays", "\\ansicpg936", "\\'03?\\'00?", "{\\listtext ?#?\\tab}", "?%s?"},
      // LibreOffice's lists that count in Chinese: the number place meets "一", which the list
      // style shows in decimal; "(" stood in for "（".
      {"LibreOffice, article in Chinese", "", "\\'03\\'3f\\'00\\'3f",
       "{\\listtext\\pard\\plain  \\u31532\\'3f\\u19968\\'3f\\u26465\\'3f\\tab}", "第%s条"},
      {"LibreOffice, comma", "", "\\'02\\'00\\'3f", "{\\listtext\\pard\\plain  \\u19968\\'3f\\u12289\\'3f\\tab}",
       "%s、"},
      {"LibreOffice, brackets", "", "\\'03\\'28\\'00\\'29",
       "{\\listtext\\pard\\plain  \\u65288\\'28\\u19968\\'3f\\u65289\\'29\\tab}", "（%s）"},
      {"LibreOffice, two characters after", "", "\\'04\\'3f\\'00\\'3f\\'3f",
       "{\\listtext\\pard\\plain  \\u31532\\'3f\\u22777\\'3f\\u37096\\'3f\\u20998\\'3f\\tab}", "第%s部分"},
      {"LibreOffice, circled", "", "\\'01\\'00", "{\\listtext\\pard\\plain  \\u9312\\'3f\\tab}", "%s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRtfDoc doc;
    doc.EditorModes();
    const std::string rtf =
        "{\\rtf1\\ansi" + c.CodePage + "{\\fonttbl{\\f0 Arial;}}"
        "{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext" +
        c.LevelText + ";}{\\levelnumbers\\'02;}\\fi-360\\li720}}}"
        "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
        "\\f0\\pard" + Numbered(c.ListText, '1') + "\\ls1\\ilvl0\\fi-360\\li720 one\\par\\pard" +
        Numbered(c.ListText, '2') +
        "\\ls1\\ilvl0\\fi-360\\li720 two\\par}";
    const Integer lists = doc.Sheet.kxListFormats.GetCount();
    ASSERT_EQ(doc.Read(rtf), 0);
    ASSERT_EQ(Dump(doc), "#|one\n#|two");
    ASSERT_EQ(doc.Sheet.kxListFormats.GetCount(), lists + 1);
    EXPECT_EQ(doc.Sheet.kxListFormats.GetItem(lists)->Levels()->Level(0)->FormatString,
              Utf8ToAnsi(c.Format, 936));
    auto* second = dynamic_cast<TFlager*>(doc.GetItem(2));
    ASSERT_TRUE(second);
    std::string number = c.Format;
    number.replace(number.find("%s"), 2, "2");
    EXPECT_EQ(second->MarkerText, Utf8ToAnsi(number, 936));
  }
}

// A level text given only in bytes is read in its code page: its font's "cpg", else its font's
// charset's, else the document's; the program's own code page and a symbol font's bytes stay as
// they are.
TEST(RtfBuilder, ALevelTextOfBytesIsReadInItsCodePage) {
  const struct {
    const char* Name;
    std::string Header;  // after "\\ansi": the code page and the font table
    std::string Level;   // the level's number kind, text and font
    const char* Text;    // UTF-8, the level's text
    const char* Shown;   // UTF-8, the first paragraph's marker
    // LibreOffice shows the same marker (it reads a level text's bytes in the document's code
    // page only, and shows nothing for a level text with a pair of halves).
    bool AsLibreOffice = false;
  } cases[] = {
      {"document 1250", "\\ansicpg1250{\\fonttbl{\\f0 Arial;}}",
       "\\levelnfc0{\\leveltext\\'08\\'c8l\\'e1nek \\'00;}{\\levelnumbers\\'08;}\\f0", "Článek %s", "Článek 1", true},
      {"font charset 238 in a 1252 document", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}}",
       "\\levelnfc0{\\leveltext\\'08\\'c8l\\'e1nek \\'00;}{\\levelnumbers\\'08;}\\f1", "Článek %s", "Článek 1"},
      {"font cpg 1251", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\cpg1251 Arial;}}",
       "\\levelnfc0{\\leveltext\\'08\\'d1\\'f2\\'e0\\'f2\\'fc\\'ff \\'00;}{\\levelnumbers\\'08;}\\f1", "Статья %s", "Статья 1"},
      {"Big5 font in a GBK document", "\\ansicpg936{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset136 MingLiU;}}",
       "\\levelnfc0{\\leveltext\\'03\\'b2\\'c4\\'00\\'b1\\'f8;}{\\levelnumbers\\'02;}\\f1", "第%s條", "第1條"},
      {"GBK document", "\\ansicpg936{\\fonttbl{\\f0 Arial;}}",
       "\\levelnfc0{\\leveltext\\'03\\'b5\\'da\\'00\\'cc\\'f5;}{\\levelnumbers\\'02;}\\f0", "第%s条", "第1条", true},
      {"1252 bullet", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}}", "\\levelnfc23{\\leveltext\\'01\\'95;}{\\levelnumbers;}\\f0", "•",
       "•"},
      // A font of the symbol charset whose face has no table of its own: its bytes are its
      // codes, as in the body text, not a character of the program's code page.
      {"bullet in a symbol-charset font of another face", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\froman\\fcharset2 Marks;}}",
       "\\levelnfc23{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f1", "·", "·"},
      // A GBK font in a 1252 document: its pairs are characters, and the length counts them.
      {"GBK font in a 1252 document", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 SimSun;}}",
       "\\levelnfc0{\\leveltext\\'02\\'b5\\'da\\'00;}{\\levelnumbers\\'02;}\\f1", "第%s", "第1"},
      // Bytes and "\\u" letters mixed: each pair of bytes is read whole in the level's code page.
      {"pair after a letter", "\\ansicpg936{\\fonttbl{\\f0 Arial;}}",
       "\\levelnfc0{\\leveltext\\'03\\u31532?\\'00\\'cc\\'f5;}{\\levelnumbers\\'02;}\\f0", "第%s条", "第1条", true},
      {"letters around a number place", "\\ansicpg936{\\fonttbl{\\f0 Arial;}}",
       "\\levelnfc0{\\leveltext\\'03\\u31532?\\'00\\u26465?;}{\\levelnumbers\\'02;}\\f0", "第%s条", "第1条", true},
      {"Big5 pair after a letter in a 1252 document", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset136 MingLiU;}}",
       "\\levelnfc0{\\leveltext\\'03\\u31532?\\'00\\'b1\\'f8;}{\\levelnumbers\\'02;}\\f1", "第%s條", "第1條"},
      {"letter beyond GBK between pairs", "\\ansicpg936{\\fonttbl{\\f0 Arial;}}",
       "\\levelnfc0{\\leveltext\\'04\\'b5\\'da\\u-10179?\\u-8903?\\'00;}{\\levelnumbers\\'03;}\\f0", "第🔹%s",
       "第🔹1"},
  };
  test::TempDir dir;
  std::vector<std::string> files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRtfDoc doc;
    doc.EditorModes();
    const Integer lists = doc.Sheet.kxListFormats.GetCount();
    const std::string rtf = "{\\rtf1\\ansi" + c.Header + "{\\*\\listtable{\\list\\listid5{\\listlevel" + c.Level +
                            "\\levelstartat1\\fi-360\\li720}}}"
                            "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
                            "\\f0\\pard\\ls1\\ilvl0\\fi-360\\li720 one\\par}";
    files.push_back(dir / ("level" + std::to_string(&c - cases) + ".rtf"));
    test::WriteAll(files.back(), rtf);
    ASSERT_EQ(doc.Read(rtf), 0);
    ASSERT_EQ(doc.Sheet.kxListFormats.GetCount(), lists + 1);
    const TNodeLevel* level = doc.Sheet.kxListFormats.GetItem(lists)->Levels()->Level(0);
    const WideString* wide = level->UnicodeText();
    EXPECT_EQ(WideToUtf8(wide ? *wide : AnsiToWide(level->FormatString, 936)), c.Text);
    auto* marker = dynamic_cast<TFlager*>(doc.GetItem(0));
    ASSERT_TRUE(marker) << Dump(doc);
    AnsiString raw;
    marker->SaveText(raw, 0, &doc, std::string(), true, 0);
    EXPECT_EQ(WideToUtf8(RawToWideString(raw)), std::string(c.Shown) + " ");
  }
  if (!test::SofficeAvailable()) return;
  const auto readings = test::LibreOfficeReadings(dir, files);
  for (const auto& c : cases) {
    if (!c.AsLibreOffice) continue;
    const auto it = readings.find(files[size_t(&c - cases)]);
    ASSERT_NE(it, readings.end()) << c.Name;
    ASSERT_FALSE(it->second.empty()) << c.Name;
    std::string line = test::corpus_detail::Trim(it->second[0]);
    std::replace(line.begin(), line.end(), '\t', ' ');
    EXPECT_EQ(line, std::string(c.Shown) + " one") << c.Name;
  }
}

// A level without a number (LibreOffice's "none", a sign before the text) shows its text alone,
// its lost character taken from the paragraph's number text: no number appears that the
// document does not show.
TEST(RtfBuilder, ALevelWithoutANumberShowsItsTextAlone) {
  TRtfDoc doc;
  doc.EditorModes();
  const std::string mark = "{\\listtext\\pard\\plain  \\u8251\\'3f\\tab}";
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listid5{\\listlevel"
                     "\\levelnfc255\\levelstartat1{\\leveltext \\'02\\'3f\\'00;}{\\levelnumbers\\'02;}}}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}\\f0\\pard" +
                     mark + "\\ls1 one\\par\\pard" + mark + "\\ls1 two\\par}"),
            0);
  ASSERT_EQ(Dump(doc), "#|one\n#|two");
  for (Integer i : {0, 2}) {
    auto* marker = dynamic_cast<TFlager*>(doc.GetItem(i));
    ASSERT_TRUE(marker);
    EXPECT_EQ(AnsiToUtf8(marker->MarkerText, 936), "※");
  }
}

// A bullet level's font is its "f" where the font table has that font; where the table lacks it
// (LibreOffice's RTF of a Word file writes "\f16\rtlch\af11" for a level in font 11), the first
// of its associated fonts that the table has. The bullet, a Wingdings arrow, shows as the arrow.
TEST(RtfBuilder, ABulletLevelWhoseFontTheTableLacksTakesItsAssociatedFont) {
  const struct {
    const char* Name;
    std::string Fonts;
    const char* Face;
    const char* Shown;  // UTF-8, the text export's bullet
  } cases[] = {
      {"font missing, associated font given", "\\f16\\rtlch\\af11 \\ltrch\\loch", "Wingdings", "➢"},
      {"associated font first", "\\rtlch\\af11\\ltrch\\f16", "Wingdings", "➢"},
      {"associated font missing too", "\\f16\\rtlch\\af17 \\ltrch\\loch", "Arial", "•"},
      {"own font kept", "\\f0\\rtlch\\af11 \\ltrch\\loch", "Arial", "•"},
      {"own picture font kept", "\\f11\\rtlch\\af0 \\ltrch\\loch", "Wingdings", "➢"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f11\\fnil Wingdings;}}"
                       "{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc23\\leveljc0{\\leveltext \\'01\\u61656 ?;}"
                       "{\\levelnumbers;}" + c.Fonts + "\\fi-360\\li360}}}"
                       "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
                       "\\f0\\pard\\ls1\\ilvl0 one\\par}"),
              0);
    auto* marker = dynamic_cast<TFlager*>(doc.GetItem(0));
    ASSERT_TRUE(marker) << Dump(doc);
    TNodeLevel* level = marker->GetLevelInfo(&doc.Sheet);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GetFont()->GetName(), c.Face);
    AnsiString raw;
    marker->SaveText(raw, 0, &doc, std::string(), true, 0);
    EXPECT_EQ(WideToUtf8(RawToWideString(raw)), std::string(c.Shown) + " ");
  }
}

// Characters that a list table lost never change a list style the document had: RTF pasted into
// a document with a "(1)" list whose level equals the pasted one's ("(" standing in for "（")
// leaves the document's list style as it was and numbers its paragraph "（1）" in a copy.
TEST(RtfBuilder, LostCharactersChangeNoListStyleTheDocumentHad) {
  TRtfDoc doc;
  doc.EditorModes();
  auto rtf = [](const std::string& listText) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc0"
           "\\levelstartat1{\\leveltext\\'03(\\'00);}{\\levelnumbers\\'02;}\\fi-360\\li720}}}"
           "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}\\f0\\pard" +
           listText + "\\ls1\\fi-360\\li720 one\\par}";
  };
  ASSERT_EQ(doc.Read(rtf("{\\listtext (1)\\tab}")), 0);
  ASSERT_EQ(doc.Read(rtf("{\\listtext\\pard\\plain \\u65288\\'28\\u19968\\'3f\\u65289\\'29\\tab}")), 0);
  auto* first = dynamic_cast<TFlager*>(doc.GetItem(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(doc.Sheet.kxListFormats.GetItem(first->ListNo)->Levels()->Level(0)->FormatString, "(%s)");
  EXPECT_EQ(first->MarkerText, "(1)");
  auto* pasted = dynamic_cast<TFlager*>(doc.GetItem(2));
  ASSERT_TRUE(pasted);
  EXPECT_NE(pasted->ListNo, first->ListNo);
  EXPECT_EQ(AnsiToUtf8(pasted->MarkerText, 936), "（1）");
}

// A list override that starts its level anew ("\listoverridestartat") does so once, at its first
// paragraph of that level; its later paragraphs count on, as their number texts say: Word puts
// every paragraph of a restarted list on the override, our writer only the paragraph that
// restarts. A list restarted where only the number texts say so numbers as they say.
TEST(RtfBuilder, AnOverrideThatRestartsALevelRestartsItOnce) {
  const std::string head =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc0"
      "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid5\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat1}\\ls2}"
      "{\\listoverride\\listid5\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls3}}\\f0 ";
  // A numbered paragraph: its override and its number text.
  auto para = [](int ls, const std::string& number, const std::string& text) {
    return "\\pard{\\listtext " + number + "\\tab}\\ls" + std::to_string(ls) + "\\fi-360\\li720 " + text + "\\par ";
  };
  const struct {
    const char* Name;
    std::string Body;
    std::vector<std::string> Lines;
  } cases[] = {
      {"word", para(1, "1.", "a") + para(1, "2.", "b") + para(2, "1.", "c") + para(2, "2.", "d") + para(2, "3.", "e"),
       {"1. a", "2. b", "1. c", "2. d", "3. e"}},
      {"ours", para(1, "1.", "a") + para(1, "2.", "b") + para(2, "1.", "c") + para(1, "2.", "d") + para(1, "3.", "e"),
       {"1. a", "2. b", "1. c", "2. d", "3. e"}},
      {"two restarts", para(2, "1.", "a") + para(2, "2.", "b") + para(3, "5.", "c") + para(3, "6.", "d"),
       {"1. a", "2. b", "5. c", "6. d"}},
      // LibreOffice restarts a list in place: the list table does not say so, the number texts do.
      {"in place", para(1, "1.", "a") + para(1, "2.", "b") + para(1, "1.", "c") + para(1, "2.", "d"),
       {"1. a", "2. b", "1. c", "2. d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(head + c.Body + "}"), 0);
    std::vector<std::string> lines;
    for (Integer i = 0; i + 1 < doc.ItemCount(); i += 2) {
      auto* marker = dynamic_cast<TFlager*>(doc.GetItem(i));
      ASSERT_TRUE(marker) << Dump(doc);
      lines.push_back(marker->MarkerText + " " + ItemUtf8(doc, i + 1));
    }
    EXPECT_EQ(lines, c.Lines);
  }
}

// A list under the template id of an earlier list with the same levels restarts that list's
// numbering at its first paragraph, from its own start (our writer's restart): the paragraphs
// keep one list style. A list of other levels, or under another template id, stays a list of its
// own.
TEST(RtfBuilder, AListUnderAnotherListsTemplateIdRestartsItWhenItsLevelsAreTheSame) {
  auto list = [](int templateId, int id, const char* text, int start) {
    return "{\\list\\listtemplateid" + std::to_string(templateId) + "{\\listlevel\\levelnfc0\\levelstartat" +
           std::to_string(start) + "{\\leveltext" + text + ";}{\\levelnumbers\\'02;}\\fi-360\\li720}\\listid" +
           std::to_string(id) + "}";
  };
  const struct {
    const char* Name;
    std::string Second;
    std::vector<std::string> Numbers;
    Integer Styles;
  } cases[] = {
      {"a restart", list(7, 6, "\\'02\\'00.", 5), {"1.", "2.", "5.", "6."}, 1},
      {"other levels", list(7, 6, "\\'03(\\'00)", 5), {"1.", "2.", "(5)", "(6)"}, 2},
      {"another template", list(8, 6, "\\'02\\'00.", 5), {"1.", "2.", "5.", "6."}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRtfDoc doc;
    doc.EditorModes();
    const Integer before = doc.Sheet.kxListFormats.GetCount();
    ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable" + list(7, 5, "\\'02\\'00.", 1) + c.Second +
                       "}{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}"
                       "{\\listoverride\\listid6\\listoverridecount0\\ls2}}\\f0\\pard\\ls1 a\\par\\pard\\ls1 b\\par"
                       "\\pard\\ls2 c\\par\\pard\\ls2 d\\par}"),
              0);
    std::vector<std::string> numbers;
    for (Integer i = 0; i < doc.ItemCount(); ++i)
      if (auto* marker = dynamic_cast<TFlager*>(doc.GetItem(i))) numbers.push_back(marker->MarkerText);
    EXPECT_EQ(numbers, c.Numbers);
    EXPECT_EQ(doc.Sheet.kxListFormats.GetCount(), before + c.Styles);
  }
}

TEST(RtfBuilder, OldStyleParagraphNumbering) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}a\\par"
                     "{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}b\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "#|a\n#|b");
  auto* m = dynamic_cast<TFlager*>(doc.GetItem(0));
  ASSERT_TRUE(m);
  ASSERT_GE(m->ListNo, 0);
  EXPECT_EQ(doc.Sheet.kxListFormats.GetItem(m->ListNo)->Levels()->Level(0)->FormatString, "%s.");
  EXPECT_EQ(dynamic_cast<TFlager*>(doc.GetItem(2))->ListNo, m->ListNo);
}

// The texts before and after an old-style number are bytes of their font's code page (else the
// document's), read into characters as a level text's are; a "\u" letter among them is kept.
TEST(RtfBuilder, OldStyleNumberTextsAreReadInTheirCodePage) {
  const struct {
    const char* Name;
    std::string Header;  // after "\\ansi": the code page and the font table
    std::string Pn;      // the "\\pn" group's words
    const char* Shown;   // UTF-8, the marker as the text export writes it
  } cases[] = {
      {"1252 bullet", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}}", "\\pnlvlblt\\pnf0{\\pntxtb \\'95}", "•"},
      {"1252 text after the number", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}}", "\\pnlvlbody\\pndec\\pnf0{\\pntxta \\'b0}", "1°"},
      {"1251 font before the number", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}",
       "\\pnlvlbody\\pndec\\pnf1{\\pntxtb \\'d1\\'f2 }", "Ст 1"},
      {"letter as \\u", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}}", "\\pnlvlblt\\pnf0{\\pntxtb \\u8226 ?}", "•"},
      {"\\u letters the document's code page lacks", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}}",
       "\\pnlvlbody\\pndec\\pnf0{\\pntxtb \\u31532 ?}{\\pntxta \\u26465 ?}", "第1条"},
      {"bytes and \\u letters mixed", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}",
       "\\pnlvlbody\\pndec\\pnf1{\\pntxtb \\'d1\\u31532 ?\\'f2 }{\\pntxta \\uc2\\u26465 ??.}", "С第т 1条."},
      {"symbol-charset font of another face", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\froman\\fcharset2 Marks;}}",
       "\\pnlvlblt\\pnf1{\\pntxtb \\'b7}", "·"},
      {"Symbol's own bullet", "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\froman\\fcharset2 Symbol;}}",
       "\\pnlvlblt\\pnf1{\\pntxtb \\'b7}", "•"},
      {"GBK document", "\\ansicpg936{\\fonttbl{\\f0 SimSun;}}", "\\pnlvlbody\\pndec\\pnf0{\\pntxtb \\'b5\\'da}{\\pntxta \\'cc\\'f5}",
       "第1条"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read("{\\rtf1\\ansi" + c.Header + "\\f0\\pard{\\*\\pn" + c.Pn + "}\\fi-360\\li360 one\\par}"), 0);
    auto* marker = dynamic_cast<TFlager*>(doc.GetItem(0));
    ASSERT_TRUE(marker) << Dump(doc);
    AnsiString raw;
    marker->SaveText(raw, 0, &doc, std::string(), true, 0);
    EXPECT_EQ(WideToUtf8(RawToWideString(raw)), std::string(c.Shown) + " ");
  }
}

TEST(RtfBuilder, PicturesOfEachKind) {
  std::string png = PixelBytes(TPNGObject(), 3, 2);
  std::string jpeg = PixelBytes(TJPEGImage(), 4, 4);
  std::string wmf = SmallWmf();
  std::string gif = PixelBytes(TGIFImage(), 3, 2);
  struct Case {
    std::string Pict;
    const char* Class;
    Integer Width, Height;
  } cases[] = {
      {"{\\pict\\pngblip\\picw3\\pich2 " + Hex(png) + "}", "TPNGObject", 0, 0},
      // Shown at its own size, as our writer states it for a picture of no size of its own.
      {"{\\pict\\pngblip\\picw3\\pich2\\picwgoal45\\pichgoal30 " + Hex(png) + "}", "TPNGObject", 0, 0},
      {"{\\pict\\pngblip\\picw3\\pich2\\picwgoal45\\pichgoal60 " + Hex(png) + "}", "TPNGObject", 0, 4},
      {"{\\pict\\jpegblip\\picwgoal60\\pichgoal60 " + Hex(jpeg) + "}", "TJPEGImage", 0, 0},
      {"{\\pict\\jpegblip\\picwgoal1440\\pichgoal720 " + Hex(jpeg) + "}", "TJPEGImage", 96, 48},
      {"{\\pict\\wmetafile8\\picw2540\\pich2540 " + Hex(wmf) + "}", "TMetafile", 96, 96},
      {"{\\pict\\wmetafile8\\picw2540\\pich1270\\bin" + std::to_string(wmf.size()) + " " + wmf + "}", "TMetafile", 96, 48},
      // Data of another kind than its keyword names is read by its signature.
      {"{\\pict\\pngblip\\picw3\\pich2 " + Hex(gif) + "}", "TBitmap", 0, 0},
      {"{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Hex(jpeg) + "}", "TJPEGImage", 96, 48},
      {"{\\pict\\emfblip " + Hex(png) + "}", "TPNGObject", 0, 0},
      // A side shown at under half a pixel is a pixel, not the picture's own size.
      {"{\\pict\\pngblip\\picw3\\pich2\\picwgoal5\\pichgoal30 " + Hex(png) + "}", "TPNGObject", 1, 0},
      {"{\\pict\\wmetafile8\\picw254\\pich2540\\picscalex1\\picscaley50 " + Hex(wmf) + "}", "TMetafile", 1, 48},
  };
  for (const auto& c : cases) {
    TRtfDoc doc;
    ASSERT_EQ(doc.Read("{\\rtf1 a" + c.Pict + "b}"), 0) << c.Class;
    ASSERT_EQ(Dump(doc), "a|<pic>|b") << c.Class;
    auto* pic = dynamic_cast<TKxPictureEle*>(doc.GetItem(1));
    ASSERT_TRUE(pic && pic->GetPicture());
    EXPECT_STREQ(pic->GetPicture()->ClassName(), c.Class);
    EXPECT_EQ(pic->WidthOverride, c.Width) << c.Class;
    EXPECT_EQ(pic->HeightOverride, c.Height) << c.Class;
  }
}

TEST(RtfBuilder, ShapePicturesAndTheirFallbacks) {
  std::string png = Hex(PixelBytes(TPNGObject(), 2, 2));
  std::string wmf = Hex(SmallWmf());
  // The shape picture is taken (a PNG as its file), its fallback skipped.
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict{\\pict\\wmetafile8 " + wmf + "}}}"), 0);
  ASSERT_EQ(doc.ItemCount(), 1);
  EXPECT_STREQ(static_cast<TKxPictureEle*>(doc.GetItem(0))->GetPicture()->ClassName(), "TPNGObject");
  // A shape picture that gives no graphic is not taken: the fallback is read.
  TRtfDoc mac;
  ASSERT_EQ(mac.Read("{\\rtf1{\\*\\shppict{\\pict\\macpict 00}}{\\nonshppict{\\pict\\wmetafile8 " + wmf + "}}}"), 0);
  ASSERT_EQ(mac.ItemCount(), 1);
  EXPECT_STREQ(static_cast<TKxPictureEle*>(mac.GetItem(0))->GetPicture()->ClassName(), "TMetafile");
  // A damaged picture shows the invalid picture and the rest is still read.
  TRtfDoc bad;
  ASSERT_EQ(bad.Read("{\\rtf1 a{\\pict\\jpegblip 0011223344}b}"), 0);
  EXPECT_EQ(Dump(bad), "a|<pic>|b");
  // IgnorePictures drops them.
  TRtfDoc none;
  none.Options.IgnorePictures = true;
  ASSERT_EQ(none.Read("{\\rtf1 a{\\pict\\pngblip " + png + "}b}"), 0);
  EXPECT_EQ(Dump(none), "ab");
}

// A cropped picture shows its part, at the size the writer gives the part: a picture of pixels is
// cut to it; a metafile is shown whole with its proportions, as large as fits the part's place.
// LibreOffice's RTF of a Word document whose picture is cropped (a 480 x 320 picture of four
// quadrants, its part from (200, 40) to (440, 200) shown at 240 x 160 and at half that).
TEST(RtfBuilder, CroppedPicturesShowTheirPartAtItsSize) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read(ReadFile(std::string(KX_TEST_DATA) + "/rtf/cropped-libreoffice.rtf")), 0);
  std::vector<TKxPictureEle*> pictures;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* p = dynamic_cast<TKxPictureEle*>(doc.GetItem(i))) pictures.push_back(p);
  ASSERT_EQ(pictures.size(), 2u);
  const std::pair<Integer, Integer> shown[] = {{240, 160}, {120, 80}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pictures[i]->GetWidth(), shown[i].first);
    EXPECT_EQ(pictures[i]->GetHeight(), shown[i].second);
    TGraphic* g = pictures[i]->GetPicture();
    ASSERT_TRUE(g && g->Pixels());
    ASSERT_EQ(g->GetWidth(), 240);
    ASSERT_EQ(g->GetHeight(), 160);
    // The quadrants meet at (40, 120) of the part.
    const struct { Integer X, Y; TColor Color; } probes[] = {
        {0, 0, clRed}, {39, 119, clRed}, {40, 0, TColor(0x00A000)}, {239, 119, TColor(0x00A000)},
        {0, 120, clBlue}, {39, 159, clBlue}, {40, 120, clYellow}, {239, 159, clYellow}};
    for (const auto& p : probes)
      EXPECT_EQ(PixelToColor(g->Pixels()->ScanLine(p.Y)[p.X]), p.Color) << p.X << ", " << p.Y;
  }

  // A metafile of 96 x 48 whose left half is cropped, and crops that leave nothing or add a
  // margin (passed over); a JPEG picture cut to its right half stays a JPEG picture.
  const std::string wmf = Hex(SmallWmf());
  TMemorySurface halves(16, 16);
  for (Integer y = 0; y < 16; ++y)
    for (Integer x = 0; x < 16; ++x) halves.ScanLine(y)[x] = x < 8 ? 0xFFFF0000u : 0xFF0000FFu;
  TJPEGImage jpeg;
  jpeg.SetPixels(halves, false);
  struct Case {
    std::string Pict;
    const char* Class;
    Integer Width, Height, OwnWidth;
  } cases[] = {
      {"\\wmetafile8\\picwgoal1440\\pichgoal720\\piccropl720 " + wmf, "TMetafile", 48, 24, 100},
      {"\\wmetafile8\\picwgoal1440\\pichgoal720\\piccropl720\\piccropr720 " + wmf, "TMetafile", 96, 48, 100},
      {"\\wmetafile8\\picwgoal1440\\pichgoal720\\piccropl-720 " + wmf, "TMetafile", 96, 48, 100},
      {"\\jpegblip\\picwgoal240\\pichgoal240\\piccropl120 " + Hex(jpeg.SaveToBytes()), "TJPEGImage", 8, 16, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pict.substr(0, 60));
    TRtfDoc one;
    ASSERT_EQ(one.Read("{\\rtf1{\\pict" + c.Pict + "}}"), 0);
    auto* p = dynamic_cast<TKxPictureEle*>(one.GetItem(0));
    ASSERT_TRUE(p && p->GetPicture());
    EXPECT_STREQ(p->GetPicture()->ClassName(), c.Class);
    EXPECT_EQ(p->GetWidth(), c.Width);
    EXPECT_EQ(p->GetHeight(), c.Height);
    EXPECT_EQ(p->GetPicture()->GetWidth(), c.OwnWidth);
  }
  TRtfDoc cut;
  ASSERT_EQ(cut.Read("{\\rtf1{\\pict" + cases[3].Pict + "}}"), 0);
  TGraphic* right = static_cast<TKxPictureEle*>(cut.GetItem(0))->GetPicture();
  const TColor blue = PixelToColor(right->Pixels()->ScanLine(8)[1]);
  EXPECT_GT((blue >> 16) & 0xFF, 0xC0);
  EXPECT_LT(blue & 0xFF, 0x40);
}

// A picture beyond the bounds of the graphic classes comes in scaled down within them (a phone
// photo of 40000 x 200 pixels as 30000 x 150, shown at its size); one that cannot be read is
// named with its place, kind and reason, and said to be replaced where the writer's copy for
// readers without shapes stands in its place. A copy that cannot be read either is the same
// picture; past twenty the pictures are counted.
TEST(RtfBuilder, PicturesBeyondTheBoundsComeInScaledAndThoseThatCannotAreNamed) {
  const std::string photo = LargeJpeg(40000, 200, [](Integer x, Integer) { return x < 20000 ? 0xFFFF0000u : 0xFF0000FFu; });
  const std::string interlaced = LargePng(MaxGraphicDimension + 1, 8, [](uint32_t, uint32_t) { return 0xFFFF0000u; }, true);
  const std::string wmf = Hex(SmallWmf());
  TRtfWriterDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 a{\\*\\shppict{\\pict\\jpegblip\\picwgoal6000\\pichgoal30 " + Hex(photo) +
                     "}}{\\nonshppict{\\pict\\wmetafile8 " + wmf + "}}"
                     "b{\\*\\shppict{\\pict\\pngblip " + Hex(interlaced) + "}}{\\nonshppict{\\pict\\wmetafile8 " + wmf + "}}"
                     "c{\\pict\\pngblip 89504e470d0a1a0a00}"
                     "d{\\*\\shppict{\\pict\\macpict 00}}{\\nonshppict{\\pict\\wmetafile8 0011}}e}"),
            0);
  EXPECT_EQ(Dump(doc), "a|<pic>|b|<pic>|c|<pic>|d|<pic>|e");
  auto* taken = static_cast<TKxPictureEle*>(doc.GetItem(1));
  ASSERT_STREQ(taken->GetPicture()->ClassName(), "TJPEGImage");
  EXPECT_EQ(taken->GetPicture()->GetWidth(), 30000);
  EXPECT_EQ(taken->GetPicture()->GetHeight(), 150);
  EXPECT_EQ(taken->GetWidth(), 400);
  EXPECT_EQ(taken->GetHeight(), 2);
  // Written again, the photo is its file, at the size the file holds, with the size it is shown
  // at; it reads back so.
  const std::string written = doc.Rtf();
  EXPECT_NE(written.find("{\\pict\\jpegblip\\picw40000\\pich200\\picwgoal6000\\pichgoal30 "), std::string::npos);
  TRtfDoc back;
  ASSERT_EQ(back.Read(written), 0);
  auto* again = dynamic_cast<TKxPictureEle*>(back.GetItem(1));
  ASSERT_TRUE(again && again->GetPicture());
  EXPECT_EQ(again->GetWidth(), 400);
  EXPECT_EQ(again->GetHeight(), 2);
  EXPECT_STREQ(static_cast<TKxPictureEle*>(doc.GetItem(3))->GetPicture()->ClassName(), "TMetafile");
  EXPECT_EQ(doc.Options.UnreadPictureCount, 3);
  EXPECT_EQ(RtfUnreadPicturesNotice(doc.Options.UnreadPictures, doc.Options.UnreadPictureCount),
            "第 2 个图片 (PNG, 32769 x 8 像素) 太大, 没有导入, 显示的是文件中为其他程序准备的替代图片; "
            "第 3 个图片 (PNG) 已损坏, 没有导入; 第 4 个图片 (Mac PICT) 的格式不能显示, 没有导入");

  std::string many = "{\\rtf1 ";
  for (int i = 0; i < 25; ++i) many += "{\\pict\\emfblip 00}";
  TRtfDoc damaged;
  ASSERT_EQ(damaged.Read(many + "}"), 0);
  EXPECT_EQ(damaged.Options.UnreadPictureCount, 25);
  const std::string notice = RtfUnreadPicturesNotice(damaged.Options.UnreadPictures, 25);
  EXPECT_NE(notice.find("第 20 个图片 (EMF) 已损坏, 没有导入; 另有 5 个图片没有导入"), std::string::npos) << notice;
  TRtfDoc fine;
  ASSERT_EQ(fine.Read("{\\rtf1 a{\\pict\\wmetafile8 " + wmf + "}}"), 0);
  EXPECT_EQ(fine.Options.UnreadPictureCount, 0);
}

// A picture whose data passes the reader's bound stays out and is named, and the rest of the
// document comes in: a shape's photo in hex (the writer's copy for readers without shapes stands
// in its place) and a metafile in binary data (the invalid picture stands in its place).
TEST(RtfBuilder, APictureOfMoreDataThanTheBoundStaysOutAndTheRestComesIn) {
  const Int64 over = kMaxRtfPictureBytes + 1;
  const std::string hexLine = std::string(4094, 'f') + "\r\n";
  TGeneratedStream rtf;
  rtf.Add("{\\rtf1 before\\par{\\*\\shppict{\\pict\\jpegblip ")
      .Add(hexLine, over / 2047 + 1)
      .Add("}}{\\nonshppict{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 " + Hex(SmallWmf()) +
           "}}middle\\par{\\pict\\wmetafile8\\bin" + std::to_string(over) + " ")
      .Add(std::string(4096, '\0'), over / 4096)
      .Add(std::string(size_t(over % 4096), '\0'))
      .Add("}after\\par}");
  TRtfDoc doc;
  ASSERT_EQ(doc.LoadRTFFromStream(rtf), 0);
  EXPECT_EQ(Dump(doc), "before\n<pic>|middle\n<pic>|after");
  auto* copy = dynamic_cast<TKxPictureEle*>(doc.GetItem(1));
  ASSERT_TRUE(copy && copy->GetPicture());
  EXPECT_STREQ(copy->GetPicture()->ClassName(), "TMetafile");
  EXPECT_EQ(copy->GetWidth(), 96);
  EXPECT_EQ(RtfUnreadPicturesNotice(doc.Options.UnreadPictures, doc.Options.UnreadPictureCount),
            "第 1 个图片 (JPEG, 数据 65 MB, 超过 64 MB 的上限) 太大, 没有导入, 显示的是文件中为其他程序准备的替代图片; "
            "第 2 个图片 (WMF, 数据 65 MB, 超过 64 MB 的上限) 太大, 没有导入");
}

TEST(RtfBuilder, SymbolFieldAndPictureFieldFromTheBaseFolder) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 x{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}"
                     "{\\fldrslt}}{\\field{\\*\\fldinst SYMBOL 18x3 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt}}y}"),
            0);
  ASSERT_EQ(doc.ItemCount(), 3);
  const TFontEx* sym = doc.Sheet.kxTextFormats.GetItem(doc.GetItem(1)->StyleNo);
  EXPECT_EQ(sym->FontName, "Symbol");
  EXPECT_EQ(sym->Size, 10);
  EXPECT_EQ(sym->Charset, 2);
  EXPECT_EQ(RawToWideString(doc.GetItemText(1)), std::u16string(1, char16_t(0xB7)));
  // The font's name keeps every letter: "\\u" letters, and bytes of the document's code page.
  const struct {
    std::string Name;   // in the instruction
    const char* Face;   // UTF-8
  } faces[] = {{"\\u47569?\\u51008? \\u44256?\\u46357?", "맑은 고딕"}, {"Caf\\'e9 \\u-10176?\\u-9216?", "Café 𠀀"}};
  for (const auto& f : faces) {
    TRtfDoc named;
    named.EditorModes();
    ASSERT_EQ(named.Read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 x{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"" +
                         f.Name + "\" \\\\s 10}{\\fldrslt}}\\par}"),
              0);
    ASSERT_EQ(named.ItemCount(), 2) << f.Face;
    EXPECT_EQ(named.Sheet.kxTextFormats.GetItem(named.GetItem(1)->StyleNo)->FaceUtf8(), f.Face);
  }
}

// A document that takes no items.
class TRefusingDoc : public TRtfDoc {
 public:
  using TRtfDoc::InsertItemAt;
  bool InsertItemAt(Integer&, AnsiString&, TCusDocElement* item, Integer&) override {
    delete item;
    return false;
  }
};

TEST(RtfBuilder, DocumentEntryPoints) {
  TRtfDoc noReader;
  noReader.HasReader = false;
  EXPECT_EQ(noReader.Read("{\\rtf1 x}"), 6);
  TRtfDoc doc;
  EXPECT_EQ(doc.LoadRTFFromFile("/nonexistent/a.rtf"), 8);
  EXPECT_EQ(doc.ItemCount(), 0);
  TRefusingDoc refusing;
  EXPECT_EQ(refusing.Read("{\\rtf1 x}"), 11);
  // Appending joins the runs that can become one item.
  TRtfDoc joined;
  ASSERT_EQ(joined.Read("{\\rtf1 one}"), 0);
  ASSERT_EQ(joined.Read("{\\rtf1 two{\\b three}}"), 0);
  EXPECT_EQ(Dump(joined), "one\ntwothree");
  // InsertFromStream reports where the first item went.
  TMemoryStream s(std::string("{\\rtf1 mid}"));
  Integer index = 1;
  EXPECT_EQ(joined.Options.InsertFromStream(s, &joined, index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Dump(joined), "one\nmid\ntwothree");
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// A metafile that only wraps one bitmap: window extent, one stretch-DIB record, end.
std::string WmfWithBitmap() {
  auto w16 = [](std::string& s, int v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
  };
  auto w32 = [&](std::string& s, uint32_t v) {
    w16(s, int(v & 0xFFFF));
    w16(s, int(v >> 16));
  };
  std::string dib;
  w32(dib, 40); w32(dib, 2); w32(dib, 2); w16(dib, 1); w16(dib, 24); w32(dib, 0); w32(dib, 16);
  w32(dib, 0); w32(dib, 0); w32(dib, 0); w32(dib, 0);
  for (int row = 0; row < 2; ++row) dib += std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8);
  std::string s;
  w16(s, 1); w16(s, 9); w16(s, 0x300); w32(s, 0); w16(s, 0); w32(s, 0); w16(s, 0);
  w32(s, 5); w16(s, 0x020C); w16(s, 2); w16(s, 2);
  std::string rec;
  w32(rec, 0x00CC0020); w16(rec, 0);
  for (int i = 0; i < 8; ++i) w16(rec, 2);
  rec += dib;
  w32(s, uint32_t((6 + rec.size()) / 2)); w16(s, 0x0F43); s += rec;
  w32(s, 3); w16(s, 0);
  return s;
}

TEST(RtfBuilder, MetafileThatWrapsABitmapBecomesTheBitmap) {
  std::string wmf = WmfWithBitmap();
  for (bool extract : {true, false}) {
    TRtfDoc doc;
    doc.Options.ExtractMetafileBitmaps = extract;
    ASSERT_EQ(doc.Read("{\\rtf1{\\pict\\wmetafile8\\bin" + std::to_string(wmf.size()) + " " + wmf + "}}"), 0);
    ASSERT_EQ(doc.ItemCount(), 1);
    TGraphic* g = static_cast<TKxPictureEle*>(doc.GetItem(0))->GetPicture();
    EXPECT_STREQ(g->ClassName(), extract ? "TBitmap" : "TMetafile");
    if (extract) {
      EXPECT_EQ(g->GetWidth(), 2);
    }
  }
}

TEST(RtfBuilder, DamagedOrUnsafePictureSourcesAreRefused) {
  // A device bitmap whose data is shorter than its rows: the invalid picture, nothing read past.
  TRtfDoc ddb;
  ASSERT_EQ(ddb.Read("{\\rtf1{\\pict\\wbitmap0\\picw64\\pich64\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes8 ffff}}"), 0);
  ASSERT_EQ(ddb.ItemCount(), 1);
  EXPECT_EQ(static_cast<TKxPictureEle*>(ddb.GetItem(0))->GetPicture()->GetWidth(),
            ddb.Sheet.GetInvalidPicture()->GetGraphic()->GetWidth());
  // A device bitmap with its data.
  TRtfDoc good;
  ASSERT_EQ(good.Read("{\\rtf1{\\pict\\wbitmap0\\picw8\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 f0000f00}}"), 0);
  TGraphic* g = static_cast<TKxPictureEle*>(good.GetItem(0))->GetPicture();
  EXPECT_EQ(g->GetWidth(), 8);
  EXPECT_EQ(g->GetHeight(), 2);
  // Picture fields never read devices or pipes.
  TRtfDoc device;
  ASSERT_EQ(device.Read("{\\rtf1 a{\\field{\\*\\fldinst INCLUDEPICTURE \"/dev/zero\"}{\\fldrslt}}b}"), 0);
  EXPECT_EQ(Dump(device), "ab");
}

// Face names longer than a font takes are cut to 31 characters where the RTF gives them: in the
// font table (a double-byte name by characters) and in a SYMBOL field.
TEST(RtfBuilder, LongFaceNamesAreCut) {
  std::string songs;
  for (int i = 0; i < 40; ++i) songs += "\\'cb\\'ce";  // 宋
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 " + std::string(500000, 'N') +
                     ";}{\\f1\\fcharset134 " + songs + ";}}\\f0 a\\f1 b{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"" +
                     std::string(100, 'S') + "\" \\\\s 10}{\\fldrslt}}\\par}"),
            0);
  ASSERT_EQ(doc.ItemCount(), 3) << Dump(doc);
  std::string song31;
  for (int i = 0; i < 31; ++i) song31 += "\xcb\xce";
  const std::string expected[] = {std::string(31, 'N'), song31, std::string(31, 'S')};
  for (Integer i = 0; i < 3; ++i)
    EXPECT_EQ(doc.Sheet.kxTextFormats.GetItem(doc.GetItem(i)->StyleNo)->FontName, expected[i]) << i;
}

// A picture field reads only files in the RTF's folder or below: a name that climbs out (also
// percent-encoded or through a link) or an absolute one leaves the field's result text.
TEST(RtfBuilder, PictureFieldsReadOnlyInTheFilesFolder) {
  TempDir root;
  std::filesystem::create_directories(root / "base/sub");
  const std::string dot = ReadFile(std::string(KX_TEST_DATA) + "/rtf/dot.bmp");
  for (const char* name : {"base/sub/in.bmp", "out.bmp"}) std::ofstream(root / name, std::ios::binary) << dot;
  std::filesystem::create_symlink(root / "out.bmp", root / "base/link.bmp");
  auto field = [](const std::string& name, const std::string& result) {
    return "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + name + "\"}{\\fldrslt " + result + "}}";
  };
  std::ofstream(root / "base/doc.rtf", std::ios::binary)
      << "{\\rtf1\\ansi " + field("sub/in.bmp", "") + field("sub/../sub/in.bmp", "") +
             field("sub%2Fin.bmp", "") + " " + field("../out.bmp", "u1") + field("%2e%2e/out.bmp", "u2") +
             field("sub/../../out.bmp", "u3") + field(root / "out.bmp", "u4") +
             field("\\\\" + root.Path() + "\\\\out.bmp", "u5") + field("link.bmp", "u6") +
             field("..\\\\out.bmp", "u7") + "}";
  TRtfDoc doc;
  ASSERT_EQ(doc.LoadRTFFromFile(root / "base/doc.rtf"), 0);
  EXPECT_EQ(Dump(doc), "<pic>|<pic>|<pic>| u1u2u3u4u5u6u7");
}

// A picture field's file name keeps every letter, whether written as "\\u" letters or as bytes
// of the document's code page.
TEST(RtfBuilder, PictureFieldsFindFilesNamedBeyondAscii) {
  TempDir root;
  const std::string dot = ReadFile(std::string(KX_TEST_DATA) + "/rtf/dot.bmp");
  for (const char* name : {"图片.bmp", "𠀀图.bmp", "Článek.bmp"}) std::ofstream(root / name, std::ios::binary) << dot;
  auto field = [](const std::string& name) {
    return "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + name + "\"}{\\fldrslt}}";
  };
  std::ofstream(root / "doc.rtf", std::ios::binary)
      << "{\\rtf1\\ansi\\ansicpg936 " + field("\\u22270?\\u29255?.bmp") + field("\\'cd\\'bc\\'c6\\'ac.bmp") +
             field("\\u-10176?\\u-9216?\\u22270?.bmp") + field("\\u268?l\\u225?nek.bmp") + "}";
  TRtfDoc doc;
  ASSERT_EQ(doc.LoadRTFFromFile(root / "doc.rtf"), 0);
  EXPECT_EQ(Dump(doc), "<pic>|<pic>|<pic>|<pic>");
}

TEST(RtfBuilder, BadNumbersInFieldsAndNumberingAreIgnored) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0{\\*\\pnseclvl12\\pndec}{\\*\\pnseclvl3\\pnlcltr}"
                     "{\\*\\pn\\pnlvl40\\pndec}a{\\field{\\*\\fldinst SYMBOL 99999999999 \\\\f \"Symbol\" \\\\s 1x}"
                     "{\\fldrslt}}b\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "#|ab") << "the numbering of an unknown level still numbers the paragraph";
}

// Numbered paragraphs in table cells, a nested table's too, count with the document's list and
// show their numbers, as LibreOffice reads them: 1. and 2. in the cells, 3. in the nested table,
// 4. after the table.
TEST(RtfBuilder, ListParagraphsInCellsAreNumberedWithTheDocument) {
  const std::string rtf = CellListRtf(
      "\\pard\\intbl\\itap2\\ls1\\ilvl0{\\listtext 3.\\tab}nested\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}"
      "{\\nonesttables\\par}",
      "4.");
  TRtfWriterDoc d;
  d.EditorModes();
  ASSERT_EQ(d.Read(rtf), 0);
  EXPECT_EQ(MarkerTexts(d), (std::vector<std::string>{"1.", "2.", "3.", "4."}));
  TFlagers* list = d.GetMarkerList(false);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 4);
}

}  // namespace
}  // namespace kx::test
