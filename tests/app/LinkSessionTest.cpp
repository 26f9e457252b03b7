// A person's session with the real program on a virtual display: a link is made in a sample
// contract through the hyperlink command ("超链接文本", Ctrl+K), and with the document read-only
// the pointer over the link is the pointing hand, as the display shows it (tests/support/
// xcursor.py reads the display's cursor). The frame buffer holds no pointer: the screenshot of
// that step has it drawn in.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Session.h"
#include "StoredContract.h"

namespace kx {
namespace {

using test::FindProgram;
using test::ReadAll;
using test::TColourSpot;
using test::TFrame;
using test::TScreenRect;

// The pointer as the display shows it: the cursor's name (given by the cursor theme), where it
// is, its hot spot and its pixels ($AARRGGBB, premultiplied).
struct TPointer {
  std::string Name;
  int X = 0, Y = 0, HotX = 0, HotY = 0, Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};

class LinkSession : public test::TProgramSession {
 protected:
  // The first contract (the tree's first node is a folder, the next one a contract), the caret
  // at its end, the hyperlink dialog open.
  void OpenTheLinkDialogAtTheFirstContractsEnd() {
    const TScreenRect tree = Control("TreeMB");
    ClickAt(tree.X + 40, tree.Y + 8);
    Keys({"Down"});
    const TScreenRect rich = Control("Rich");
    ClickAt(rich.X + rich.W / 2, rich.Y + 8);
    Keys({"ctrl+End", "ctrl+k"});
    ASSERT_TRUE(WaitForDialog());
  }
  TPointer Pointer() {
    TPointer p;
    const std::string pam = dir / "pointer.pam";
    std::istringstream line(
        Run({"python3", std::string(KX_SOURCE_DIR) + "/tests/support/xcursor.py", pam}));
    line >> p.Name >> p.X >> p.Y >> p.HotX >> p.HotY >> p.Width >> p.Height;
    const std::string bytes = ReadAll(pam);
    const size_t body = bytes.find("ENDHDR\n");
    const size_t count = size_t(std::max(p.Width, 0)) * size_t(std::max(p.Height, 0));
    if (body == std::string::npos || bytes.size() - body - 7 < count * 4) return p;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + body + 7);
    for (size_t i = 0; i < count; ++i, b += 4)
      p.Pixels.push_back(uint32_t(b[3]) << 24 | uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2]);
    return p;
  }
  // The screen with the pointer drawn over it.
  TFrame ScreenWithPointer(const TPointer& p) {
    TFrame f = Screen();
    if (f.Empty() || p.Pixels.empty()) return f;
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x) {
        const int sx = p.X - p.HotX + x, sy = p.Y - p.HotY + y;
        if (sx < 0 || sy < 0 || sx >= f.Width || sy >= f.Height) continue;
        const uint32_t c = p.Pixels[size_t(y) * size_t(p.Width) + size_t(x)];
        const uint32_t a = c >> 24;
        uint32_t& s = f.Pixels[size_t(sy) * size_t(f.Width) + size_t(sx)];
        uint32_t out = 0;
        for (int shift : {0, 8, 16})
          out |= std::min<uint32_t>(255, ((c >> shift) & 255) + ((s >> shift) & 255) * (255 - a) / 255)
                 << shift;
        s = out;
      }
    return f;
  }
  void MoveTo(int x, int y) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    Settle();
  }
};

TEST_F(LinkSession, ThePointerOverALinkInAContractIsTheHand) {
  if (FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(OpenTheLinkDialogAtTheFirstContractsEnd());
  Type("see the rules");
  Keys({"Tab"});
  Type("https://example.com/rules");
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  const TColourSpot link = WaitForColour(
      "link", 0x0000FF, [](const TColourSpot& s) { return s.Count > 50; });
  ASSERT_GT(link.Count, 50) << "the link does not show in its blue";

  // Read-only, the document's links take the pointer: the hand over the link.
  ClickControl("BtnDocReadOnly");
  MoveTo(link.CenterX(), link.CenterY());
  const TPointer overLink = Pointer();
  Keep("hand-over-link", ScreenWithPointer(overLink));
  const std::set<std::string> hands = {"pointer", "pointing_hand", "hand", "hand1", "hand2"};
  EXPECT_EQ(hands.count(overLink.Name), 1u) << "the pointer over the link is " << overLink.Name;
  EXPECT_FALSE(overLink.Pixels.empty());
  // Over the plain text before it, it is not.
  MoveTo(link.Box.X - 40, link.CenterY());
  const TPointer overText = Pointer();
  Keep("pointer-over-text", ScreenWithPointer(overText));
  EXPECT_EQ(hands.count(overText.Name), 0u) << overText.Name;
}

// A target with letters beyond GBK and beyond the BMP, pasted into the hyperlink dialog, is kept
// whole: the contract the program stores at its close holds it.
TEST_F(LinkSession, ATargetBeyondGbkIsStoredWhole) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(OpenTheLinkDialogAtTheFirstContractsEnd());
  Type("mail us");
  Keys({"Tab"});
  const std::string target = "mailto:\xF0\xA0\x80\x80@例子.example?subject=\xF0\x9F\x98\x80";
  Paste(target);
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  ASSERT_GT(WaitForColour("link", 0x0000FF, [](const TColourSpot& s) { return s.Count > 50; }).Count, 50);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<std::string> targets;
  test::OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i)
      if (IsLinkHint(editor.GetValue()->GetItem(i)->Hint))
        targets.push_back(WideToUtf8(ItemLinkTarget(*editor.GetValue()->GetItem(i))));
  });
  EXPECT_EQ(targets, std::vector<std::string>{target});
}

// A link made at the contract's end, then Enter and a word: the word's paragraph is no link and
// has not its look (not blue, not underlined); the link stays a link.
TEST_F(LinkSession, AParagraphBegunAfterALinkHasNotItsLook) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(OpenTheLinkDialogAtTheFirstContractsEnd());
  Type("the rules");
  Keys({"Tab"});
  Type("https://example.com/rules");
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  ASSERT_GT(WaitForColour("link", 0x0000FF, [](const TColourSpot& s) { return s.Count > 50; }).Count, 50);
  Keys({"End", "Return"});
  Type("after");
  Shot("typed-after-the-link");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<std::string> links, looks;
  test::OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat& sheet, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i) {
      const Integer style = editor.GetItemStyle(i);
      if (style < 0) continue;
      const TFontEx* f = sheet.kxTextFormats.GetItem(style);
      const std::string text = WideToUtf8(editor.GetValue()->GetItemTextW(i));
      if (f->Jump) links.push_back(text);
      if (text == "after")
        looks.push_back(std::string(f->Jump ? "link " : "") + ((f->DocuFormat & fsUnderline) ? "underlined " : "") +
                        (f->Color == TColor(0xFF0000) ? "blue" : ""));
    }
  });
  EXPECT_EQ(links, std::vector<std::string>{"the rules"});
  EXPECT_EQ(looks, std::vector<std::string>{""});
}

}  // namespace
}  // namespace kx
