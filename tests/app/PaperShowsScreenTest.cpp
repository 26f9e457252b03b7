// The printed page (print, preview, PDF) shows what the screen shows: each decoration of a
// paragraph, a run, a tab, a cell and an item, painted by the page engine and by the screen's
// painter as printed, compared pixel by pixel (PaperScreen.h); generated documents of the trip
// test through the same comparison; the BMP export paints the controls as printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PaperScreen.h"
#include "TripCheck.h"
#include "app/TemplateLibrary.h"
#include "document/model/CheckBoxName.h"
#include "document/model/ControlItems.h"
#include "document/model/PictureItems.h"
#include "drawing/view/KxCAD.h"
#include "editor/commands/CheckBoxPicture.h"
#include "figures/Rect.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/RecordingCanvas.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "support/TempDir.h"
#include "tables/InForm.h"
#include "workbook/Book.h"

namespace kx::test {
namespace {

constexpr uint32_t kPaperRed = 0xFF0000, kPaperBlue = 0x0000FF, kPaperGreen = 0x008000,
                   kPaperSky = 0xCCE8FF, kPaperYellow = 0xFFFF00, kPaperMagenta = 0xFF00FF;

// An RTF document of Body, in 宋体 of 10.5 points, with the colours 1 red, 2 blue, 3 green, 4 sky
// blue and 5 yellow.
std::string PaperRtf(const std::string& body) {
  return "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
         "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green128\\blue0;"
         "\\red204\\green232\\blue255;\\red255\\green255\\blue0;}\\f0\\fs21 " +
         body + "}";
}

void ReadPaperRtf(TTripEditor& e, const std::string& body) {
  TMemoryStream in(PaperRtf(body));
  in.SetPosition(0);
  ASSERT_TRUE(e.E().LoadRTFFromStream(in));
}

// A paragraph of Text (UTF-8) after the document's end, in UTF-16 as the editor's text style
// holds it.
void AddPaperText(TTripEditor& e, const std::string& text) {
  TCusDocElement* item = CreateDocItem(0, &e.V());
  item->ItemOptions = kxioUnicode;
  e.V().AppendItem(WideToRawString(Utf8ToWide(text)), item);
}

// A 24 x 16 picture in Colour.
std::unique_ptr<TGraphic> PaperPicture(TColor colour) {
  auto bmp = std::make_unique<TBitmap>(24, 16);
  bmp->Canvas()->Brush()->SetColor(colour);
  bmp->Canvas()->FillRect(TRect{0, 0, 24, 16});
  return bmp;
}

struct TPaperCase {
  const char* Name;
  std::function<void(TTripEditor&)> Make;
  // Colours the page shows, as the screen does, each in at least so many pixels.
  std::vector<std::pair<uint32_t, Integer>> Colours;
};

std::string Hex(uint32_t rgb) {
  char s[8];
  std::snprintf(s, sizeof s, "%06X", unsigned(rgb));
  return s;
}

class PaperShowsScreen : public ::testing::Test {
 protected:
  void SetUp() override { TripChecker(); }  // the program's classes, fixed font metrics
};

// A cell of every side bordered, in colour entry N (0: none given).
std::string ColouredCell(int n, int right) {
  std::string s;
  for (const char* side : {"t", "l", "b", "r"})
    s += std::string("\\clbrdr") + side + "\\brdrs\\brdrw20" + (n ? "\\brdrcf" + std::to_string(n) : "");
  return s + "\\cellx" + std::to_string(right);
}
std::string BorderedCell(int right) { return ColouredCell(0, right); }

// Each decoration is on the page, where the screen shows it: a page that leaves one out or draws
// it elsewhere differs from the screen.
TEST_F(PaperShowsScreen, EachDecorationPrintsWhereTheScreenShowsIt) {
  const std::vector<TPaperCase> cases = {
      {"a paragraph boxed in red, one ruled below in blue, one shaded sky blue",
       [](TTripEditor& e) {
         ReadPaperRtf(e, "\\pard\\box\\brdrs\\brdrw10\\brdrcf1 boxed\\par\\pard\\brdrb\\brdrs\\brdrw10\\brdrcf2 ruled"
                         "\\par\\pard\\cbpat4 shaded\\par\\pard plain\\par");
       },
       {{kPaperRed, 1}, {kPaperBlue, 1}, {kPaperSky, 1}}},
      {"a paragraph boxed and shaded in a cell",
       [](TTripEditor& e) {
         ReadPaperRtf(e, "\\trowd\\cellx4000\\pard\\intbl\\box\\brdrs\\brdrw10\\brdrcf1\\cbpat4 in a cell\\cell\\row"
                         "\\pard after\\par");
       },
       {{kPaperRed, 1}, {kPaperSky, 1}}},
      {"cell borders in red, blue and green",
       [](TTripEditor& e) {
         ReadPaperRtf(e, "\\trowd" + ColouredCell(1, 2000) + ColouredCell(2, 4000) + ColouredCell(3, 6000) +
                             "\\pard\\intbl a\\cell b\\cell c\\cell\\row\\pard after\\par");
       },
       {{kPaperRed, 1}, {kPaperBlue, 1}, {kPaperGreen, 1}}},
      {"cells padded from their rules",
       [](TTripEditor& e) {
         ReadPaperRtf(e, "\\trowd\\trpaddl200\\trpaddt100\\trpaddr200\\trpaddb100\\trpaddfl3\\trpaddft3\\trpaddfr3"
                         "\\trpaddfb3" + BorderedCell(3000) + BorderedCell(6000) +
                         "\\pard\\intbl padded\\cell text\\cell\\row\\pard after\\par");
       },
       {}},
      {"highlight and background colours of runs, in the text and in a cell",
       [](TTripEditor& e) {
         ReadPaperRtf(e, "{\\highlight5 marked} plain {\\chcbpat4 shaded}\\par\\trowd\\cellx4000\\pard\\intbl"
                         "{\\highlight5 in a cell}\\cell\\row\\pard after\\par");
       },
       {{kPaperYellow, 1}, {kPaperSky, 1}}},
      {"a tab's leader of dots and of hyphens, an underlined tab, in the text and in a cell",
       [](TTripEditor& e) {
         ReadPaperRtf(e, "\\pard\\tqr\\tldot\\tx5000 name\\tab 12\\par\\pard\\tqr\\tlhyph\\tx5000 part\\tab 3\\par"
                         "\\pard\\tx3000 {\\ul a\\tab b}\\par\\trowd\\cellx6000\\pard\\intbl\\tldot\\tx4000 in\\tab cell"
                         "\\cell\\row\\pard after\\par");
       },
       {}},
      {"a rule between two paragraphs",
       [](TTripEditor& e) {
         AddPaperText(e, "above");
         TCusDocElement* rule = CreateDocItem(kxsBreak, &e.V());
         static_cast<TKxBreakElement*>(rule)->Color = clRed;
         static_cast<TKxBreakElement*>(rule)->LineWidth = 2;
         e.V().AppendItem("", rule);
         AddPaperText(e, "below");
       },
       {{kPaperRed, 2 * 600}}},
      {"a picture inside a link",
       [](TTripEditor& e) {
         AddPaperText(e, "see");
         TActivePictureEle* picture = TActivePictureEle::New(0, PaperPicture(clFuchsia), &e.V());
         picture->ItemOptions = kxioSameAsPrev;
         e.V().AppendItem("", picture);
       },
       {{kPaperMagenta, 1}}},
      {"characters spaced apart",
       [](TTripEditor& e) { ReadPaperRtf(e, "\\qc{\\expndtw200 \\'ba\\'cf \\'cd\\'ac \\'ca\\'e9}\\par\\pard after\\par"); },
       {}},
      {"an unticked check box and a ticked one",
       [](TTripEditor& e) {
         AddPaperText(e, "terms");
         for (bool ticked : {false, true}) {
           const WideString caption = ticked ? u"\u62bc\u91d1" : u"\u540c\u610f";
           auto* box = static_cast<TKxPictureEle*>(CreateDocItem(kxsPicture, &e.V()));
           box->SetGraphic(DrawCheckBoxPicture(caption, ticked));
           box->Tag = TkxTag(1);
           box->VShift = -15;
           box->ItemOptions = kxioSameAsPrev;
           e.V().AppendItem(CheckBoxName(caption, ticked), box);
         }
       },
       {}},
      {"an index box",
       [](TTripEditor& e) {
         AddPaperText(e, "No.");
         auto* edit = new TEdit(&e.E());
         edit->SetParent(&e.E());
         edit->SetBounds(0, 0, 40, 21);
         edit->SetText("7");
         TKxVisiObjectElement* box = TKxVisiObjectElement::New(0, edit, &e.V());
         box->ItemOptions = kxioSameAsPrev;
         e.V().AppendItem("", box);
       },
       {}},
  };
  for (const TPaperCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTripEditor e;
    std::vector<std::unique_ptr<TBitmap>> pages;
    TPaperScreenDiff diff;
    try {
      c.Make(e);
      diff = ComparePaperWithScreen(e.E(), &pages);
    } catch (const std::exception& x) {
      ADD_FAILURE() << x.what();
      continue;
    }
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(diff.Differing, 0) << diff.First;
    TBitmap& page = *pages[0];
    for (const auto& [rgb, least] : c.Colours)
      EXPECT_GE(CountColour(page, TRect{0, 0, page.GetWidth(), page.GetHeight()}, rgb), least) << Hex(rgb);
  }
}

// Generated documents past the fixed range whose pages once differed from the screen.
const int kPinnedPaperSeeds[] = {0};

// The pages of generated documents (the trip test's, as the program holds them after reading
// their RTF) against the screen. KX_PAPER_DOCUMENTS documents from seed KX_PAPER_FIRST (40 from 0
// and the pinned seeds in the ordinary run), KX_PAPER_SEEDS="3,17" those alone; the figures go
// to the output, a document whose pages differ is named with its first differing pixel.
TEST_F(PaperShowsScreen, GeneratedDocumentsPrintAsTheScreenShowsThem) {
  const char* countEnv = std::getenv("KX_PAPER_DOCUMENTS");
  const char* firstEnv = std::getenv("KX_PAPER_FIRST");
  const int count = countEnv ? std::atoi(countEnv) : 40;
  const int first = firstEnv ? std::atoi(firstEnv) : 0;
  std::vector<int> seeds;
  if (const char* only = std::getenv("KX_PAPER_SEEDS")) {
    for (const char* p = only; *p;) {
      char* end = nullptr;
      const long n = std::strtol(p, &end, 10);
      if (end == p) {
        ++p;
        continue;
      }
      seeds.push_back(int(n));
      p = end;
    }
  } else {
    for (int n = first; n < first + count; ++n) seeds.push_back(n);
    if (!countEnv && !firstEnv)
      for (int n : kPinnedPaperSeeds)
        if (n >= first + count) seeds.push_back(n);
  }
  // KX_PAPER_FONTS=system draws them in the fonts the program shows, not in the fixed metrics.
  const char* fonts = std::getenv("KX_PAPER_FONTS");
  const bool system = fonts && std::string(fonts) == "system";
  if (system) {
    InitQtGraphicsBackend();
    SetFixedMetricsFonts(false);
  }
  int documents = 0, differing = 0, pages = 0;
  int64_t pixels = 0;
  for (int n : seeds) {
    const TTripDocument d = MakeTripDocument(uint64_t(n));
    std::unique_ptr<TTripEditor> e = TripChecker().Model(d);
    if (!e) continue;
    const TPaperScreenDiff diff = ComparePaperWithScreen(e->E());
    ++documents;
    pages += diff.Pages;
    pixels += diff.Pixels;
    if (diff.Differing == 0) continue;
    if (++differing <= 3)
      ADD_FAILURE() << "seed " << n << ": " << diff.Differing << " pixels differ, the first " << diff.First << "\n"
                    << d.Describe();
  }
  std::printf("%d documents (%d pages, %lld pixels) printed as the screen shows them, %d differ\n",
              documents - differing, pages, static_cast<long long>(pixels), differing);
  SetFixedMetricsFonts(true);
  EXPECT_EQ(differing, 0);
}

// Every contract of the library as shipped (data/ZeDodo.zlk: templates with their tables, cell
// controls, site plans and lists) prints as the screen shows it; the figures go to the output.
TEST_F(PaperShowsScreen, TheShippedLibraryPrintsAsTheScreenShowsIt) {
  TTemplateLibrary lib;
  lib.LoadLibraryFile(std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk");
  // In the test's fixed font metrics (a letter a box) and in the fonts the program shows.
  for (bool fixed : {true, false}) {
    if (!fixed) InitQtGraphicsBackend();
    SetFixedMetricsFonts(fixed);
    int documents = 0, differing = 0, pages = 0;
    int64_t pixels = 0, differingPixels = 0;
    for (Integer n = 0; n < lib.RecordCount(); ++n) {
      Integer kind = 0;
      GetRecordLevelKind(lib.GetRecord(n), kind);
      if (kind == 0) continue;
      const std::string name = AnsiToUtf8(GetRecordCaption(lib.GetRecord(n)), 936);
      TTripEditor e;
      e.E().LoadFromString(GetRecordContent(lib.GetRecord(n)));
      const TPaperScreenDiff diff = ComparePaperWithScreen(e.E());
      ++documents;
      pages += diff.Pages;
      pixels += diff.Pixels;
      differingPixels += diff.Differing;
      if (diff.Differing == 0) continue;
      ++differing;
      ADD_FAILURE() << (fixed ? "fixed metrics" : "the system's fonts") << ", record " << n << " (" << name
                    << "): " << diff.Differing << " pixels differ, the first " << diff.First;
    }
    std::printf("%s: %d contracts (%d pages, %lld pixels) of the library, %d differ (%lld pixels)\n",
                fixed ? "fixed metrics" : "the system's fonts", documents, pages, static_cast<long long>(pixels),
                differing, static_cast<long long>(differingPixels));
    EXPECT_GT(documents, 0);
  }
  SetFixedMetricsFonts(true);
}

// A text with each letter beyond the basic plane (a surrogate pair) in place of 中, a letter of
// the same width under the fixed metrics that breaks a line as they do: the model the text must
// wrap as, letter for letter.
std::u16string PairsAsModel(const std::u16string& text) {
  std::u16string model;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i + 1 < text.size() && text[i] >= 0xD800 && text[i] < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      model += u'\u4E2D';
      ++i;
    } else {
      model += text[i];
    }
  }
  return model;
}

// Text in RTF's escapes, a pair as its two units.
std::string RtfUnits(const std::u16string& text) {
  std::string rtf;
  for (char16_t u : text) rtf += "\\u" + std::to_string(int(int16_t(u))) + "?";
  return rtf;
}

// Whether two pictures hold the same pixels.
bool SamePixels(TBitmap& a, TBitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (Integer y = 0; y < a.GetHeight(); ++y)
    for (Integer x = 0; x < a.GetWidth(); ++x)
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
  return true;
}

// Letters beyond the basic plane (a rare name's character, an emoji, a mathematical letter) wrap
// as one letter each, never split across lines nor measured as two, on every path that wraps a
// text: the document on the screen and on paper (in the text and in a table cell), a canvas's
// word-broken text and a sheet cell's wrapped text. Each text wraps as its model does (PairsAsModel),
// so that its pictures are the model's, pixel for pixel.
TEST_F(PaperShowsScreen, LettersBeyondTheBasicPlaneWrapWholeOnEveryPath) {
  const std::u16string name = u"\U00020000\U00029E3D", emoji = u"\U0001F600", bold = u"\U0001D400";
  std::vector<std::u16string> texts;
  for (const std::u16string& prefix : {std::u16string(), std::u16string(u"a"), std::u16string(u"ab")}) {
    std::u16string only = prefix, mixed = prefix, words = prefix;
    for (int i = 0; i < 40; ++i) only += name;
    for (int i = 0; i < 8; ++i) mixed += u"甲方" + name + u"先生 Mr. Tanaka " + emoji + u" addr" + bold + bold + u"ess ";
    for (int i = 0; i < 12; ++i) words += u"word" + emoji + u"word " + bold;
    texts.insert(texts.end(), {only, mixed, words});
  }
  for (const std::u16string& text : texts) {
    const std::u16string model = PairsAsModel(text);
    SCOPED_TRACE(WideToUtf8(text));
    // The document, its text in the body and in a table cell 1,500 twips wide.
    auto document = [](const std::u16string& t) {
      auto e = std::make_unique<TTripEditor>();
      ReadPaperRtf(*e, "\\pard " + RtfUnits(t) + "\\par\\trowd\\cellx1500\\pard\\intbl " + RtfUnits(t) +
                           "\\cell\\row\\pard after\\par");
      return e;
    };
    std::unique_ptr<TTripEditor> withPairs = document(text), asModel = document(model);
    for (bool paper : {false, true}) {
      SCOPED_TRACE(paper ? "laid out for print" : "on the screen");
      TBitmap pictures[2];
      Integer index = 0;
      for (TTripEditor* e : {withPairs.get(), asModel.get()}) {
        if (paper) LayOutForPrint(e->E());
        else e->E().Reformat();
        TkxCusRichValue& v = *e->E().GetValue();
        // No draw line of the body begins with the trail of a pair or ends with its lead.
        for (Integer i = 0; i < v.Lines.Count(); ++i) {
          const TCanvasLine* line = v.Lines[i];
          if (!v.IsTextItem(line->ItemNo) || line->Length <= 0) continue;
          const WideString item = v.GetItemTextW(line->ItemNo);
          const size_t first = size_t(line->Offset - 1), last = first + size_t(line->Length) - 1;
          ASSERT_LT(last, item.size());
          EXPECT_FALSE(item[first] >= 0xDC00 && item[first] < 0xE000) << "line " << i << " begins with a trail";
          EXPECT_FALSE(item[last] >= 0xD800 && item[last] < 0xDC00) << "line " << i << " ends with a lead";
        }
        PaintScreenAsPrinted(e->E(), 800, pictures[index++]);
      }
      EXPECT_TRUE(SamePixels(pictures[0], pictures[1])) << "the text does not wrap as its model";
    }
    // The pages the page engine paints, and those of the model.
    std::vector<std::unique_ptr<TBitmap>> pages, modelPages;
    const TPaperScreenDiff diff = ComparePaperWithScreen(withPairs->E(), &pages);
    EXPECT_EQ(diff.Differing, 0) << diff.First;
    ComparePaperWithScreen(asModel->E(), &modelPages);
    ASSERT_EQ(pages.size(), modelPages.size());
    for (size_t p = 0; p < pages.size(); ++p) EXPECT_TRUE(SamePixels(*pages[p], *modelPages[p])) << "page " << p + 1;

    // A canvas's word-broken text, 10 pixels a Latin letter and 20 a Chinese one.
    TBitmap drawn[2];
    Integer heights[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      drawn[k].SetSize(130, 600);
      TCanvas& c = *drawn[k].Canvas();
      c.Brush()->SetColor(clWhite);
      c.FillRect(TRect{0, 0, 130, 600});
      c.Font()->SetHeight(-20);
      TRect r{0, 0, 125, 600};
      heights[k] = c.DrawText(WideString(k ? model : text), r, DT_WORDBREAK | DT_NOPREFIX);
    }
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_TRUE(SamePixels(drawn[0], drawn[1])) << "the canvas does not wrap the text as its model";

    // A sheet cell's wrapped text, measured on a canvas as the sheet's painter and its row fit do.
    TMemorySurface surface(1, 1);
    TCanvas canvas(&surface);
    canvas.Font()->SetHeight(-20);
    auto widthOf = [&](std::string_view run) { return canvas.TextWidth(Utf8ToWide(std::string(run))); };
    std::vector<std::string> lines[2];
    for (int k = 0; k < 2; ++k) {
      const std::string utf8 = WideToUtf8(k ? model : text);
      for (const TTextLine& l : BreakTextLines(utf8, 125, widthOf))
        lines[k].push_back(WideToUtf8(PairsAsModel(Utf8ToWide(utf8.substr(l.Start, l.Length)))));
    }
    EXPECT_EQ(lines[0], lines[1]) << "the sheet cell does not wrap the text as its model";
  }
}

// The full-width pound sign alone in its run or in its cell prints as itself, in the look of print
// and of the PDF (a black block stood for it).
TEST_F(PaperShowsScreen, TheFullWidthPoundSignAloneInItsRunPrintsAsItself) {
  TTripEditor e;
  ReadPaperRtf(e, "a{\\b \\u65505?}b\\par\\trowd\\cellx2000\\pard\\intbl\\u65505?\\cell\\row\\pard after\\par");
  LayOutForPrint(e.E());
  for (bool pdfLook : {false, true}) {
    SCOPED_TRACE(pdfLook ? "pdf" : "print");
    TPageEngine engine(&e.E());
    engine.PdfLook = pdfLook;
    engine.Prepare();
    TRecordingCanvas page(engine.PaperWidth, engine.PaperHeight);
    engine.Target = &page;
    engine.PaintPage(0, true);
    Integer signs = 0;
    for (const TRecordedCall& c : page.Calls)
      signs += (c.Name() == "TextOut" || c.Name() == "ExtTextOut") && c.Text.find(",\"\uFFE1\")") != std::string::npos;
    EXPECT_EQ(signs, 2);
  }
}

// A table row taller than the page, beginning below the row before it: the first page shows its
// lines down to the cut, the last of them whole, and nothing of the line the next page begins with
// (whose top pixels it showed at its foot), in the look of print and of the PDF. The cell's lines
// are red and blue by turns, so that each page's lines tell which they are.
TEST_F(PaperShowsScreen, ARowTallerThanThePageShowsNothingOfTheNextPagesFirstLineAtItsFoot) {
  std::string cell;
  for (int i = 0; i < 110; ++i) cell += "{\\cf" + std::to_string(1 + i % 2) + " line " + std::to_string(i) + "}\\par ";
  TTripEditor e;
  ReadPaperRtf(e, "\\trowd\\trgaph60\\cellx4000\\pard\\intbl first\\cell\\row\\trowd\\trgaph60\\cellx4000\\pard"
                  "\\intbl " + cell + "end\\cell\\row\\pard after\\par");
  LayOutForPrint(e.E());
  for (bool pdfLook : {false, true}) {
    SCOPED_TRACE(pdfLook ? "pdf" : "print");
    TPageEngine engine(&e.E());
    engine.PdfLook = pdfLook;
    engine.Prepare();
    ASSERT_GE(engine.Pages.size(), 2u);
    ASSERT_GT(engine.Pages[1].Into, 0);
    ASSERT_EQ(engine.Pages[0].Into, 0);
    std::vector<std::unique_ptr<TBitmap>> pages;
    for (Integer p : {0, 1}) {
      pages.push_back(std::make_unique<TBitmap>(engine.PaperWidth, engine.PaperHeight));
      engine.Target = pages.back()->Canvas();
      engine.PaintPage(p, true);
    }
    // The colour of each row of the cell's text (0 for none), down each page.
    auto rowColour = [&](TBitmap& page, Integer y) -> uint32_t {
      const TRect row{engine.LeftMargin + 4, y, engine.LeftMargin + 100, y + 1};
      for (uint32_t rgb : {kPaperRed, kPaperBlue})
        if (CountColour(page, row, rgb) > 0) return rgb;
      return 0;
    };
    // The line the second page begins with, and its height.
    Integer y = engine.TopMargin;
    while (y < engine.PaperHeight && !rowColour(*pages[1], y)) ++y;
    const uint32_t nextFirst = rowColour(*pages[1], y);
    Integer height = 0;
    while (rowColour(*pages[1], y + height) == nextFirst) ++height;
    // The first page's last line: of the other colour, and whole.
    y = engine.TopMargin + engine.BodyHeight;
    while (y > engine.TopMargin && !rowColour(*pages[0], y)) --y;
    const uint32_t lastShown = rowColour(*pages[0], y);
    Integer lastHeight = 0;
    while (rowColour(*pages[0], y - lastHeight) == lastShown) ++lastHeight;
    ASSERT_NE(nextFirst, 0u);
    EXPECT_NE(lastShown, nextFirst);
    EXPECT_EQ(lastHeight, height);
  }
}

// The BMP export paints the document as printed: an index box as its frame and a site plan as
// its page (their windows show them on the screen, and the picture left both out).
TEST_F(PaperShowsScreen, TheBmpExportPaintsIndexBoxesAndSitePlans) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 700, 600);
  auto* editor = new TPageWeave(form.get());
  editor->SetParent(form.get());
  editor->SetBounds(0, 0, 600, 500);
  editor->FormatTail();
  form->Show();
  editor->InsertText("No.");
  editor->InsertIndexBoxes(40, 1);
  ASSERT_TRUE(editor->InsertCADDrawing());
  TkxCAD* cad = nullptr;
  TKxVisiObjectElement* box = nullptr;
  TkxCusRichValue& v = *editor->GetValue();
  for (Integer i = 0; i < v.ItemCount(); ++i)
    if (auto* c = dynamic_cast<TKxVisiObjectElement*>(v.GetItem(i))) {
      if (auto* drawing = dynamic_cast<TkxCAD*>(c->GetControl())) cad = drawing;
      if (dynamic_cast<TCustomEdit*>(c->GetControl())) box = c;
    }
  ASSERT_TRUE(cad && box);
  auto* figure = new TmyRectangle(nullptr);
  figure->X = 20, figure->Y = 30, figure->Width = 50, figure->Height = 40;
  figure->Brush.SetStyle(bsSolid);
  figure->Brush.SetColor(clBlue);
  cad->GetFiguresDoc()->InsertItem(figure, Point(0, 0), cad);
  TempDir dir;
  ASSERT_TRUE(editor->ExportToBmp(dir / "doc.bmp"));
  TBitmap picture;
  picture.LoadFromFile(dir / "doc.bmp");
  EXPECT_GT(CountColour(picture, TRect{0, 0, picture.GetWidth(), picture.GetHeight()}, kPaperBlue), 500);
  // The box's frame down its left side, where the export's layout for print places it.
  editor->SetPrintingFlag(true);
  editor->Reformat();
  const TCanvasLine* line = v.Lines[v.ItemFirstLine(v.IndexOfItem(box))];
  EXPECT_GE(CountColour(picture, TRect{line->Left + 1, line->Top, line->Left + 2, line->Top + line->Height - 1}, 0),
            line->Height - 2);
  editor->SetPrintingFlag(false);
}

}  // namespace
}  // namespace kx::test
