#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "../LayoutHost.h"

namespace kx::test {
namespace {

TColor Rgb(TColor c) { return ColorToRGB(c); }

void PaintAll(TLayoutDoc& doc) {
  TRect clip{0, 0, doc.ClientWidth, doc.ClientHeight};
  doc.PaintBackground(*doc.Canvas, clip);
  doc.PaintLines(*doc.Canvas, clip);
}

TColor Px(TLayoutDoc& doc, Integer x, Integer y) { return doc.Canvas->GetPixel(x, y); }

TEST(PaintTest, TextColourAndBackground) {
  TLayoutDoc doc(100, 60);
  doc.Left = doc.Top = 5;
  TFontEx* s = doc.Sheet.kxTextFormats.GetItem(0);
  s->Color = clRed;
  s->BackColor = clYellow;
  doc.Add("ab");
  doc.Layout();
  PaintAll(doc);
  EXPECT_EQ(Px(doc, 5 + 3, 5 + 5), clRed);      // inside the first glyph
  EXPECT_EQ(Px(doc, 5 + 3, 5 + 11), clYellow);  // below the baseline: the text background
  EXPECT_EQ(Px(doc, 5 + 14 + 2, 5 + 5), clWhite);
  EXPECT_EQ(Px(doc, 2, 2), clWhite);
}

TEST(PaintTest, SelectionOfPartOfARun) {
  TLayoutDoc doc(100, 60);
  doc.Left = doc.Top = 5;
  doc.Sheet.SelColor = clBlue;
  doc.Sheet.SelTextColor = clLime;
  doc.Add("abc");
  doc.Layout();
  doc.SelStartLine = doc.SelEndLine = 0;
  doc.SelStartOffset = 2;
  doc.SelEndOffset = 3;  // the second character
  PaintAll(doc);
  EXPECT_EQ(Px(doc, 5 + 3, 5 + 11), clWhite);
  EXPECT_EQ(Px(doc, 5 + 10, 5 + 11), clBlue);
  EXPECT_EQ(Px(doc, 5 + 10, 5 + 5), clLime);
  EXPECT_EQ(Px(doc, 5 + 17, 5 + 11), clWhite);
}

TEST(PaintTest, SelectionEdgesPaintNothing) {
  struct Case {
    Integer StartOffset, EndLine, EndOffset;
  };
  // A selection that ends at offset 1 of a line, or starts after its last character.
  for (Case c : {Case{4, 0, 4}, Case{1, 1, 1}}) {
    TLayoutDoc doc(100, 60);
    doc.Sheet.SelColor = clBlue;
    doc.Add("abc");
    doc.Add("de");
    doc.Layout();
    doc.SelStartLine = 0;
    doc.SelStartOffset = c.StartOffset;
    doc.SelEndLine = c.EndLine;
    doc.SelEndOffset = c.EndOffset;
    PaintAll(doc);
    const Integer y = c.EndLine == 0 ? 11 : 13 + 11;
    for (Integer x = 0; x < 30; ++x) EXPECT_NE(Px(doc, x, y), clBlue) << x;
  }
}

TEST(PaintTest, FullHeightSelectionBandCoversLineSpacing) {
  for (THeadTextMode mode : {htmA, htmVA}) {
    TLayoutDoc doc(100, 60);
    doc.Sheet.SelColor = clBlue;
    doc.Sheet.SelectionStyle = mode;
    doc.Sheet.kxSegFormats.GetItem(0)->LineSpacing = 150;  // 6 pixels below each line
    doc.Add("abc");
    doc.Layout();
    doc.SelStartLine = doc.SelEndLine = 0;
    doc.SelStartOffset = 1;
    doc.SelEndOffset = 4;
    PaintAll(doc);
    EXPECT_EQ(Px(doc, 10, 11), clBlue);
    EXPECT_EQ(Px(doc, 10, 16), mode == htmVA ? clBlue : clWhite) << int(mode);
  }
}

TEST(PaintTest, ParagraphBackgroundAndBorder) {
  TLayoutDoc doc(100, 60);
  doc.Left = doc.Top = 5;
  TParagra* p = doc.Sheet.kxSegFormats.GetItem(0);
  p->dbBackground()->Color = clAqua;
  p->GetBorder()->DocuFormat = tbA1;
  p->GetBorder()->Color = clRed;
  doc.Add("abc");
  doc.Layout();
  PaintAll(doc);
  EXPECT_EQ(Px(doc, 50, 10), clAqua);  // right of the text, inside the paragraph
  EXPECT_EQ(Px(doc, 50, 5), clRed);    // top border
  EXPECT_EQ(Px(doc, 50, 18), clRed);   // bottom border (top + 13)
  EXPECT_EQ(Px(doc, 5, 10), clRed);    // left border
  EXPECT_EQ(Px(doc, 50, 25), clWhite);
  EXPECT_EQ(Px(doc, 2, 10), clWhite);
}

TEST(PaintTest, PageBreakMarkOnlyWhenShown) {
  for (Integer options : {0, Integer(kxoShowPageBreaks)}) {
    TLayoutDoc doc(100, 60);
    doc.Options = options;
    doc.Add("abc");
    doc.Add("de");
    doc.GetItem(1)->SetPageBreakBefore(true);
    doc.Layout();
    PaintAll(doc);
    // The mark runs one pixel above the second line (top 13).
    EXPECT_EQ(Px(doc, 40, 12), options ? Rgb(doc.Sheet.PageBreakColor) : clWhite) << options;
  }
}

// A document that records the cursors it asks its host for.
class TCursorDoc : public TLayoutDoc {
 public:
  using TLayoutDoc::TLayoutDoc;
  ~TCursorDoc() override { Destroy(); }
  void SetHostCursor(Integer cursor) override { Cursors.push_back(cursor); }
  std::vector<Integer> Cursors;
};

// The pointer over a link shows the hand and lights the link up in its style's hover colours;
// over the left margin it shows the line-selection arrow.
TEST(PaintTest, HoveredLinkInItsHoverColoursUnderTheHand) {
  TCursorDoc doc(100, 60);
  doc.Left = 14;
  TFontEx* link = doc.Sheet.kxTextFormats.Add();
  link->Jump = true;
  link->Color = clBlue;
  link->HoverColor = clRed;
  link->HoverBackColor = clYellow;
  doc.Add("ab");
  doc.Add("cd", 1, 0, false);  // x 28 .. 42
  doc.StateFlags = kxesHotLinks;
  doc.Options = kxoMouseSelect;
  doc.Layout();
  PaintAll(doc);
  EXPECT_EQ(Px(doc, 31, 5), clBlue);
  EXPECT_EQ(Px(doc, 31, 11), clWhite);

  doc.MouseMove(0, 31, 5);
  EXPECT_EQ(doc.Cursors.back(), crKxJump);
  PaintAll(doc);
  EXPECT_EQ(Px(doc, 31, 5), clRed);
  EXPECT_EQ(Px(doc, 31, 11), clYellow);
  EXPECT_EQ(Px(doc, 17, 5), Rgb(clWindowText));  // the plain text stays as it is

  doc.MouseMove(0, 5, 5);  // the left margin
  EXPECT_EQ(doc.Cursors.back(), crKxLineSelect);
  doc.MouseMove(0, 17, 5);  // off the link: painted as before
  PaintAll(doc);
  EXPECT_EQ(Px(doc, 31, 5), clBlue);
  EXPECT_EQ(Px(doc, 31, 11), clWhite);
}

TEST(PaintTest, NonTextItemsPaintThemselvesWithTheirState) {
  TLayoutDoc doc(100, 60);
  doc.Add("ab");
  auto* box = new TLayoutBox();
  doc.AddItemAt(box, 0, false);
  doc.Layout();
  doc.SelStartLine = 0;
  doc.SelStartOffset = 1;
  doc.SelEndLine = 1;
  doc.SelEndOffset = 1;
  PaintAll(doc);
  EXPECT_EQ(Px(doc, 14 + 5, 5), clGreen);
  EXPECT_EQ(box->PaintState & 0x81, 0x81);  // selected, focused
}

TEST(PaintTest, ClipBelowTheTopPaintsFromTheLineThere) {
  TLayoutDoc doc(100, 60);
  TFontEx* s = doc.Sheet.kxTextFormats.GetItem(0);
  s->Color = clRed;
  doc.Add("abc");
  doc.Add("def");
  doc.Layout();
  // An off-screen bitmap of the clip rectangle: its origin is the clip's top-left.
  TBitmap buffer(100, 20);
  TRect clip{0, 13, 100, 33};
  doc.PaintBackground(*buffer.Canvas(), clip);
  doc.PaintLines(*buffer.Canvas(), clip);
  EXPECT_EQ(buffer.Canvas()->GetPixel(3, 5), clRed);  // the second line at y 0 of the bitmap
  EXPECT_EQ(buffer.Canvas()->GetPixel(3, 15), clWhite);
}

// A visual line of short runs around a tall one: the tall run reaches lowest, so a clip whose top
// lies below the short runs' bottoms but above the tall run's (the strip a scroll uncovers) still
// paints the tall run there.
TEST(PaintTest, AClipTopBelowTheShortRunsOfALinePaintsItsTallRun) {
  TLayoutDoc doc(100, 60);
  TFontEx* tall = doc.Sheet.kxTextFormats.Add();
  tall->Assign(doc.Sheet.kxTextFormats.GetItem(0));
  tall->FontHeight = -26;
  tall->BackColor = clYellow;
  doc.Add("a");
  doc.Add("B", 1, 0, false);
  doc.Add("c", 0, 0, false);
  doc.Add("e", 0, 0, false);
  doc.Add("d");
  doc.Layout();
  ASSERT_EQ(doc.Lines.Count(), 5);
  const TCanvasLine& big = *doc.Lines[1];
  const Integer tallBottom = big.Top + big.Height, shortBottom = doc.Lines[2]->Top + doc.Lines[2]->Height;
  ASSERT_LT(shortBottom, tallBottom);
  for (Integer y = shortBottom; y < tallBottom; ++y) {
    SCOPED_TRACE(y);
    TBitmap buffer(100, 20);
    const TRect clip{0, y, 100, y + 20};
    doc.PaintBackground(*buffer.Canvas(), clip);
    doc.PaintLines(*buffer.Canvas(), clip);
    EXPECT_EQ(buffer.Canvas()->GetPixel(big.Left + 2, 0), clYellow);
  }
}

TEST(PaintTest, ParagraphAndLineBreakMarks) {
  const TColor grey = TColor(0x808080);
  for (Integer options : {0, Integer(kxoShowSpecialChars)}) {
    TLayoutDoc doc(100, 60);
    doc.Options = options;
    doc.Add("abc");
    doc.Add("de");
    doc.GetItem(1)->SetLineBreakBefore(true);
    doc.Add("f");
    doc.Layout();
    PaintAll(doc);
    // Marks of size 6 (8 pixels high) sit on the bottom of the run, right of its end.
    EXPECT_EQ(Px(doc, 21 + 2, 13 - 8 + 3), options ? grey : clWhite);       // line break
    EXPECT_EQ(Px(doc, 14 + 2, 26 - 8 + 3), options ? grey : clWhite);       // paragraph end
    EXPECT_EQ(Px(doc, 7 + 2, 39 - 8 + 3), options ? grey : clWhite);        // document end
  }
}

TEST(PaintTest, SoftPageBreakMark) {
  TLayoutDoc doc(100, 60);
  doc.Options = kxoShowPageBreaks;
  doc.Add("abc");
  doc.Add("de");
  doc.Layout();
  doc.SoftPageBreaks = std::make_unique<std::vector<TKxSoftPageBreak>>();
  doc.SoftPageBreaks->push_back(TKxSoftPageBreak{1, 1, -1});
  PaintAll(doc);
  EXPECT_EQ(Px(doc, 40, 12), Rgb(doc.Sheet.SoftPageBreakColor));
  EXPECT_TRUE(doc.ClearSoftPageBreaks());
  EXPECT_FALSE(doc.ClearSoftPageBreaks());
}

TEST(FormattedDocumentTest, ScrollIntoView) {
  struct Case {
    Integer VPos, Y, Height, Expected;
  };
  // Client height 100, unit 10.
  const std::vector<Case> cases = {
      {0, 50, 20, 0},      // visible: stays
      {0, 150, 20, 80},    // below: bottom + unit - client height
      {200, 150, 20, 150}, // above: to its top
      {100, 50, 300, 100}, // taller than the view and covering it: stays
  };
  for (const Case& c : cases) {
    TLayoutDoc doc(100, 100);
    doc.Unit = 10;
    doc.VPos = c.VPos;
    doc.ScrollIntoView(0, c.Y, c.Height, 10);
    EXPECT_EQ(doc.VPos, c.Expected) << c.Y;
  }
  TLayoutDoc doc(100, 100);
  doc.ScrollIntoView(150, 0, 10, 20);
  EXPECT_EQ(doc.HPos, 150 - 25);
}

TEST(FormattedDocumentTest, NewClearedAndItemBackground) {
  TLayoutDoc doc(100, 60);
  EXPECT_EQ(doc.Lines.Count(), 0);
  EXPECT_EQ(doc.DocHeight, 0);
  EXPECT_EQ(doc.SelStartLine, -1);
  doc.Top = 3;
  doc.Bottom = 4;
  doc.Sheet.kxSegFormats.GetItem(1)->dbBackground()->Color = clAqua;
  doc.Add("abc");
  doc.AddItemAt(new TLayoutBox(), 1, true);
  doc.Layout();
  TRect r{0, 0, 10, 10};
  bool used = true;
  std::unique_ptr<TBitmap> bmp;
  TColor color = clNone;
  doc.GetItemBackground(1, r, used, bmp, color, true);
  EXPECT_EQ(color, clAqua);
  EXPECT_FALSE(used);
  // Without a paragraph colour and with a background picture: the picture behind the item.
  doc.Sheet.kxSegFormats.GetItem(1)->dbBackground()->Color = clNone;
  doc.Background = std::make_unique<TBackground>(false);
  TBitmap picture(4, 4);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(TRect{0, 0, 4, 4});
  doc.Background->SetImage(&picture, &doc, true);
  doc.Background->Style = kxbgTiledArea;
  doc.GetItemBackground(1, r, used, bmp, color, true);
  EXPECT_TRUE(used);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetWidth(), 20);
  EXPECT_EQ(bmp->Canvas()->GetPixel(1, 1), clRed);

