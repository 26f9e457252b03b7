// What the screen shows is what prints, tried in the real program on a virtual display, driven by
// xdotool: a Word file with a table inserted ("插入" > "文件") in a cell of 房屋租赁合同 is refused
// with the reason, the table as it was; a photo with its label ("现场照片3：" and the picture) that
// does not fit the rest of a page shows whole on the next page in the preview and in the PDF (read
// back with pdftoppm), the status bar names that page and the editor's page mark stands on the
// photo's top; a phone photo inserted ("插入" > "图片") comes in as wide as the page's text, or as
// its cell, and prints whole on one page; a phone photo taken upright (its Exif orientation a
// quarter turn) comes in standing, inserted, dropped or in an imported Word file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/ExifPhoto.h"
#include "../support/Office.h"
#include "../support/Photos.h"
#include "../support/Session.h"
#include "FileDrop.h"
#include "StoredContract.h"
#include "app/print/PageEngine.h"
#include "document/model/DocItem.h"
#include "document/model/PictureItems.h"
#include "document/settings/PageSetup.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Pictures.h"

namespace kx {
namespace {

using test::ChangeStoredContract;
using test::FindProgram;
using test::OpenStoredContract;
using test::PpmFrame;
using test::ReadAll;
using test::TColourSpot;
using test::TFrame;
using test::TScreenRect;
using test::WaitFor;
using test::WriteAll;

constexpr uint32_t kCellYellow = 0xFFFF00;  // on the screen; the cell's TColor is $00FFFF
constexpr uint32_t kPhotoMagenta = 0xFF00FF;
constexpr uint32_t kMarkSilver = 0xC0C0C0;

// The pixels of a colour inside an area of a frame: their box and count.
TColourSpot SpotIn(const TFrame& f, uint32_t rgb, const TScreenRect& area) {
  int left = area.X + area.W, top = area.Y + area.H, right = -1, bottom = -1;
  TColourSpot spot;
  for (int y = std::max(area.Y, 0); y < std::min(area.Y + area.H, f.Height); ++y)
    for (int x = std::max(area.X, 0); x < std::min(area.X + area.W, f.Width); ++x)
      if ((f.At(x, y) & 0xFFFFFF) == rgb) {
        ++spot.Count;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (spot.Count > 0) spot.Box = {left, top, right - left + 1, bottom - top + 1};
  return spot;
}

// A cell of a stored contract: its record, the table's place among the contract's tables, its row
// and column, and the text it holds.
struct TCellPlace {
  Integer Node = -1, Table = -1, Row = -1, Col = -1;
  AnsiString Text;
};

// The contract's table at that place, or nullptr.
TInForm* TableOf(TCusPageWeaver& e, Integer tableNo) {
  Integer t = -1;
  for (Integer i = 0; i < e.GetItemCount(); ++i)
    if (auto* table = dynamic_cast<TInForm*>(e.GetItem(i)); table && ++t == tableNo) return table;
  return nullptr;
}

// A phone photo's size (4032 x 3024) in one colour, as a PNG file.
void WritePhonePhoto(const std::string& fileName) {
  TMemorySurface photo(4032, 3024);
  for (Integer y = 0; y < photo.Height(); ++y) std::fill_n(photo.ScanLine(y), photo.Width(), 0xFF000000u | kPhotoMagenta);
  WriteAll(fileName, EncodePng(photo, false));
}

// A box of a picture's proportions, 4 : 3, to a pixel or two of rounding on each side.
bool FourToThree(const TScreenRect& box) { return std::abs(box.W * 3 - box.H * 4) <= 8; }

class PrintedPagesSession : public test::TProgramSession {
 protected:
  // The first cell of the sample library right of a cell that holds Label (UTF-8) is made yellow
  // (kCellYellow on the screen) in the stored library; false when no contract has such a cell.
  bool ColourCellBeside(const std::string& label, TCellPlace& place) {
    const std::string wanted = Utf8ToAnsi(label, 936);
    std::vector<Integer> contracts;  // the records that hold a contract, not a folder
    OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver&, TFormat&, TTemplateLibrary& lib) {
      for (Integer n = 0; n < lib.RecordCount(); ++n) {
        Integer kind = 0;
        GetRecordLevelKind(lib.GetRecord(n), kind);
        if (kind == 1) contracts.push_back(n);
      }
    });
    for (Integer n : contracts) {
      if (place.Node >= 0) break;
      OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& e, TFormat&, TTemplateLibrary&) {
        Integer t = -1;
        for (Integer i = 0; i < e.GetItemCount() && place.Node < 0; ++i) {
          auto* table = dynamic_cast<TInForm*>(e.GetItem(i));
          if (!table) continue;
          ++t;
          for (Integer r = 0; r < table->RowCount() && place.Node < 0; ++r)
            for (Integer c = 0; c + 1 < table->ColCount() && place.Node < 0; ++c) {
              AnsiString text;
              e.GetCellText(TTableNo(t), TColNo(c), TRowNo(r), text);
              if (text != wanted) continue;
              place.Node = n, place.Table = t, place.Row = r, place.Col = c + 1;
              e.GetCellText(TTableNo(t), TColNo(place.Col), TRowNo(r), place.Text);
            }
        }
      }, n);
    }
    if (place.Node < 0) return false;
    ChangeStoredContract(dir / "ZeDodo.zlk", place.Node, [&](TCusPageWeaver& e) {
      if (TInForm* t = TableOf(e, place.Table)) t->GetCell(place.Row, place.Col)->Color = 0x00FFFF;
    });
    return true;
  }
  // A contract opened by its name through the search page ("搜索合同名称"): the name pasted, the
  // one result opened with Enter; true once the view shows the colour the contract holds.
  // A click at a place of the screen, Ctrl+End and "插入" > "图片" of dir/phone.png (WritePhonePhoto):
  // where the photo then shows.
  void InsertPhotoAt(int x, int y, const std::string& step, TColourSpot& shown) {
    ASSERT_NO_FATAL_FAILURE(InsertPicture(x, y, dir / "phone.png", 7));
    shown = WaitForColour(step, kPhotoMagenta, [](const TColourSpot& s) { return s.Count > 1000; });
    ASSERT_GT(shown.Count, 1000) << "the photo does not show";
  }
  // A click at a place of the screen, Ctrl+End and "插入" > "图片" of a file, of the file type at
  // that place in the dialog's list.
  void InsertPicture(int x, int y, const std::string& file, int type) {
    ClickAt(x, y);
    Keys({"ctrl+End"});
    ChooseMenu("mInsert", 3);  // "图片"
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("插入图片", file, type));
    ASSERT_TRUE(FocusWindow("合同模板"));
  }
  // "文件" > "导出文件" as a PDF file, its message confirmed, and the program closed.
  void ExportPdfAndClose(const std::string& pdf) {
    ChooseMenu("mFile", 2);  // "导出文件"
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("导出文件", pdf, 6));
    ASSERT_TRUE(FocusWindow("信息")) << ReadAll(dir / "program.log");
    Keys({"Return"});
    ASSERT_TRUE(FocusWindow("合同模板"));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
  }
  // The pages of a PDF file as pdftoppm draws them at 96 dots an inch, each kept as a screenshot
  // of the step (an empty frame for a page that cannot be read).
  std::vector<TFrame> PdfPages(const std::string& pdf) {
    std::vector<TFrame> pages;
    const std::string stem = dir / ("page-" + std::filesystem::path(pdf).stem().string());
    EXPECT_EQ(std::system(("pdftoppm -r 96 '" + pdf + "' '" + stem + "'").c_str()), 0);
    size_t count = 0;
    const std::string prefix = std::filesystem::path(stem).filename().string() + "-";
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) ++count;
    for (size_t p = 0; p < count; ++p) {
      // pdftoppm numbers the pages from 1, with as many digits as the last page needs.
      std::string number = std::to_string(p + 1);
      while (number.size() < std::to_string(count).size()) number = "0" + number;
      pages.push_back(PpmFrame(stem + "-" + number + ".ppm"));
      Keep("pdf-page-" + number, pages.back());
    }
    return pages;
  }
  bool OpenContractNamed(const std::string& name, uint32_t rgb) {
    // The page's tab, right of "合同模板" over the tree.
    const TScreenRect tabs = Control("PageControl2"), tree = Control("TabSheet4");
    ClickAt(tabs.X + tabs.W * 3 / 4, (tabs.Y + tree.Y) / 2);
    if (!WaitForMap("\nListBox1 ")) return false;
    ClickControl("Edit2");
    Paste(name);
    const TScreenRect list = Control("ListBox1");
    ClickAt(list.X + 40, list.Y + 8);
    Keys({"Return"});
    const TScreenRect rich = Control("Rich");
    return WaitFor(StepLimit, [&] { return SpotIn(Screen(), rgb, rich).Count > 100; });
  }
};

