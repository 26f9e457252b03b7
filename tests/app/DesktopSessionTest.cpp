// The program on a person's desktop, driven on a virtual display (tests/support/Session.h): a
// second start while the window is minimised, the size box and its list, how disabled menu and
// tool-bar items read, where an exported PDF goes when the desktop has a viewer for it and when it
// has none, and the pages of a long contract in the status bar, the preview and the PDF.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Session.h"

namespace kx {
namespace {

using test::ReadAll;
using test::TFrame;
using test::TScreenRect;
using test::WaitFor;

using test::kPageLeft;
using test::kUnderFirstTable;

// The relative luminance of an $RRGGBB pixel and the contrast of two, as text is measured
// against its background.
double Luminance(uint32_t p) {
  auto channel = [](uint32_t v) {
    const double c = double(v & 0xFF) / 255;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(p >> 16) + 0.7152 * channel(p >> 8) + 0.0722 * channel(p);
}
double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text in a rectangle of the screen: the background (its most common colour) and the ink that
// stands out most from it.
struct TInk {
  uint32_t Background = 0, Darkest = 0;
  double Contrast() const { return kx::Contrast(Background, Darkest); }
};
TInk InkIn(const TFrame& frame, const TScreenRect& r) {
  std::map<uint32_t, int> colours;
  for (int y = r.Y; y < r.Y + r.H; ++y)
    for (int x = r.X; x < r.X + r.W; ++x) ++colours[frame.At(x, y) & 0xFFFFFF];
  TInk ink;
  int most = 0;
  for (const auto& [colour, count] : colours)
    if (count > most) ink.Background = colour, most = count;
  ink.Darkest = ink.Background;
  for (const auto& [colour, count] : colours)
    if (kx::Contrast(colour, ink.Background) > ink.Contrast()) ink.Darkest = colour;
  return ink;
}

// The box around the pixels in which two screens differ within an area (a menu or a list that
// dropped down there, away from the editor's blinking caret).
TScreenRect ChangedWithin(const TFrame& before, const TFrame& after, const TScreenRect& area) {
  int left = area.X + area.W, right = -1, top = area.Y + area.H, bottom = -1;
  for (int y = area.Y; y < std::min(area.Y + area.H, after.Height); ++y)
    for (int x = area.X; x < std::min(area.X + area.W, after.Width); ++x)
      if ((before.At(x, y) ^ after.At(x, y)) & 0xFFFFFF) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

class DesktopSession : public test::TProgramSession {
 protected:
  // The program's main window on the screen (it is found only while it is mapped); empty when
  // it is not shown.
  std::string MainWindowShown() { return ShownWindow("合同模板"); }
  std::string ActiveWindowId() {
    const std::string id = Run({"xdotool", "getactivewindow"});
    return id.substr(0, id.find('\n'));
  }
  // 文件→导出文件 as a PDF file, on a desktop without a viewer: the status bar says where it went.
  void ExportPdfWithoutViewer(const std::string& pdf) {
    ChooseMenu("mFile", 2);
    AnswerFileDialog("导出文件", pdf, 6);
    ASSERT_TRUE(FocusWindow("信息"));
    Keys({"Return"});
    ASSERT_TRUE(WaitForMap("\nstatus PDF 文件已写到 " + pdf)) << ReadAll(dir / "map.txt");
  }
};

// A second start while the main window is minimised brings the window back, maximised and
// active, and ends.
TEST_F(DesktopSession, ASecondStartBringsTheMinimisedWindowBackMaximised) {
  std::unique_ptr<test::TChild> manager = StartWindowManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TFrame maximised = Screen();
  Keep("maximised", maximised);
  const std::string window = MainWindowShown();
  ASSERT_FALSE(window.empty());

  Run({"xdotool", "windowminimize", "--sync", window});
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return MainWindowShown().empty(); })) << "not minimised";
  Shot("minimised");

  test::TChild second({dir / "contract"}, Env({}), dir / "second.log");
  int status = -1;
  ASSERT_TRUE(second.Wait(StepLimit, status)) << "the second start did not end";
  EXPECT_EQ(status, 0) << ReadAll(dir / "second.log");

  EXPECT_TRUE(WaitFor(StepLimit, [&] { return MainWindowShown() == window; }))
      << "the window stays minimised";
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return ActiveWindowId() == window; }))
      << "the window is not the active one";
  Settle();
  const TFrame back = Screen();
  Keep("back", back);
  // The same maximised window as before, the whole screen but a caret's pixels.
  EXPECT_LT(back.Difference(maximised), 400u);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// The size box names a size once: "三号" chosen from the list shows as 16, the first name of
