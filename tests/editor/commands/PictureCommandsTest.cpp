// The commands that put objects at the caret: check boxes and their toggle, picture files, index
// boxes, the vertical shift and the screen snap; each one undo step, refused by a read-only
// editor.
#include <gtest/gtest.h>

#include "editor/EditingFixture.h"
#include "core/Similarity.h"
#include "document/model/ControlItems.h"
#include "document/settings/SizeNames.h"
#include "formats/DocumentWriters.h"
#include "support/Gbk.h"
#include "support/Office.h"
#include "support/TempDir.h"
#include "editor/commands/CheckBoxPicture.h"
#include "editor/dialogs/Snap.h"
#include "editor/dialogs/Symbol.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/FileUtils.h"

namespace kx::test {
namespace {

class PictureCommandsTest : public EditingTest {
 protected:
  // The messages are checked for their built-in captions ("Error"), whatever translation an
  // earlier test of the program read.
  void SetUp() override {
    SharedMessages() = TSharedMessages();
    EditingTest::SetUp();
  }
  // The document's first edit box (an index box), or nil.
  TEdit* FirstEditBox() {
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (auto* item = dynamic_cast<TKxVisiObjectElement*>(V()->GetItem(i)))
        if (auto* edit = dynamic_cast<TEdit*>(item->GetControl())) return edit;
    return nullptr;
  }
  TRecordingDialogService& Dialogs() { return *static_cast<TRecordingDialogService*>(Services().Dialogs); }
  TKxPictureEle* Pic(Integer i) { return dynamic_cast<TKxPictureEle*>(V()->GetItem(i)); }
  Integer IntProp(Integer i, Integer key) {
    Integer value = -999;
    V()->GetItem(i)->GetIntProp(key, value);
    return value;
  }
  // Two check boxes after a text: "x/Aa tickmkT|Bb tickmkF".
  void BuildCheckBoxes() {
    Build("x");
    Caret(0, 2);
    editor->InsertCheckBox("Aa");
    editor->InsertCheckBox("Bb");
    editor->ToggleCheckBox(2);
    V()->UndoList->Clear();
    ASSERT_EQ(V()->GetItemText(1), "AatickmkT");
    ASSERT_EQ(V()->GetItemText(2), "BbtickmkF");
  }
};

TEST_F(PictureCommandsTest, ACheckBoxIsATickedPictureWithItsCaptionAndShiftInOneStep) {
  Build("ab");
  Caret(0, 3);
  editor->InsertCheckBox("Yes");
  ASSERT_EQ(V()->ItemCount(), 2);
  TKxPictureEle* pic = Pic(1);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(V()->GetItemText(1), "YestickmkT");
  EXPECT_EQ(pic->Tag.AsInteger(), 1);
  EXPECT_EQ(IntProp(1, 2), -15);
  auto expected = DrawCheckBoxPicture("Yes", true);
  EXPECT_EQ(pic->GetPicture()->GetWidth(), expected->GetWidth());
  EXPECT_EQ(pic->GetPicture()->GetHeight(), expected->GetHeight());
  // The ticked and the empty box differ only inside the box.
  auto empty = DrawCheckBoxPicture("Yes", false);
  EXPECT_EQ(empty->GetWidth(), expected->GetWidth());
  EXPECT_EQ(editor->GetUndoKind(), kxukInsert);
  editor->Undo();
  EXPECT_EQ(Doc(), "ab");
  EXPECT_EQ(editor->GetUndoKind(), 0);
  editor->Redo();
  EXPECT_EQ(V()->GetItemText(1), "YestickmkT");
  EXPECT_EQ(IntProp(1, 2), -15);
}

TEST_F(PictureCommandsTest, ToggleChangesTheItemAskedForNotTheOneAtTheCaret) {
  BuildCheckBoxes();
  Caret(1, 0);
  editor->ToggleCheckBox(2);
  EXPECT_EQ(V()->GetItemText(1), "AatickmkT");
  EXPECT_EQ(V()->GetItemText(2), "BbtickmkT");
  EXPECT_EQ(Pic(2)->Tag.AsInteger(), 1);
  EXPECT_EQ(editor->GetUndoKind(), kxukItemProps);
  EXPECT_EQ(V()->UndoList->Count(), 1);
  editor->ToggleCheckBox(1);
  EXPECT_EQ(V()->GetItemText(1), "AatickmkF");
  editor->Undo();
  editor->Undo();
  EXPECT_EQ(V()->GetItemText(1), "AatickmkT");
  EXPECT_EQ(V()->GetItemText(2), "BbtickmkF");
  ExpectLayoutCurrent();
}

TEST_F(PictureCommandsTest, ToggleIgnoresOtherItemsAndIsRefusedReadOnly) {
  BuildCheckBoxes();
  V()->AddItem("", TKxPictureEle::New(0, std::make_unique<TBitmap>(5, 5), V()));
  editor->FormatTail();
  for (Integer item : {-1, 0, 3, 4, 99}) editor->ToggleCheckBox(item);
  EXPECT_EQ(V()->UndoList->Count(), 0);
  editor->SetReadOnly(true);
  editor->ToggleCheckBox(1);
  EXPECT_EQ(V()->GetItemText(1), "AatickmkT");
  EXPECT_EQ(V()->UndoList->Count(), 0);
}

// A check box keeps its caption in its picture: the text export writes box and caption as
// text, as a table's check-box cell does, and the HTML picture has them as its alternative text.
TEST_F(PictureCommandsTest, CheckBoxesAreWrittenAsTextAndAsAlternativeText) {
  InstallDocumentWriterHooks();
  Build("x");
  Caret(0, 2);
  editor->InsertCheckBox(Gbk("押金已收"));
  editor->InsertCheckBox(Gbk("未付"));
  editor->ToggleCheckBox(2);
  TempDir dir;
  ASSERT_TRUE(editor->ExportToText(dir / "out.txt")) << editor->LastFileError;
  EXPECT_EQ(ReadAll(dir / "out.txt"), Gbk("x■押金已收□未付"));
  AnsiString raw;
  V()->SelectAll();
  V()->GetSelectedText(true, raw);
  EXPECT_EQ(RawToWideString(raw), u"x■押金已收□未付");
  ASSERT_TRUE(editor->ExportToHtml(dir / "out.html", "T")) << editor->LastFileError;
  const std::string html = ReadAll(dir / "out.html");
  EXPECT_NE(html.find("alt=\"" + Gbk("■押金已收") + "\""), std::string::npos) << html;
  EXPECT_NE(html.find("alt=\"" + Gbk("□未付") + "\""), std::string::npos) << html;
  // A picture of its own gives no text.
  V()->AddItem("", TKxPictureEle::New(0, std::make_unique<TBitmap>(5, 5), V()));
  editor->FormatTail();
  ASSERT_TRUE(editor->ExportToText(dir / "out.txt")) << editor->LastFileError;
  EXPECT_EQ(ReadAll(dir / "out.txt"), Gbk("x■押金已收□未付"));
}

// Whether two pictures have the same size and pixels.
bool SamePixels(TGraphic* shown, TBitmap& drawn) {
  auto* b = dynamic_cast<TBitmap*>(shown);
  if (!b || b->GetWidth() != drawn.GetWidth() || b->GetHeight() != drawn.GetHeight()) return false;
  for (Integer y = 0; y < b->GetHeight(); ++y)
    for (Integer x = 0; x < b->GetWidth(); ++x)
      if (b->Canvas()->GetPixel(x, y) != drawn.Canvas()->GetPixel(x, y)) return false;
  return true;
}

// A caption GBK cannot hold whole keeps every letter: its name holds the GBK form before the
// marker, where older readers take the caption from, and the whole caption after it; the
// picture shows every letter, and toggling, undo, the stored contract, a copy and the text and
// HTML exports keep them. A caption GBK holds is stored as its bytes, as ever.
TEST_F(PictureCommandsTest, ACaptionBeyondGbkIsKeptWhole) {
  InstallDocumentWriterHooks();
  RegisterKxClipboardFormats();
  editor->Options |= kxoCopyRaf;
  const WideString caption = u"同意😀𠀀";
  const AnsiString whole = "\xFF" + WideToUtf8(caption);
  const AnsiString ticked = Gbk("同意") + "##tickmkT" + whole;
  const AnsiString empty = Gbk("同意") + "##tickmkF" + whole;
  Build("x");
  Caret(0, 2);
  editor->InsertCheckBox(caption);
  editor->InsertCheckBox(Utf8ToWide("押金已收"));
  ASSERT_EQ(V()->ItemCount(), 3);
  EXPECT_EQ(V()->GetItemText(1), ticked);
  EXPECT_EQ(V()->GetItemText(2), Gbk("押金已收") + "tickmkT");
  EXPECT_EQ(Pic(1)->Tag.AsInteger(), 1);
  EXPECT_EQ(CheckBoxCaption(ticked), caption);
  EXPECT_EQ(CheckBoxCaptionGbk(ticked), Gbk("同意##"));
  EXPECT_TRUE(SamePixels(Pic(1)->GetPicture(), *DrawCheckBoxPicture(caption, true)));
  EXPECT_FALSE(SamePixels(Pic(1)->GetPicture(), *DrawCheckBoxPicture(Gbk("同意##"), true)));

  editor->ToggleCheckBox(1);
  EXPECT_EQ(V()->GetItemText(1), empty);
  EXPECT_TRUE(SamePixels(Pic(1)->GetPicture(), *DrawCheckBoxPicture(caption, false)));
  editor->Undo();
  EXPECT_EQ(V()->GetItemText(1), ticked);
  editor->Redo();
  EXPECT_EQ(V()->GetItemText(1), empty);

  // The stored contract holds the name as one line and reads it back whole.
  TMemoryStream stored;
  editor->SaveNativeStream(stored);
  EXPECT_NE(stored.Bytes().find("\r\n" + empty + "\r\n"), std::string::npos);
  Build("y");
  stored.SetPosition(0);
  ASSERT_TRUE(editor->LoadNativeStream(stored));
  ASSERT_EQ(V()->ItemCount(), 3);
  EXPECT_EQ(V()->GetItemText(1), empty);
  EXPECT_EQ(Pic(1)->Tag.AsInteger(), 1);
  editor->ToggleCheckBox(1);
  EXPECT_EQ(V()->GetItemText(1), ticked);

  TempDir dir;
  ASSERT_TRUE(editor->ExportToText(dir / "out.txt")) << editor->LastFileError;
  EXPECT_EQ(ReadAll(dir / "out.txt"), "\xEF\xBB\xBFx■同意😀𠀀■押金已收");
  ASSERT_TRUE(editor->ExportToHtml(dir / "out.html", "T")) << editor->LastFileError;
  const std::string html = ReadAll(dir / "out.html");
  EXPECT_NE(html.find("alt=\"" + Gbk("■同意") + "&#128512;&#131072;\""), std::string::npos) << html;
  EXPECT_NE(html.find("alt=\"" + Gbk("■押金已收") + "\""), std::string::npos) << html;

  // A copy of the check boxes pastes them whole.
  editor->Reformat();
  Select(0, 1, 2, 1);
  editor->CopyDef();
  Build("z");
  Caret(0, 2);
  editor->Paste();
  ASSERT_EQ(V()->ItemCount(), 3);
  EXPECT_EQ(V()->GetItemText(1), ticked);
  EXPECT_EQ(Pic(1)->Tag.AsInteger(), 1);
  EXPECT_EQ(V()->GetItemText(2), Gbk("押金已收") + "tickmkT");
}

TEST_F(PictureCommandsTest, AClickOnACheckBoxTogglesItAndTheCaretMovesPast) {
  BuildCheckBoxes();
  Integer left = 0, top = 0;
  ASSERT_TRUE(V()->GetItemClientCoords(2, left, top));
  V()->MouseDown(0, 0, left + 3, top + 3);
  V()->MouseUp(0, 0, left + 3, top + 3);
  EXPECT_EQ(V()->GetItemText(2), "BbtickmkT");
  const bool selected = V()->SelectionExists(false, false);
  Application->ProcessMessages();
  EXPECT_EQ(Caret(), "2,1") << selected;
  EXPECT_FALSE(V()->SelectionExists(false, false));
  // A right click changes nothing.
  V()->MouseDown(1, 0, left + 3, top + 3);
  V()->MouseUp(1, 0, left + 3, top + 3);
  EXPECT_EQ(V()->GetItemText(2), "BbtickmkT");
}

// A press on a check box at the edge of the selection, or inside it, is the box's click: the box
// toggles once and the selection is not dragged.
TEST_F(PictureCommandsTest, APressOnACheckBoxBesideTheSelectionTogglesItWithoutADrag) {
  auto& drags = static_cast<TRecordingDragDropService*>(Services().DragDrop)->Drags;
  struct Case {
    const char* Name;
    Integer EndItem, EndOffset, Box;
  } cases[] = {{"the box after the selection", 1, 0, 1},
               {"the box inside the selection", 2, 1, 1},
               {"the last box of the selection", 2, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BuildCheckBoxes();
    const AnsiString before = V()->GetItemText(c.Box);
    V()->SetSelectionBounds(0, 1, c.EndItem, c.EndOffset);
    Integer left = 0, top = 0;
    ASSERT_TRUE(V()->GetItemClientCoords(c.Box, left, top));
    drags.clear();
    editor->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(Word(left + 2), Word(top + 3)));
    EXPECT_FALSE(V()->State & kxdsDragPending) << "the press started the drag";
    Application->ProcessMessages();
    editor->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(Word(left + 2), Word(top + 3)));
    Application->ProcessMessages();
    EXPECT_TRUE(drags.empty()) << "the selection was dragged";
    EXPECT_NE(V()->GetItemText(c.Box), before) << "the box did not toggle";
    EXPECT_EQ(V()->GetItemText(3 - c.Box), c.Box == 1 ? "BbtickmkF" : "AatickmkT");
  }
}

TEST_F(PictureCommandsTest, RefusedPlacesGetNothingAndKeepNoStep) {
  const std::string file = ExpandFileName(KX_BINARY_DIR "/picture-commands-refused.bmp");
  TBitmap(8, 8).SaveToFile(file);
  struct Case {
    const char* Name;
    std::function<void(TCusPageWeaver*)> Command;
  } commands[] = {
      {"check box", [](TCusPageWeaver* e) { e->InsertCheckBox("Yes"); }},
      {"index boxes", [](TCusPageWeaver* e) { e->InsertIndexBoxes(60, 2); }},
      {"picture file", [&](TCusPageWeaver* e) { e->InsertPictureFile(file); }},
  };
  for (const Case& c : commands) {
    SCOPED_TRACE(c.Name);
    // A read-only editor, and protected text (style 2) that takes nothing inside.
    for (bool readOnly : {true, false}) {
      Build(readOnly ? "ab" : "{2}ab");
      Caret(0, 2);
      editor->SetReadOnly(readOnly);
      c.Command(editor);
      EXPECT_EQ(Doc(), readOnly ? "ab" : "{2}ab");
      EXPECT_EQ(V()->UndoList->Count(), 0);
      EXPECT_FALSE(beeps->empty());
      editor->SetReadOnly(false);
    }
  }
}

TEST_F(PictureCommandsTest, TheSymbolPickerInsertsAtTheCaretInItsFonts) {
  Build("ab");
  Caret(0, 2);
  Dialogs().ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TFSymbol&>(f);
    d.PageControl1->SetActivePageIndex(9);  // every character of the chosen font
    d.Grid[9]->SetCurrent(0, 1);            // "4"
    d.BtnInsert->Click();
    d.PageControl1->SetActivePageIndex(5);  // Greek
    d.Grid[5]->SetCurrent(1, 0);            // "Β"
    d.BtnInsert->Click();
    return mrCancel;
  });
  editor->InsertSymbol();
  AnsiString text;
  editor->GetPlainText(text);
  EXPECT_EQ(AnsiToUtf8(text).substr(0, 5), "a4Βb") << AnsiToUtf8(text);
  ASSERT_EQ(V()->ItemCount(), 4);
  auto fontOf = [&](Integer i) { return sheet->kxTextFormats.GetItem(V()->GetItemStyle(i))->FontName; };
  EXPECT_EQ(fontOf(1), "Arial");
  EXPECT_EQ(fontOf(2), "Times New Roman");
  EXPECT_EQ(V()->UndoList->Count(), 2);
}