// 房屋租赁合同, the cell right of 房屋用途, Ctrl+End, "插入" > "文件" and a Word file with a 3 x 3
// table: a message says that tables cannot go into a cell; the table keeps its width and the
// contract stores the cell as it was, with no table nested in it.
TEST_F(PrintedPagesSession, AFileWithATableInsertedInACellIsRefused) {
  TCellPlace place;
  ASSERT_TRUE(ColourCellBeside("房屋用途", place)) << "no contract with a cell 房屋用途";
  const Integer node = place.Node, tableNo = place.Table, row = place.Row, col = place.Col;
  const AnsiString cellText = place.Text;
  auto tableOf = [&](TCusPageWeaver& e) { return TableOf(e, tableNo); };
  // The attachment: an RTF with a 3 x 3 table, made a Word file by LibreOffice when it is there.
  std::string table = "{\\rtf1\\ansi\\ansicpg936 Attachment\\par";
  for (int r = 0; r < 3; ++r) {
    table += "\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl";
    for (int c = 0; c < 3; ++c) table += " R" + std::to_string(r) + "C" + std::to_string(c) + "\\cell";
    table += "\\row";
  }
  table += "\\pard end\\par}";
  WriteAll(dir / "attachment.rtf", table);
  std::string file = dir / "attachment.rtf";
  if (test::SofficeAvailable() && test::Soffice(dir, "--convert-to doc attachment.rtf") &&
      std::filesystem::exists(dir / "attachment.doc"))
    file = dir / "attachment.doc";

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(OpenContractNamed("房屋租赁合同", kCellYellow)) << "the contract with the yellow cell does not open";
  const TScreenRect rich = Control("Rich");
  const TColourSpot cell = SpotIn(Screen(), kCellYellow, rich);
  ClickAt(cell.CenterX(), cell.CenterY());
  Keys({"ctrl+End"});
  Shot("caret-in-the-cell");
  ChooseMenu("mInsert", 2);  // "文件"
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("导入文件", file, 1));
  // The conversion may take a while; then the message.
  ASSERT_TRUE(FocusWindow("错误", 240)) << "no message for the table in a cell\n" << ReadAll(dir / "program.log");
  Shot("refused");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  const TColourSpot after = SpotIn(Screen(), kCellYellow, rich);
  Shot("after");
  EXPECT_EQ(after.Box.W, cell.Box.W) << "the cell is wider";
  EXPECT_LT(after.Box.X + after.Box.W, rich.X + rich.W) << "the table reaches past the view";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& e, TFormat&, TTemplateLibrary&) {
    TInForm* t = tableOf(e);
    ASSERT_NE(t, nullptr);
    TInFormCell* c = t->GetCell(row, col);
    for (Integer i = 0; i < c->ItemCount(); ++i) EXPECT_NE(c->GetItemStyle(i), -60) << "a table in the cell";
    AnsiString text;
    e.GetCellText(TTableNo(tableNo), TColNo(col), TRowNo(row), text);
    EXPECT_EQ(text, cellText);
  }, node);
}