  doc.Clear();
  EXPECT_EQ(doc.ItemCount(), 0);
  EXPECT_EQ(doc.Lines.Count(), 0);
  EXPECT_EQ(doc.DocHeight, 7);
}

// Clearing the document or deleting items deselects and reports it.
TEST(FormattedDocumentTest, ClearAndDeleteReportTheDeselection) {
  struct TReportingDoc : TLayoutDoc {
    using TLayoutDoc::TLayoutDoc;
    ~TReportingDoc() override { Destroy(); }
    void DoSelectionChanged() override { ++Changes; }
    Integer Changes = 0;
  };
  TReportingDoc doc;
  doc.Add("abc");
  doc.Add("def");
  doc.Layout();
  doc.SetSelectionBounds(0, 1, 1, 2);
  const Integer before = doc.Changes;
  doc.DeleteItems(1, 1);
  EXPECT_EQ(doc.Changes, before + 1);
  EXPECT_EQ(doc.SelStartLine, -1);
  doc.Layout();
  doc.SetSelectionBounds(0, 1, 0, 2);
  doc.Clear();
  EXPECT_EQ(doc.Changes, before + 3);
  EXPECT_EQ(doc.SelEndLine, -1);
  EXPECT_EQ(doc.ItemCount(), 0);
}

TEST(FormattedDocumentTest, TrackerLineIsDrawnAndErasedByTheSameCall) {
  TLayoutDoc doc(100, 60);
  std::vector<std::tuple<Integer, Integer>> calls;
  int owner = 0, stranger = 0;
  doc.AssignXorDraw({&owner, [&](TkxCusRichValue*, Integer, Integer x, Integer y) {
                       calls.emplace_back(x, y);
                     }});
  doc.XorDrawAt(10, 20);
  EXPECT_EQ(doc.XorDrawn, 1);
  doc.UnassignXorDraw(&stranger);  // not the installed method: nothing changes
  EXPECT_EQ(doc.XorDrawn, 1);
  EXPECT_TRUE(doc.IsXorDrawAssigned(&owner));
  EXPECT_TRUE(doc.HideXorDraw());
  EXPECT_FALSE(doc.HideXorDraw());
  doc.XorDrawAt(30, 40);
  doc.UnassignXorDraw(&owner);  // erases the drawn tracker
  EXPECT_FALSE(doc.IsXorDrawAssigned(&owner));
  EXPECT_EQ(calls, (std::vector<std::tuple<Integer, Integer>>{{10, 20}, {10, 20}, {30, 40},
                                                                {30, 40}}));
}

TEST(FormattedDocumentTest, MouseTableIsForgottenWhenFreed) {
  TLayoutDoc doc(100, 60);
  doc.Add("abc");
  auto* table = new TLayoutBox();
  doc.AddItemAt(table, 0, true);
  doc.Layout();
  Integer left = -1, top = -1;
  doc.CaptureMouseTable(table, left, top);
  EXPECT_EQ(doc.MouseTable, table);
  EXPECT_EQ(doc.HoveredLine, 1);
  EXPECT_EQ(top, 13);
  doc.DeleteItems(1, 1);
  EXPECT_EQ(doc.MouseTable, nullptr);
}

// The background picture: a 10 x 10 red picture with a blue top-left pixel in an area of
// 100 x 80, in every placement.
TEST(BackgroundTest, NinePlacements) {
  TBitmap picture(10, 10);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(TRect{0, 0, 10, 10});
  picture.Canvas()->SetPixel(0, 0, clBlue);
  struct Probe {
    Integer X, Y;
    TColor Color;
  };
  struct Case {
    Byte Style;
    std::vector<Probe> Probes;
  };
  const std::vector<Case> cases = {
      {kxbgNone, {{0, 0, clYellow}, {50, 40, clYellow}}},
      {kxbgStretched, {{1, 1, clBlue}, {50, 40, clRed}, {99, 79, clRed}}},
      {kxbgTiledArea, {{0, 0, clBlue}, {10, 10, clBlue}, {95, 75, clRed}, {90, 70, clBlue}}},
      {kxbgCentered, {{45, 35, clBlue}, {44, 35, clYellow}, {54, 44, clRed}, {55, 44, clYellow}}},
      {kxbgTopLeft, {{0, 0, clBlue}, {9, 9, clRed}, {10, 10, clYellow}}},
      // Tiled from the document's top-left, scrolled by (3, 4).
      {kxbgTiledDocument, {{7, 6, clBlue}, {17, 16, clBlue}, {0, 0, clRed}}},
      {kxbgTopRight, {{90, 0, clBlue}, {89, 0, clYellow}, {99, 9, clRed}}},
      {kxbgBottomLeft, {{0, 70, clBlue}, {0, 69, clYellow}, {9, 79, clRed}}},
      {kxbgBottomRight, {{90, 70, clBlue}, {89, 79, clYellow}, {99, 79, clRed}}},
  };
  for (const Case& c : cases) {
    TBackground bg(false);
    bg.SetImage(&picture, nullptr, true);
    bg.Style = c.Style;
    TBitmap target(100, 80);
    bg.Paint(*target.Canvas(), TRect{0, 0, 100, 80}, false, clYellow, 80, 100, 0, 0, 4, 3);
    for (const Probe& p : c.Probes)
      EXPECT_EQ(target.Canvas()->GetPixel(p.X, p.Y), p.Color)
          << "style " << int(c.Style) << " at " << p.X << "," << p.Y;
  }
}

TEST(BackgroundTest, PartOfTheAreaAndScrolling) {
  TBitmap picture(10, 10);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(TRect{0, 0, 10, 10});
  picture.Canvas()->SetPixel(0, 0, clBlue);
  TBackground bg(false);
  bg.SetImage(&picture, nullptr, true);
  // A bitmap for the area's rectangle (20, 30)-(40, 50): tiles keep their place in the area.
  bg.Style = kxbgTiledArea;
  TBitmap part(20, 20);
  bg.Paint(*part.Canvas(), TRect{20, 30, 40, 50}, false, clNone, 80, 100, 0, 0, 0, 0);
  EXPECT_EQ(part.Canvas()->GetPixel(0, 0), clBlue);
  EXPECT_EQ(part.Canvas()->GetPixel(10, 10), clBlue);
  // Tiling from the document moves with the scroll position; tiling from the area does not.
  bg.Style = kxbgTiledDocument;
  bg.Paint(*part.Canvas(), TRect{20, 30, 40, 50}, false, clNone, 80, 100, 0, 0, 5, 0);
  EXPECT_EQ(part.Canvas()->GetPixel(0, 5), clBlue);
  EXPECT_NE(part.Canvas()->GetPixel(0, 0), clBlue);
  // With clipping the canvas is the whole area; only the rectangle is touched.
  TBitmap whole(100, 80);
  bg.Style = kxbgTopLeft;
  bg.Paint(*whole.Canvas(), TRect{0, 0, 5, 5}, true, clYellow, 80, 100, 0, 0, 0, 0);
  EXPECT_EQ(whole.Canvas()->GetPixel(0, 0), clBlue);
  EXPECT_EQ(whole.Canvas()->GetPixel(4, 4), clRed);
  EXPECT_EQ(whole.Canvas()->GetPixel(6, 6), clWhite);
}

TEST(BackgroundTest, CentredPictureLargerThanTheArea) {
  TBitmap picture(30, 30);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(TRect{0, 0, 30, 30});
  picture.Canvas()->SetPixel(5, 5, clBlue);
  TBackground bg(false);
  bg.SetImage(&picture, nullptr, true);
  bg.Style = kxbgCentered;
  TBitmap target(21, 21);
  bg.Paint(*target.Canvas(), TRect{0, 0, 21, 21}, false, clNone, 21, 21, 0, 0, 0, 0);
  // (21 - 30) div 2 = -4: the picture's pixel (5, 5) lands at (1, 1).
  EXPECT_EQ(target.Canvas()->GetPixel(1, 1), clBlue);
}

// Printing paints the background scaled. A transparent picture without a colour shows what lies
// under it round its own pixels; with a colour the colour shows there.
TEST(BackgroundTest, ScaledTransparentPictureShowsWhatLiesUnderIt) {
  TBitmap picture(10, 10);
  picture.Canvas()->Brush()->SetColor(clWhite);
  picture.Canvas()->FillRect(TRect{0, 0, 10, 10});
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(TRect{3, 3, 7, 7});
  picture.SetTransparentColor(clWhite);
  picture.SetTransparent(true);
  TBackground bg(false);
  bg.SetImage(&picture, nullptr, true);
  TDeviceScale twice;
  twice.DevicePpiX = twice.DevicePpiY = 192;
  for (Byte style : {kxbgTopLeft, kxbgTiledArea, kxbgStretched}) {
    for (TColor color : {clNone, clYellow}) {
      SCOPED_TRACE(std::to_string(style) + (color == clNone ? " without a colour" : " on yellow"));
      TBitmap page(40, 40);
      page.Canvas()->Brush()->SetColor(clLime);
      page.Canvas()->FillRect(TRect{0, 0, 40, 40});
      bg.Style = style;
      bg.PaintScaled(*page.Canvas(), TRect{0, 0, 40, 40}, color, twice, TRect{0, 0, 40, 40});
      const TColor under = color == clNone ? clLime : clYellow;
      // Top-left and tiled: the picture is 20 x 20 on the page; stretched it is 40 x 40.
      const Integer red = style == kxbgStretched ? 20 : 10;
      EXPECT_EQ(page.Canvas()->GetPixel(red, red), clRed);
      EXPECT_EQ(page.Canvas()->GetPixel(1, 1), under);
    }
  }
}

TEST(BackgroundTest, QueriesAndImageHandling) {
  TBackground bg(true);
  EXPECT_TRUE(bg.IsEmpty());
  EXPECT_FALSE(bg.HasImage());
  TBitmap* own = new TBitmap(4, 4);
  bg.SetImage(own, nullptr, false);
  EXPECT_EQ(bg.GetImage(), own);
  bg.SetImage(own, nullptr, false);  // the current picture: nothing happens
  EXPECT_EQ(bg.GetImage(), own);
  bg.SetStyle(csCentered);
  EXPECT_EQ(bg.Style, kxbgCentered);
  EXPECT_TRUE(bg.HasImage());
  EXPECT_TRUE(bg.NeedsColorFill());
  EXPECT_TRUE(bg.NeedsFullRedraw());
  bg.Style = kxbgTiledDocument;
  EXPECT_EQ(bg.GetStyle(), csTiled);
  EXPECT_FALSE(bg.NeedsFullRedraw());
  EXPECT_FALSE(bg.NeedsColorFill());
  bg.Style = kxbgBottomRight;
  EXPECT_EQ(bg.GetStyle(), csCentered);
  bg.ClearImage();
  EXPECT_EQ(bg.GetImage(), nullptr);
  EXPECT_FALSE(bg.HasImage());
}

}  // namespace
}  // namespace kx::test