TEST_F(PictureCommandsTest, PictureFiles) {
  const std::string folder = ExpandFileName(KX_BINARY_DIR "/picture-commands");
  ForceDirectories(folder);
  // An icon becomes a bitmap of its size.
  const std::string icon = folder + "/i.ico";
  {
    TPicture p;
    auto ico = std::make_unique<TIcon>();
    TBitmap source(16, 16);
    ico->Assign(&source);
    p.SetGraphic(std::move(ico));
    p.SaveToFile(icon);
  }
  Build("ab");
  Caret(0, 3);
  ASSERT_TRUE(editor->InsertPictureFile(icon));
  ASSERT_EQ(V()->ItemCount(), 2);
  TGraphic* g = Pic(1)->GetPicture();
  EXPECT_STREQ(g->ClassName(), "TBitmap");
  EXPECT_EQ(g->GetWidth(), 16);
  EXPECT_EQ(g->GetHeight(), 16);
  EXPECT_EQ(V()->GetItemText(1), "");
  EXPECT_EQ(editor->GetUndoKind(), kxukInsert);
  // A missing or damaged file: the message, nothing inserted.
  const std::string bad = folder + "/bad.png";
  WriteFileAtomic(bad, std::string("not a picture"));
  for (const std::string& name : {folder + "/missing.bmp", bad}) {
    Dialogs().Calls.clear();
    EXPECT_FALSE(editor->InsertPictureFile(name));
    ASSERT_EQ(Dialogs().Calls.size(), 1u) << name;
    EXPECT_EQ(Dialogs().Calls[0].Text, "can not open the picture file: " + name);
    EXPECT_EQ(Dialogs().Calls[0].Caption, "Error");
    EXPECT_EQ(V()->ItemCount(), 2);
  }
}