// that size, and so again when the caret comes back to the text. Its list shows every name at
// once. Disabled tool-bar and menu items are grey that reads on their background (a contrast of
// at least 3 to 1) and plainly lighter than the enabled ones.
TEST_F(DesktopSession, TheFormatBarAndTheMenusAsANewUserSeesThem) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TFrame start = Screen();
  Keep("opened", start);

  // Nothing is selected: "剪切" is disabled, "打印" enabled.
  const TInk cut = InkIn(start, Control("BtnCut")), print = InkIn(start, Control("BtnPrint"));
  EXPECT_GE(cut.Contrast(), 3.0) << std::hex << cut.Darkest << " on " << cut.Background;
  EXPECT_GE(print.Contrast(), cut.Contrast() * 2) << "剪切 does not look disabled";

  // "文件": "导入文件" and "导出文件" enabled, "页面设置", "打印预览" and "打印" disabled,
  // a separator, "退出" enabled. The menu's text lines are told by the rows with ink.
  ASSERT_TRUE(FocusWindow("合同模板"));
  const TScreenRect file = Control("mFile");
  const TFrame before = Screen();
  Keys({"F10"});
  const TFrame opened = Screen();
  Keep("file-menu", opened);
  const TScreenRect menu = ChangedWithin(before, opened, {file.X, file.Y + file.H, 250, 300});
  ASSERT_GT(menu.H, 100) << "the menu did not open";
  const TInk whole = InkIn(opened, menu);
  std::vector<TScreenRect> lines;
  for (int y = menu.Y + 2; y < menu.Y + menu.H - 2; ++y) {
    bool ink = false;
    for (int x = menu.X + 4; x < menu.X + menu.W - 4 && !ink; ++x)
      ink = Contrast(opened.At(x, y) & 0xFFFFFF, whole.Background) >= 1.5;
    if (!ink) continue;
    if (!lines.empty() && lines.back().Y + lines.back().H == y)
      ++lines.back().H;
    else
      lines.push_back({menu.X + 4, y, menu.W - 8, 1});
  }
  // Text lines are higher than the separator.
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const TScreenRect& l) { return l.H < 6; }),
              lines.end());
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const TInk line = InkIn(opened, lines[i]);
    const bool disabled = i >= 2 && i <= 4;
    if (disabled) {
      EXPECT_GE(line.Contrast(), 3.0) << "line " << i << std::hex << ": " << line.Darkest;
      EXPECT_LE(line.Contrast() * 2, InkIn(opened, lines[0]).Contrast()) << "line " << i;
    } else {
      EXPECT_GE(line.Contrast(), 10.0) << "line " << i;
    }
  }
  Keys({"Escape", "Escape"});
  ASSERT_TRUE(FocusWindow("合同模板"));

  // The line under the first table in "三号", the 24th name of the list.
  const TScreenRect rich = Control("Rich"), size = Control("ComFontSize");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
  Keys({"Home", "shift+End"});
  const TFrame closed = Screen();
  ASSERT_TRUE(DropDownList(size)) << "the size list does not drop down";
  const TFrame list = Screen();
  Keep("size-list", list);
  // Every name at once: 29 rows of at least 12 pixels.
  const TScreenRect below = {size.X - 20, size.Y + size.H, size.W + 40, list.Height};
  EXPECT_GE(ChangedWithin(closed, list, below).H, 29 * 12) << "the list shows a part";
  Keys({"Home"});
  Keys(std::vector<std::string>(23, "Down"));
  Keys({"Return"});
  Shot("size-chosen");
  EXPECT_EQ(MapValue("ComFontSize"), "16");
  // Away to the title, and back.
  ClickAt(rich.X + rich.W / 2, rich.Y + 110);
  EXPECT_NE(MapValue("ComFontSize"), "16");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
  Shot("back-in-the-line");
  EXPECT_EQ(MapValue("ComFontSize"), "16");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// A PDF export opens the file in the desktop's viewer where there is one; where there is none,