// A photo (300 x 500, with its label on its line) at the end of the first contract, after enough
// paragraphs that the rest of its page is shorter than the photo: the status bar at the end of the
// contract names the photo's page, the page mark in the margin stands on the photo's top, and the
// preview and the PDF show the photo whole on that page.
TEST_F(PrintedPagesSession, APhotoThatDoesNotFitThePageShowsWholeOnTheNext) {
  Integer photoPage = 0;  // 0-based, as the program's print layout cuts the pages
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver& e) {
    const std::string original = e.SaveToString();
    for (Integer lines = 0; lines < 80; ++lines) {
      e.LoadFromString(original);
      TRichEditValue* v = e.GetValue();
      auto text = [&](const std::string& t, bool samePara) {
        TCusDocElement* item = CreateDocItem(0, v);
        item->ParaNo = 0;
        if (samePara) item->ItemOptions = kxioSameAsPrev;
        v->AppendItem(Utf8ToAnsi(t, 936), item);
      };
      for (Integer i = 0; i < lines; ++i) text("附加条款 " + std::to_string(i), false);
      text("现场照片3：", false);
      const Integer label = v->ItemCount() - 1;
      auto bmp = std::make_unique<TBitmap>(300, 500);
      bmp->Canvas()->Brush()->SetColor(TColor(0xFF00FF));
      bmp->Canvas()->FillRect(TRect{0, 0, 300, 500});
      TKxPictureEle* photo = TKxPictureEle::New(0, std::move(bmp), v);
      photo->ItemOptions = kxioSameAsPrev;
      v->AppendItem("photo", photo);
      text("现场照片说明", false);
      // Cut into pages as the program prints: the photo's line must begin a page and the page
      // before must have less room left than the photo takes.
      e.UpdatePageGeometry(true);
      e.SetPrintingFlag(true);
      e.Reformat();
      TPageEngine engine(&e);
      engine.Prepare();
      e.SetPrintingFlag(false);
      e.Reformat();
      Integer labelLine = -1, photoLine = -1;
      for (Integer i = 0; i < v->Lines.Count(); ++i) {
        if (v->Lines[i]->ItemNo == label && labelLine < 0) labelLine = i;
        if (v->Lines[i]->ItemNo == label + 1) photoLine = i;
      }
      ASSERT_GE(photoLine, 0);
      for (size_t p = 1; p < engine.Pages.size(); ++p) {
        if (engine.Pages[p].FirstLine != labelLine) continue;
        const TPageSpan& before = engine.Pages[p - 1];
        Integer bottom = 0;
        for (const TLineBlock& b : engine.Blocks)
          if (b.Line <= before.LastLine) bottom = std::max(bottom, b.Top + b.Height - b.Extra);
        if (bottom - before.Top + v->Lines[photoLine]->Height > engine.BodyHeight &&
            bottom - before.Top + 40 < engine.BodyHeight)
          photoPage = Integer(p);
      }
      if (photoPage > 0) return;
    }
  });
  ASSERT_GT(photoPage, 0) << "no place where the photo does not fit the rest of a page";

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TScreenRect rich = Control("Rich");
  ClickAt(rich.X + rich.W / 2, rich.Y + 40);
  Keys({"ctrl+End"});
  // The status bar names the page the photo and the line after it print on.
  const std::string page = "\npanel 0 " + std::to_string(photoPage + 1) + " 页\n";
  EXPECT_TRUE(WaitForMap(page, 30)) << ReadAll(dir / "map.txt");
  // The page mark in the left margin stands on the photo's top row.
  const TColourSpot shown = WaitForColour("photo-in-the-editor", kPhotoMagenta,
                                          [](const TColourSpot& s) { return s.Box.H >= 400; });
  ASSERT_GE(shown.Box.H, 400) << "the photo is not shown whole";
  // (The picture is painted inside its line, a pixel below the line's top.)
  const TFrame screen = Screen();
  const TColourSpot mark =
      SpotIn(screen, kMarkSilver, TScreenRect{rich.X, shown.Box.Y - 2, shown.Box.X - rich.X, 2});
  EXPECT_GE(mark.Count, 15) << "no page mark on the photo's top";
  EXPECT_EQ(mark.Box.H, 1);

  // The preview, paged to the photo's page: the photo whole.
  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  for (Integer p = 0; p < photoPage; ++p) ClickControl("BtnNext");
  const TColourSpot previewed = WaitForColour("preview-photo-page", kPhotoMagenta,
                                              [](const TColourSpot& s) { return s.Box.H >= 500; });
  EXPECT_GE(previewed.Box.H, 500) << "the preview shows " << previewed.Box.H << " rows of the photo";
  EXPECT_GE(previewed.Box.W, 300);
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB"));

  // The PDF: the photo whole on its page, on no other.
  ASSERT_NO_FATAL_FAILURE(ExportPdfAndClose(dir / "photo.PDF"));
  if (FindProgram("pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  const std::vector<TFrame> pages = PdfPages(dir / "photo.PDF");
  ASSERT_GT(Integer(pages.size()), photoPage);
  for (size_t p = 0; p < pages.size(); ++p) {
    const TFrame& f = pages[p];
    ASSERT_FALSE(f.Empty()) << "page " << p + 1;
    const TColourSpot photo = f.Find(kPhotoMagenta);
    if (Integer(p) == photoPage) {
      EXPECT_GE(photo.Box.H, 500) << "the PDF shows " << photo.Box.H << " rows of the photo";
      EXPECT_GE(photo.Count, 300 * 500);
    } else {
      EXPECT_EQ(photo.Count, 0) << "page " << p + 1;
    }
  }
}

// "插入" > "图片" of a phone photo (4032 x 3024) at the end of the first contract: it comes in as
// wide as the page's text and no wider, its proportions kept, and shows whole on one page of the
// preview and of the PDF; the stored contract keeps the photo's every pixel.
TEST_F(PrintedPagesSession, APhotoLargerThanThePageComesInAsWideAsItsText) {
  WritePhonePhoto(dir / "phone.png");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TScreenRect rich = Control("Rich");
  TColourSpot shown;
  ASSERT_NO_FATAL_FAILURE(InsertPhotoAt(rich.X + rich.W / 2, rich.Y + 40, "photo-in-the-editor", shown));
  EXPECT_LT(shown.Box.W, rich.W * 9 / 10) << "the photo is wider than the page's text";

  // The preview, paged until the photo shows: whole, on one page.
  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  TColourSpot previewed;
  for (int page = 0; page < 40 && previewed.Count == 0; ++page) {
    if (page > 0) ClickControl("BtnNext");
    previewed = ScreenColour(kPhotoMagenta);
  }
  Shot("preview-photo-page");
  EXPECT_TRUE(FourToThree(previewed.Box)) << previewed.Box.W << " x " << previewed.Box.H;
  EXPECT_EQ(previewed.Count, previewed.Box.W * previewed.Box.H);
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB"));

  ASSERT_NO_FATAL_FAILURE(ExportPdfAndClose(dir / "phone.PDF"));

  // The stored photo: every pixel of the file, shown as wide as the page's text.
  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& e, TFormat&, TTemplateLibrary&) {
    const TPageGeometry page = PageGeometryOf(PageSetupRec());
    TKxPictureEle* photo = nullptr;
    for (Integer i = 0; i < e.GetItemCount(); ++i)
      if (auto* p = dynamic_cast<TKxPictureEle*>(e.GetItem(i)); p && p->GetPicture()->GetWidth() == 4032) photo = p;
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetPicture()->GetHeight(), 3024);
    EXPECT_LE(photo->GetBoxWidth(), page.TextWidth);
    EXPECT_GT(photo->GetBoxWidth(), page.TextWidth * 3 / 4);
    EXPECT_TRUE(FourToThree(TScreenRect{0, 0, photo->GetWidth(), photo->GetHeight()}));
  });

  if (FindProgram("pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  int pagesWithThePhoto = 0;
  for (const TFrame& f : PdfPages(dir / "phone.PDF")) {
    ASSERT_FALSE(f.Empty());
    const TColourSpot photo = f.Find(kPhotoMagenta);
    if (photo.Count == 0) continue;
    ++pagesWithThePhoto;
    EXPECT_TRUE(FourToThree(photo.Box)) << photo.Box.W << " x " << photo.Box.H;
    EXPECT_LT(photo.Box.X + photo.Box.W, f.Width) << "the photo reaches past the page";
  }
  EXPECT_EQ(pagesWithThePhoto, 1);
}

// The pixels near a colour (a photo's, through its compression) inside an area of a frame whose
// right, lower and lower right neighbours are near it too: their box and count.
TColourSpot NearFilledSpot(const TFrame& f, uint32_t rgb, const TScreenRect& area) {
  auto near = [&](int x, int y) {
    const uint32_t p = f.At(x, y);
    return std::abs(int(p >> 16 & 0xFF) - int(rgb >> 16 & 0xFF)) + std::abs(int(p >> 8 & 0xFF) - int(rgb >> 8 & 0xFF)) +
               std::abs(int(p & 0xFF) - int(rgb & 0xFF)) <= 60;
  };
  int left = area.X + area.W, top = area.Y + area.H, right = -1, bottom = -1;
  TColourSpot spot;
  for (int y = std::max(area.Y, 0); y + 1 < std::min(area.Y + area.H, f.Height); ++y)
    for (int x = std::max(area.X, 0); x + 1 < std::min(area.X + area.W, f.Width); ++x)
      if (near(x, y) && near(x + 1, y) && near(x, y + 1) && near(x + 1, y + 1)) {
        ++spot.Count;
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  if (spot.Count > 0) spot.Box = {left, top, right - left + 1, bottom - top + 1};
  return spot;
}

// A phone photo taken upright: stored 240 x 160 with the Exif orientation 6 (turn a quarter
// clockwise), four coloured quarters. "插入" > "图片" at the end of the first contract, and (that
// undone) a drop of the file on the page, bring it in standing, 160 x 240, as the camera saw it: on
// the screen the stored top-left quarter (red) stands top right, upright (taller than wide), the
// stored bottom-left (blue) top left, the stored top-right (green) below the red; the stored
// contract's picture is 160 x 240.
TEST_F(PrintedPagesSession, AnUprightPhoneJpegComesInStanding) {
  WriteAll(dir / "upright.jpg", test::QuartersJpeg(240, 160, 6, false));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TScreenRect rich = Control("Rich");
  auto standing = [&](const std::string& step) {
    SCOPED_TRACE(step);
    TFrame frame;
    TColourSpot red;
    WaitFor(StepLimit, [&] {
      frame = Screen();
      red = NearFilledSpot(frame, 0xFF0000, rich);
      return red.Count > 2000;
    });
    Keep(step, frame);
    ASSERT_GT(red.Count, 2000) << "the photo does not show";
    const TColourSpot green = NearFilledSpot(frame, 0x00FF00, rich), blue = NearFilledSpot(frame, 0x0000FF, rich),
                      yellow = NearFilledSpot(frame, 0xFFFF00, rich);
    EXPECT_NEAR(red.Box.W, 80, 3);
    EXPECT_NEAR(red.Box.H, 120, 3) << "the photo lies on its side";
    EXPECT_LT(blue.CenterX(), red.CenterX());
    EXPECT_NEAR(blue.CenterY(), red.CenterY(), 3);
    EXPECT_GT(green.CenterY(), red.CenterY());
    EXPECT_NEAR(green.CenterX(), red.CenterX(), 3);
    EXPECT_NEAR(yellow.CenterX(), blue.CenterX(), 3);
    EXPECT_NEAR(yellow.CenterY(), green.CenterY(), 3);
  };
  ASSERT_NO_FATAL_FAILURE(InsertPicture(rich.X + rich.W / 2, rich.Y + 40, dir / "upright.jpg", 6));
  ASSERT_NO_FATAL_FAILURE(standing("inserted"));
  Keys({"ctrl+z"});
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return NearFilledSpot(Screen(), 0xFF0000, rich).Count == 0; }))
      << "the insertion was not undone";
  std::string why;
  ASSERT_TRUE(test::DropFiles(display->Display(), std::stoul(ShownWindow("合同模板")), rich.X + rich.W / 2,
                              rich.Y + rich.H / 2, {dir / "upright.jpg"}, StepLimit, why))
      << why;
  Settle();
  Keys({"End"});  // the dropped photo comes in selected, its colours darkened
  ASSERT_NO_FATAL_FAILURE(standing("dropped"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& e, TFormat&, TTemplateLibrary&) {
    std::vector<TKxPictureEle*> photos;
    for (Integer i = 0; i < e.GetItemCount(); ++i)
      if (auto* p = dynamic_cast<TKxPictureEle*>(e.GetItem(i))) photos.push_back(p);
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0]->GetPicture()->GetWidth(), 160);
    EXPECT_EQ(photos[0]->GetPicture()->GetHeight(), 240);
    EXPECT_EQ(photos[0]->GetWidth(), 160);
    EXPECT_EQ(photos[0]->GetHeight(), 240);
  });
}