// A picture file larger than the page's body comes in shown within it, its proportions kept: a
// photo wider than the text, a picture taller than the body, one in an indented paragraph; a
// picture that fits comes in at its own size. The graphic stays as the file had it (a JPEG
// picture keeps the file's bytes) through undo, redo and the stored contract.
TEST_F(PictureCommandsTest, APictureLargerThanThePageComesInScaledToItsBody) {
  editor->UpdatePageGeometry(true);
  const TSize room = editor->PictureRoom();
  ASSERT_EQ(room.cx, editor->MaxTextWidth);
  ASSERT_GT(room.cx, 300);
  ASSERT_GT(room.cy, 500);
  TempDir dir;
  auto save = [&](const std::string& name, std::unique_ptr<TGraphic> g) {
    TPicture p;
    p.SetGraphic(std::move(g));
    p.SaveToFile(dir / name);
    return ReadAll(dir / name);
  };
  auto solid = [](Integer w, Integer h) {
    auto b = std::make_unique<TBitmap>(w, h);
    b->Canvas()->Brush()->SetColor(TColor(0x3366CC));
    b->Canvas()->FillRect(TRect{0, 0, w, h});
    return b;
  };
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->Assign(solid(1600, 1200).get());
  const std::string photo = save("photo.jpg", std::move(jpeg));
  auto tall = std::make_unique<TPNGObject>();
  tall->Assign(solid(200, 3 * room.cy).get());
  save("tall.png", std::move(tall));
  save("small.bmp", solid(50, 40));
  sheet->kxSegFormats.GetItem(1)->LeftIndent = 100;
  struct Case {
    const char* File;
    Integer Para, Width, Height;  // the graphic's size
    Integer ShownWidth, ShownHeight;  // 0: no override
  };
  const Integer w = room.cx - 2, h = room.cy - 2;  // within the picture's spacing of a pixel
  const Case cases[] = {
      {"photo.jpg", 0, 1600, 1200, w, 1200 * w / 1600},
      {"photo.jpg", 1, 1600, 1200, w - 100, 1200 * (w - 100) / 1600},
      {"tall.png", 0, 200, 3 * room.cy, 200 * h / (3 * room.cy), h},
      {"small.bmp", 0, 50, 40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " in paragraph style " + std::to_string(c.Para));
    Build("<" + std::to_string(c.Para) + ">ab");
    Caret(0, 3);
    ASSERT_TRUE(editor->InsertPictureFile(dir / c.File));
    auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      ASSERT_EQ(V()->ItemCount(), 2);
      TKxPictureEle* pic = Pic(1);
      ASSERT_NE(pic, nullptr);
      ASSERT_EQ(pic->Spacing, 1);
      EXPECT_EQ(pic->GetPicture()->GetWidth(), c.Width);
      EXPECT_EQ(pic->GetPicture()->GetHeight(), c.Height);
      EXPECT_EQ(pic->WidthOverride, c.ShownWidth);
      EXPECT_EQ(pic->HeightOverride, c.ShownHeight);
      EXPECT_LE(pic->GetBoxWidth(), room.cx);
      EXPECT_LE(pic->GetBoxHeight(), room.cy);
      if (auto* j = dynamic_cast<TJPEGImage*>(pic->GetPicture())) { EXPECT_TRUE(j->SaveToBytes() == photo); }
      // Its line ends within the page's body.
      for (Integer i = 0; i < V()->Lines.Count(); ++i)
        if (V()->Lines[i]->ItemNo == 1) {
          EXPECT_LE(V()->Lines[i]->Left + V()->Lines[i]->Width, editor->LeftMargin + room.cx);
        }
    };
    check("inserted");
    EXPECT_EQ(editor->GetUndoKind(), kxukInsert);
    editor->Undo();
    EXPECT_EQ(V()->ItemCount(), 1);
    editor->Redo();
    check("redone");
    editor->LoadFromString(editor->SaveToString());
    check("stored");
  }
}

