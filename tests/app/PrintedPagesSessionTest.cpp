// What the screen shows is what prints, tried in the real program on a virtual display, driven by
// xdotool: a Word file with a table inserted ("插入" > "文件") in a cell of 房屋租赁合同 is refused
// with the reason, the table as it was; a photo with its label ("现场照片3：" and the picture) that
// does not fit the rest of a page shows whole on the next page in the preview and in the PDF (read
// back with pdftoppm), the status bar names that page and the editor's page mark stands on the
// photo's top.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/Office.h"
#include "../support/Session.h"
#include "StoredContract.h"
#include "app/print/PageEngine.h"
#include "document/model/DocItem.h"
#include "document/model/PictureItems.h"
#include "document/settings/PageSetup.h"
#include "platform/graphics/Bitmap.h"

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

class PrintedPagesSession : public test::TProgramSession {
 protected:
  // A contract opened by its name through the search page ("搜索合同名称"): the name pasted, the
  // one result opened with Enter; true once the view shows the colour the contract holds.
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
  const std::string use = Utf8ToAnsi("房屋用途", 936);
  Integer node = -1, tableNo = -1, row = -1, col = -1;
  AnsiString cellText;
  std::vector<Integer> contracts;  // the records that hold a contract, not a folder
  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver&, TFormat&, TTemplateLibrary& lib) {
    for (Integer n = 0; n < lib.RecordCount(); ++n) {
      Integer kind = 0;
      GetRecordLevelKind(lib.GetRecord(n), kind);
      if (kind == 1) contracts.push_back(n);
    }
  });
  for (Integer n : contracts) {
    if (node >= 0) break;
    OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& e, TFormat&, TTemplateLibrary&) {
      Integer t = -1;
      for (Integer i = 0; i < e.GetItemCount() && node < 0; ++i) {
        auto* table = dynamic_cast<TInForm*>(e.GetItem(i));
        if (!table) continue;
        ++t;
        for (Integer r = 0; r < table->RowCount() && node < 0; ++r)
          for (Integer c = 0; c + 1 < table->ColCount() && node < 0; ++c) {
            AnsiString text;
            e.GetCellText(TTableNo(t), TColNo(c), TRowNo(r), text);
            if (text != use) continue;
            node = n, tableNo = t, row = r, col = c + 1;
            e.GetCellText(TTableNo(t), TColNo(col), TRowNo(r), cellText);
          }
      }
    }, n);
  }
  ASSERT_GE(node, 0) << "no contract with a cell 房屋用途";
  auto tableOf = [&](TCusPageWeaver& e) {
    Integer t = -1;
    for (Integer i = 0; i < e.GetItemCount(); ++i)
      if (auto* table = dynamic_cast<TInForm*>(e.GetItem(i)); table && ++t == tableNo) return table;
    return static_cast<TInForm*>(nullptr);
  };
  ChangeStoredContract(dir / "ZeDodo.zlk", node, [&](TCusPageWeaver& e) {
    if (TInForm* t = tableOf(e)) t->GetCell(row, col)->Color = 0x00FFFF;
  });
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
  ChooseMenu("mFile", 2);  // "导出文件"
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("导出文件", dir / "photo.PDF", 6));
  ASSERT_TRUE(FocusWindow("信息")) << ReadAll(dir / "program.log");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  if (FindProgram("pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  ASSERT_EQ(std::system(("pdftoppm -r 96 '" + std::string(dir / "photo.PDF") + "' '" +
                         std::string(dir / "page") + "'")
                            .c_str()),
            0);
  std::vector<TFrame> pages;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    if (entry.path().filename().string().rfind("page-", 0) == 0) pages.emplace_back();
  ASSERT_GT(Integer(pages.size()), photoPage);
  for (size_t p = 0; p < pages.size(); ++p) {
    // pdftoppm numbers the pages from 1, with as many digits as the last page needs.
    std::string number = std::to_string(p + 1);
    while (number.size() < std::to_string(pages.size()).size()) number = "0" + number;
    const TFrame f = PpmFrame(dir / ("page-" + number + ".ppm"));
    ASSERT_FALSE(f.Empty()) << "page " << p + 1;
    Keep("pdf-page-" + number, f);
    const TColourSpot photo = f.Find(kPhotoMagenta);
    if (Integer(p) == photoPage) {
      EXPECT_GE(photo.Box.H, 500) << "the PDF shows " << photo.Box.H << " rows of the photo";
      EXPECT_GE(photo.Count, 300 * 500);
    } else {
      EXPECT_EQ(photo.Count, 0) << "page " << p + 1;
    }
  }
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