// The same photo in a Word document (a frame of its upright size, 4 x 6 cm), made by LibreOffice
// from an OpenDocument text: imported ("文件" > "导入文件") through the converter, it stands as
// the camera saw it, the stored bottom-left quarter (blue) top left.
TEST_F(PrintedPagesSession, AnUprightPhoneJpegInAWordFileComesInStanding) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  WriteAll(dir / "upright.odt", test::PhotosOdt({test::QuartersJpeg(240, 160, 6, false)}, "4cm", "6cm"));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'docx:MS Word 2007 XML' upright.odt"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TScreenRect rich = Control("Rich");
  ChooseMenu("mFile", 1);  // "导入文件"
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("导入文件", dir / "upright.docx", 1));
  TFrame frame;
  TColourSpot red;
  WaitFor(240, [&] {
    frame = Screen();
    red = NearFilledSpot(frame, 0xFF0000, rich);
    return red.Count > 2000;
  });
  Keep("imported-photo", frame);
  ASSERT_GT(red.Count, 2000) << "the photo does not show\n" << ReadAll(dir / "map.txt");
  const TColourSpot green = NearFilledSpot(frame, 0x00FF00, rich), blue = NearFilledSpot(frame, 0x0000FF, rich);
  EXPECT_GT(red.Box.H, red.Box.W * 5 / 4) << "the photo lies on its side";
  EXPECT_LT(blue.CenterX(), red.CenterX());
  EXPECT_NEAR(blue.CenterY(), red.CenterY(), 3);
  EXPECT_GT(green.CenterY(), red.CenterY());
  EXPECT_NEAR(green.CenterX(), red.CenterX(), 3);
  if (!ShownWindow("信息").empty()) {
    FocusWindow("信息");
    Keys({"Return"});
  }
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// In the cell right of 房屋用途 of 房屋租赁合同, "插入" > "图片" of the same photo: it comes in as wide
// as the cell, and the table keeps its width.
TEST_F(PrintedPagesSession, APhotoInsertedInACellComesInAsWideAsTheCell) {
  TCellPlace place;
  ASSERT_TRUE(ColourCellBeside("房屋用途", place)) << "no contract with a cell 房屋用途";
  WritePhonePhoto(dir / "phone.png");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(OpenContractNamed("房屋租赁合同", kCellYellow)) << "the contract with the yellow cell does not open";
  const TScreenRect rich = Control("Rich");
  const TColourSpot cell = SpotIn(Screen(), kCellYellow, rich);
  TColourSpot photo;
  ASSERT_NO_FATAL_FAILURE(InsertPhotoAt(cell.CenterX(), cell.CenterY(), "photo-in-the-cell", photo));
  const TColourSpot after = SpotIn(Screen(), kCellYellow, rich);
  EXPECT_EQ(after.Box.X, cell.Box.X);
  EXPECT_EQ(after.Box.W, cell.Box.W) << "the cell is wider";
  EXPECT_GE(photo.Box.X, cell.Box.X);
  EXPECT_LE(photo.Box.X + photo.Box.W, cell.Box.X + cell.Box.W) << "the photo reaches out of its cell";
  EXPECT_LT(after.Box.X + after.Box.W, rich.X + rich.W) << "the table reaches past the view";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& e, TFormat&, TTemplateLibrary&) {
    TInForm* t = TableOf(e, place.Table);
    ASSERT_NE(t, nullptr);
    TInFormCell* c = t->GetCell(place.Row, place.Col);
    TKxPictureEle* shown = nullptr;
    for (Integer i = 0; i < c->ItemCount(); ++i)
      if (auto* p = dynamic_cast<TKxPictureEle*>(c->GetItem(i))) shown = p;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetPicture()->GetWidth(), 4032);
    EXPECT_LE(shown->GetBoxWidth(), c->Width);
  }, place.Node);
}