TEST_F(PictureCommandsTest, IndexBoxesAreFixedEditBoxesInOneStep) {
  Build("ab");
  Caret(0, 3);
  editor->InsertIndexBoxes(80, 0);
  EXPECT_EQ(V()->ItemCount(), 1);
  EXPECT_EQ(editor->GetUndoKind(), 0);
  editor->InsertIndexBoxes(80, 3);
  ASSERT_EQ(V()->ItemCount(), 4);
  for (Integer i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    auto* item = dynamic_cast<TKxVisiObjectElement*>(V()->GetItem(i));
    ASSERT_NE(item, nullptr);
    TControl* box = item->GetControl();
    ASSERT_NE(dynamic_cast<TEdit*>(box), nullptr);
    EXPECT_EQ(box->GetWidth(), 80);
    EXPECT_EQ(box->GetHeight(), 21);
    EXPECT_EQ(IntProp(i, 11), 0);
    EXPECT_EQ(IntProp(i, 2), 20);
  }
  EXPECT_EQ(editor->GetUndoKind(), kxukInsert);
  EXPECT_EQ(V()->UndoList->Count(), 1);
  editor->Undo();
  EXPECT_EQ(Doc(), "ab");
}

// Index boxes and what is typed into them are written by the text, RTF and HTML exports: each box
// framed around its text (an empty one too), every letter kept, also beyond GBK; LibreOffice reads
// the RTF's boxes as bordered text.
TEST_F(PictureCommandsTest, IndexBoxesAndTheirTextAreExported) {
  Build("No.");
  Caret(0, 4);
  editor->InsertIndexBoxes(30, 3);
  std::vector<TEdit*> boxes;
  for (Integer i = 0; i < V()->ItemCount(); ++i)
    if (auto* item = dynamic_cast<TKxVisiObjectElement*>(V()->GetItem(i)))
      boxes.push_back(dynamic_cast<TEdit*>(item->GetControl()));
  ASSERT_EQ(boxes.size(), 3u);
  boxes[0]->SetText("7");
  boxes[2]->SetText("\xE7\x94\xB2{\xF0\x9F\x98\x80}");  // 甲{😀}
  TempDir dir;
  std::string error;
  ASSERT_TRUE(editor->SaveTextToFile(dir / "a.txt", 80, false, &error)) << error;
  EXPECT_EQ(ReadAll(dir / "a.txt"), "\xEF\xBB\xBFNo.[7][ ][\xE7\x94\xB2{\xF0\x9F\x98\x80}]");
  ASSERT_TRUE(editor->SaveHTMLToFile(dir / "a.html", "t", "image", 0));
  const std::string html = ReadAll(dir / "a.html");
  const std::string frame = "<span style=\"display:inline-block;border:1px solid #000000;box-sizing:border-box;width:30px;height:21px;";
  size_t frames = 0;
  for (size_t at = html.find(frame); at != std::string::npos; at = html.find(frame, at + 1)) ++frames;
  EXPECT_EQ(frames, 3u) << html;
  for (const char* box : {">7</span>", ">&nbsp;</span>", ">&#30002;{&#128512;}</span>"})
    EXPECT_NE(html.find(box), std::string::npos) << box << "\n" << html;
  ASSERT_TRUE(V()->SaveRTFToFile(dir / "a.rtf", false, clWindow));
  const std::string rtf = ReadAll(dir / "a.rtf");
  EXPECT_NE(rtf.find("{\\uc1\\chbrdr\\brdrs\\brdrw10\\brsp20 7}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\uc1\\chbrdr\\brdrs\\brdrw10\\brsp20 \\~\\~}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\uc1\\chbrdr\\brdrs\\brdrw10\\brsp20 \\u30002?\\{\\u-10179?\\u-8704?\\}}"), std::string::npos) << rtf;
  if (!CanAskLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir office;
  const std::string xml = LibreOfficeContent(office, rtf);
  EXPECT_NE(xml.find("\xE7\x94\xB2{\xF0\x9F\x98\x80}"), std::string::npos) << xml;
  EXPECT_NE(xml.find("\">7"), std::string::npos) << xml;
  EXPECT_NE(xml.find("border=\"0.51pt solid #000000\""), std::string::npos) << xml;
}

// What is typed into an index box is stored with the document: a change of it, reported as an
// edit is, in a box just inserted and in one of a document string loaded again; a read-only
// document reports none.
TEST_F(PictureCommandsTest, TypingIntoAnIndexBoxIsAChangeOfTheDocument) {
  RegisterEditorClasses();  // the boxes are read back by their class name
  Build("ab");
  Caret(0, 3);
  editor->InsertIndexBoxes(80, 1);
  Integer reports = 0;
  editor->OnChange = [&](TObject*) { ++reports; };
  auto box = [&] { return FirstEditBox(); };
  ASSERT_NE(box(), nullptr);
  for (const char* how : {"inserted", "loaded"}) {
    SCOPED_TRACE(how);
    editor->SetModified(false);
    reports = 0;
    box()->SetText(std::string("12") + how);
    EXPECT_TRUE(editor->GetModified());
    EXPECT_EQ(reports, 1);
    editor->LoadFromString(editor->SaveToString());
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->GetText(), std::string("12") + how);
  }
  editor->SetReadOnly(true);
  editor->SetModified(false);
  reports = 0;
  box()->SetText("34");
  EXPECT_FALSE(editor->GetModified());
  EXPECT_EQ(reports, 0);
}