// the status bar says where the file was written (until the caret moves) and nothing is asked
// of the desktop.
TEST_F(DesktopSession, AnExportedPdfOpensInTheViewerOrTheStatusBarSaysWhereItIs) {
  ::mkdir((dir / "nobin").c_str(), 0700);
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"PATH", dir / "nobin"}}));
  const std::string pdf = dir / "contract.PDF";
  ASSERT_NO_FATAL_FAILURE(ExportPdfWithoutViewer(pdf));
  Shot("written-where");
  EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");
  const TScreenRect rich = Control("Rich");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
  EXPECT_EQ(ReadAll(dir / "map.txt").find("\nstatus "), std::string::npos) << "the note stays";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(ReadAll(dir / "program.log").find("launcher"), std::string::npos)
      << ReadAll(dir / "program.log");

  // A desktop whose opener knows a viewer of PDF files: the opener is given the file.
  ::mkdir((dir / "bin").c_str(), 0700);
  test::WriteAll(dir / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir / "opened.txt" + "'\n");
  ::chmod((dir / "bin/xdg-open").c_str(), 0700);
  std::filesystem::create_directories(dir / "share/applications");
  test::WriteAll(dir / "share/applications/viewer.desktop",
                 "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n"
                 "MimeType=application/x-other;application/pdf;\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"PATH", dir / "bin"},
                                        {"XDG_DATA_HOME", dir / "nobin"},
                                        {"XDG_DATA_DIRS", dir / "share:/usr/local/share:/usr/share"}}));
  const std::string shown = dir / "shown.PDF";
  ChooseMenu("mFile", 2);
  AnswerFileDialog("导出文件", shown, 6);
  ASSERT_TRUE(FocusWindow("信息"));
  Keys({"Return"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return ReadAll(dir / "opened.txt") == "file://" + shown + "\n"; }))
      << ReadAll(dir / "opened.txt");
  EXPECT_EQ(ReadAll(dir / "map.txt").find("\nstatus "), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// A long contract with tables, its margins set to 31.8 mm in the preview's page setup: the
// status bar at the contract's end names the last page the preview counts, and the PDF has as
// many pages.
TEST_F(DesktopSession, TheStatusBarThePreviewAndThePdfCountTheSamePages) {
  std::unique_ptr<test::TChild> manager = StartWindowManager();
  ASSERT_NE(manager, nullptr);
  ::mkdir((dir / "nobin").c_str(), 0700);
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"PATH", dir / "nobin"}}));
  const TScreenRect rich = Control("Rich");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
  Keys({"ctrl+a", "ctrl+c", "ctrl+End"});
  for (int i = 0; i < 5; ++i) Keys({"ctrl+v"});
  Shot("pasted");
  // The preview's count of pages, from its label "/N".
  auto previewPages = [&] {
    std::stringstream in(ReadAll(dir / "map.txt"));
    for (std::string line; std::getline(in, line);) {
      const size_t slash = line.rfind(" /");
      if (line.rfind("text ", 0) == 0 && slash != std::string::npos) return std::atoi(line.c_str() + slash + 2);
    }
    return -1;
  };
  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return previewPages() > 0; })) << ReadAll(dir / "map.txt");
  const int before = previewPages();
  ClickControl("BtnPageSetup");
  ASSERT_TRUE(WaitForWindow("FPageSetup")) << ActiveWindow();
  // The tab bar has the keyboard: the next tab is "页边距".
  ASSERT_TRUE(WaitForMap("\nfocus PageControl1\n")) << ReadAll(dir / "map.txt");
  Keys({"Right"});
  ASSERT_TRUE(WaitForMap("\nSpinEdit2 ")) << ReadAll(dir / "map.txt");
  for (const char* box : {"SpinEdit2", "SpinEdit3", "SpinEdit4", "SpinEdit5"}) {
    ClickControl(box);
    Keys({"ctrl+a"});
    Type("318");
  }
  Shot("margins");
  ClickControl("BtnOK");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return previewPages() > before; })) << ReadAll(dir / "map.txt");
  const int pages = previewPages();
  Shot("preview");
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  ClickAt(rich.X + kPageLeft + 8, rich.Y + 60);
  Keys({"ctrl+End"});
  const std::string last = "\npanel 0 " + std::to_string(pages) + " 页\n";
  EXPECT_TRUE(WaitForMap(last)) << "the preview counts " << pages << " pages:\n" << ReadAll(dir / "map.txt");
  Shot("last-page");

  const std::string pdf = dir / "long.PDF";
  ASSERT_NO_FATAL_FAILURE(ExportPdfWithoutViewer(pdf));
  const std::string file = ReadAll(pdf);
  int written = 0;
  for (size_t at = file.find("/Type /Page "); at != std::string::npos; at = file.find("/Type /Page ", at + 1))
    ++written;
  EXPECT_EQ(written, pages);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

}  // namespace
}  // namespace kx