// The page setup of the preview ("页面设置") shows the contract's header and footer as letters
// (页脚 "第&p页 共&s页"); confirmed with nothing typed, the preview's header is painted as
// before; a header letter the contract cannot keep (beyond GBK) is said, and the dialog stays.
TEST_F(PrintedPagesSession, ThePageSetupShowsAndKeepsTheHeaderAndFooter) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver&) {
    PageHeaderText() = Utf8ToAnsi("甲方 Copy 合同", 936);
    PageFooterText() = Utf8ToAnsi("第&p页 共&s页", 936);
  });
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  // The page's top margin, where the header stands.
  auto header = [&] {
    const TScreenRect page = Control("Image1");
    const TFrame f = Screen();
    TFrame top;
    top.Width = page.W, top.Height = 76;
    for (int y = page.Y; y < page.Y + top.Height; ++y)
      for (int x = page.X; x < page.X + page.W; ++x) top.Pixels.push_back(f.At(x, y));
    return top;
  };
  const TFrame before = header();
  Keep("header-before", before);
  auto openHeaderPage = [&] {
    ClickControl("BtnPageSetup");
    if (!WaitForWindow("FPageSetup")) return false;
    // The third tab, "页眉页脚".
    const TScreenRect tabs = Control("PageControl1");
    ClickAt(tabs.X + tabs.W * 5 / 6, tabs.Y + 11);
    return WaitForMap("\nEdtFooter ");
  };
  ASSERT_TRUE(openHeaderPage()) << ReadAll(dir / "map.txt");
  Shot("header-and-footer");
  ClickControl("BtnOK");
  ASSERT_TRUE(WaitForWindow("FPreviewNew"));
  const TFrame after = header();
  Keep("header-after", after);
  EXPECT_EQ(after.Difference(before), 0u) << "the header changed";

  ASSERT_TRUE(openHeaderPage());
  ClickControl("EdtHeader");
  Keys({"ctrl+a"});
  Paste("乙方 \xF0\xA0\x80\x80");
  ClickControl("BtnOK");
  ASSERT_TRUE(FocusWindow("信息")) << "nothing said of the letter";
  Shot("letter-said");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("页面设置")) << "the dialog closed";
  Keys({"Escape"});
  ASSERT_TRUE(WaitForWindow("FPreviewNew"));
  EXPECT_EQ(header().Difference(before), 0u) << "the header changed";
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}