// An index box keeps every letter typed or pasted into it through the document string: letters
// GBK lacks (a rare character beyond U+FFFF, an emoji, Hangul) beside Chinese ones and ASCII.
TEST_F(PictureCommandsTest, AnIndexBoxKeepsEveryLetterThroughTheDocumentString) {
  RegisterEditorClasses();
  Build("ab");
  Caret(0, 3);
  editor->InsertIndexBoxes(80, 1);
  for (const char* text : {"甲乙", "𠀀", "甲😀한", "a𠀀b"}) {
    SCOPED_TRACE(text);
    ASSERT_NE(FirstEditBox(), nullptr);
    FirstEditBox()->SetText(text);
    editor->LoadFromString(editor->SaveToString());
    ASSERT_NE(FirstEditBox(), nullptr);
    EXPECT_EQ(FirstEditBox()->GetText(), text);
  }
}

// A read-only document's index boxes take no typing, also those of a string loaded while it is
// read-only: the boxes are read-only, and a key or character that would change one is refused
// with a beep while the keys that select and copy pass. Made editable, they take typing again.
TEST_F(PictureCommandsTest, AReadOnlyDocumentsIndexBoxesTakeNoTyping) {
  RegisterEditorClasses();
  Build("ab");
  Caret(0, 2);
  editor->InsertIndexBoxes(80, 1);
  auto box = [&] { return FirstEditBox(); };
  ASSERT_NE(box(), nullptr);
  box()->SetText("12");
  struct Press {
    const char* name;
    Cardinal msg;
    WPARAM key;
    TShiftState shift;
    bool refused;
  };
  const Press presses[] = {
      {"a letter", WM_CHAR, 'q', 0, true},          {"backspace", WM_KEYDOWN, VK_BACK, 0, true},
      {"delete", WM_KEYDOWN, VK_DELETE, 0, true},   {"ctrl+v", WM_KEYDOWN, 'V', ssCtrl, true},
      {"ctrl+x", WM_KEYDOWN, 'X', ssCtrl, true},    {"ctrl+z", WM_KEYDOWN, 'Z', ssCtrl, true},
      {"shift+insert", WM_KEYDOWN, VK_INSERT, ssShift, true},
      {"ctrl+c", WM_KEYDOWN, 'C', ssCtrl, false},   {"home", WM_KEYDOWN, VK_HOME, 0, false},
      {"shift+end", WM_KEYDOWN, VK_END, ssShift, false},
  };
  for (const char* how : {"made read-only", "loaded read-only"}) {
    SCOPED_TRACE(how);
    editor->SetReadOnly(true);
    if (std::string(how) == "loaded read-only") editor->LoadFromString(editor->SaveToString());
    ASSERT_NE(box(), nullptr);
    EXPECT_TRUE(box()->GetReadOnly());
    for (const Press& p : presses) {
      SCOPED_TRACE(p.name);
      beeps->clear();
      SetKeyboardShift(p.shift);
      const bool taken = box()->DeliverMessage(p.msg, p.key, 0) != 0;
      SetKeyboardShift(0);
      EXPECT_EQ(beeps->size(), p.refused ? 1u : 0u);
      if (p.refused) {
        EXPECT_TRUE(taken);
      }
    }
    EXPECT_EQ(box()->GetText(), "12");
    editor->SetReadOnly(false);
    EXPECT_FALSE(box()->GetReadOnly());
    beeps->clear();
    EXPECT_EQ(box()->DeliverMessage(WM_KEYDOWN, VK_BACK, 0), 0);
    EXPECT_EQ(box()->DeliverMessage(WM_CHAR, 'q', 0), 0);
    EXPECT_TRUE(beeps->empty());
  }
}