// The pixels of a colour whose right, lower and lower right neighbours have it too: a filled
// area, not the edge of a letter drawn smooth.
int FilledPixels(const TFrame& f, uint32_t rgb, const TScreenRect& area) {
  int n = 0;
  for (int y = std::max(area.Y, 0); y + 1 < std::min(area.Y + area.H, f.Height); ++y)
    for (int x = std::max(area.X, 0); x + 1 < std::min(area.X + area.W, f.Width); ++x)
      n += (f.At(x, y) & 0xFFFFFF) == rgb && (f.At(x + 1, y) & 0xFFFFFF) == rgb &&
           (f.At(x, y + 1) & 0xFFFFFF) == rgb && (f.At(x + 1, y + 1) & 0xFFFFFF) == rgb;
  return n;
}

// A cell given yellow (单元格背景颜色) in 商品买卖合同's first table, beside the grey cells that are
// read-only: the preview, the PDF and the BMP show the yellow, and none of them the read-only
// grey, which the editor shows.
TEST_F(PrintedPagesSession, ACellsColourShowsInThePreviewThePdfAndTheBmp) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver& e) {
    for (Integer i = 0; i < e.GetItemCount(); ++i) {
      auto* table = dynamic_cast<TInForm*>(e.GetItem(i));
      if (!table) continue;
      // The grey cells are the read-only ones, the first other cell below the number row yellow.
      bool yellow = false;
      for (Integer r = 1; r < table->RowCount(); ++r)
        for (Integer c = 0; c < table->Rows->GetRow(r)->Count(); ++c) {
          TInFormCell* cell = table->Rows->GetRow(r)->GetCell(c);
          if (!cell) continue;
          if (cell->Color == clBtnFace) cell->SetReadOnly(true);
          if (cell->Color == clBtnFace || cell->GetReadOnly()) {
            cell->SetReadOnly(true);
            cell->Color = clBtnFace;
          } else if (!yellow) {
            cell->Color = 0x00FFFF;
            yellow = true;
          }
        }
      break;
    }
  });
  const uint32_t grey = ColorToPixel(clBtnFace) & 0xFFFFFF;
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TScreenRect rich = Control("Rich");
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return SpotIn(Screen(), kCellYellow, rich).Count > 100; }));
  EXPECT_GT(FilledPixels(Screen(), grey, rich), 1000) << "no read-only grey in the editor";
  Shot("editor");

  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  const TScreenRect page = Control("Image1");
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return SpotIn(Screen(), kCellYellow, page).Count > 100; }))
      << "no yellow in the preview";
  Shot("preview");
  EXPECT_EQ(FilledPixels(Screen(), grey, page), 0) << "read-only grey in the preview";
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB"));

  for (const auto& [file, type] : {std::make_pair(std::string("cells.PDF"), 6), std::make_pair(std::string("cells.bmp"), 5)}) {
    ChooseMenu("mFile", 2);  // "导出文件"
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("导出文件", dir / file, type));
    ASSERT_TRUE(FocusWindow("信息")) << ReadAll(dir / "program.log");
    Keys({"Return"});
    ASSERT_TRUE(FocusWindow("合同模板"));
  }
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  std::string files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += " " + entry.path().filename().string();
  ASSERT_TRUE(std::filesystem::exists(dir / "cells.bmp")) << files;
  TBitmap bmp;
  bmp.LoadFromFile(dir / "cells.bmp");
  TFrame picture;
  picture.Width = bmp.GetWidth(), picture.Height = bmp.GetHeight();
  for (Integer y = 0; y < bmp.GetHeight(); ++y)
    for (Integer x = 0; x < bmp.GetWidth(); ++x) picture.Pixels.push_back(bmp.ScanLine(y)[x] & 0xFFFFFF);
  Keep("bmp", picture);
  EXPECT_GT(picture.Find(kCellYellow).Count, 100) << "no yellow in the BMP";
  EXPECT_EQ(FilledPixels(picture, grey, TScreenRect{0, 0, picture.Width, picture.Height}), 0)
      << "read-only grey in the BMP";

  if (FindProgram("pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  ASSERT_EQ(std::system(("pdftoppm -r 96 -f 1 -l 1 '" + std::string(dir / "cells.PDF") + "' '" +
                         std::string(dir / "cells") + "'")
                            .c_str()),
            0);
  TFrame pdfPage;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    if (entry.path().filename().string().rfind("cells-", 0) == 0) pdfPage = PpmFrame(entry.path().string());
  ASSERT_FALSE(pdfPage.Empty());
  Keep("pdf-page-1", pdfPage);
  EXPECT_GT(pdfPage.Find(kCellYellow).Count, 100) << "no yellow in the PDF";
  EXPECT_EQ(FilledPixels(pdfPage, grey, TScreenRect{0, 0, pdfPage.Width, pdfPage.Height}), 0)
      << "read-only grey in the PDF";
}

}  // namespace
}  // namespace kx