TEST_F(PictureCommandsTest, VerticalShiftOnlyForPicturesAndControls) {
  Build("ab|[pic]");
  Caret(0, 2);
  editor->SetCurrentItemVShift(30);
  EXPECT_EQ(editor->GetUndoKind(), 0);
  Caret(1, 1);
  editor->SetCurrentItemVShift(30);
  EXPECT_EQ(IntProp(1, 2), 30);
  EXPECT_EQ(editor->GetUndoKind(), kxukItemProps);
  editor->Undo();
  EXPECT_EQ(IntProp(1, 2), 0);
  editor->SetReadOnly(true);
  editor->SetCurrentItemVShift(30);
  EXPECT_EQ(IntProp(1, 2), 0);
}

TEST_F(PictureCommandsTest, AScreenSnapInsertsTheDraggedRectangle) {
  TRecordingScreenGrabService& grab = *static_cast<TRecordingScreenGrabService*>(Services().ScreenGrab);
  grab.Answer.Width = 640;
  grab.Answer.Height = 480;
  grab.Answer.Pixels.assign(size_t(640 * 480), 0xFF336699u);
  auto drag = [](TForm& f, TPoint a, TPoint b) {
    f.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(Word(a.X), Word(a.Y)));
    f.DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(Word(b.X), Word(b.Y)));
    f.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(Word(b.X), Word(b.Y)));
    return mrNone;
  };
  Build("ab");
  Caret(0, 3);
  // Escape, and a click without a drag, insert nothing.
  Dialogs().ModalScripts.push_back([](TForm& f) {
    f.DeliverMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    return mrNone;
  });
  editor->InsertScreenSnap();
  Dialogs().ModalScripts.push_back([&](TForm& f) { return drag(f, {50, 50}, {50, 50}); });
  editor->InsertScreenSnap();
  EXPECT_EQ(V()->ItemCount(), 1);
  EXPECT_EQ(editor->GetUndoKind(), 0);
  Dialogs().ModalScripts.push_back([&](TForm& f) { return drag(f, {10, 20}, {130, 80}); });
  editor->InsertScreenSnap();
  ASSERT_EQ(V()->ItemCount(), 2);
  TGraphic* g = Pic(1)->GetPicture();
  EXPECT_EQ(g->GetWidth(), 120);
  EXPECT_EQ(g->GetHeight(), 60);
  EXPECT_EQ(editor->GetUndoKind(), kxukInsert);
  EXPECT_EQ(static_cast<TRecordingClipboardService*>(Services().Clipboard)->SetCount, 0)
      << "the capture went through the clipboard";
}

}  // namespace
}  // namespace kx::test
