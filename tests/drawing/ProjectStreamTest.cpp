// The drawing project and its stream: container bytes, round trips, the document record's
// version rule, the escaping for a document's text, and the figures document's operations.
#include <gtest/gtest.h>

#include "ToolTestFigures.h"
#include "drawing/CaptionTree.h"
#include "drawing/project/FiguresDoc.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

std::string ProjectBytes(TTxProjectFile& file) {
  TMemoryStream m;
  WriteProjectStream(m, &file);
  return m.Bytes();
}

// A project with one drawing holding a box and a point on a second layer.
void Fill(TTxProjectFile& file) {
  TTxCollectTxSpace* spaces = file.GetTxProject()->GetTxSpaces();
  spaces->AddNew();
  TFiguresDoc* doc = spaces->Document(0);
  doc->Page->Width = 420;
  doc->Page->Height = 297;
  auto* box = new TmyRectangle(nullptr);
  box->CX = 10;
  box->Name = "\xB7\xBD\xBF\xE9";  // GBK text with a byte FE-like value range
  doc->InsertItem(box, Point(0, 0), nullptr);
  doc->Page->Layers.AddObject("b=1", new TTxCollectFigure(doc->Page));
  auto* pt = new TFigPoint(doc->Page);
  pt->X = -2;  // a small negative integer and floats give bytes FB..FE
  pt->Y = 3.25;
  doc->Page->LayerList(1)->Add(pt, false);
  pt->OwnerSet = doc->Page;
}

TEST(ProjectStream, EmptyDrawingBytesAndRoundTrip) {
  RegisterToolTestFigures();
  TTxProjectFile file(nullptr);
  file.GetTxProject()->GetTxSpaces()->AddNew();
  const std::string bytes = ProjectBytes(file);
  const std::string header = "\xFF\x0A\x00TTXPROJECTFILE\x00\x30\x10"s;
  ASSERT_GT(bytes.size(), header.size() + 4);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  Cardinal size;
  memcpy(&size, bytes.data() + header.size(), 4);
  EXPECT_EQ(size, bytes.size() - 24);
  const std::string body = bytes.substr(24);
  EXPECT_EQ(body.substr(0, 21), "TPF0\x0eTTxProjectFile\x00\x14"s);
  EXPECT_EQ(body.substr(20, 21), "\x14TxProject.TxSpaces.P"s);
  // Count 1, the class name, then the document record with its version text.
  EXPECT_EQ(body.substr(41, 15), "\x02\x01\x06\x0bTFiguresDoc"s);
  EXPECT_NE(body.find("\x06\x04" "3.01\x02\x00\x02\x00"s), std::string::npos);
  for (const char* name : {"\x14TxProject.TxSpaces.S", "\x0bTxProject.P", "\x0bTxProject.S"})
    EXPECT_NE(body.find(name), std::string::npos) << name;
  EXPECT_EQ(body.substr(body.size() - 2), "\x00\x00"s);
  TTxProjectFile back(nullptr);
  TMemoryStream m(bytes);
  ReadProjectStream(m, &back);
  EXPECT_EQ(back.GetTxProject()->GetTxSpaces()->GetCount(), 1);
  EXPECT_EQ(ProjectBytes(back), bytes);
}

TEST(ProjectStream, DrawingsSurviveTheDocumentTextEscaping) {
  RegisterToolTestFigures();
  TTxProjectFile file(nullptr);
  Fill(file);
  const std::string bytes = ProjectBytes(file);
  const std::string text = EscapeDrawingStream(bytes);
  EXPECT_EQ(text.find_first_of("\x00\x0a\x0d"s), std::string::npos);
  EXPECT_EQ(UnescapeDrawingStream(text), bytes);
  TTxProjectFile back(nullptr);
  TMemoryStream m(UnescapeDrawingStream(text));
  ReadProjectStream(m, &back);
  TFiguresDoc* doc = back.GetTxProject()->GetTxSpaces()->Document(0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Page->LayerCount(), 2);
  EXPECT_EQ(doc->Page->CurrentList->GetCount(), 1);
  EXPECT_EQ(ProjectBytes(back), bytes);
}

TEST(ProjectStream, EscapingKeepsThePlainMappingWhereItIsUnambiguous) {
  struct Case {
    std::string raw, text;
  };
  for (const Case& c : {Case{"\xFF\x00\x0a\x0d" "A"s, "\xFF\xFE\xFD\xFB" "A"s},
                        Case{"\xFF\x00\xFE\xFB" "z"s, "\xFC\xFF\xFE\xFC" "E" "\xFC" "Bz"s},
                        Case{"\xFC\x0d\xFD"s, "\xFC\xFC" "C" "\xFB\xFC" "D"s}, Case{"", ""}}) {
    EXPECT_EQ(EscapeDrawingStream(c.raw), c.text);
    EXPECT_EQ(UnescapeDrawingStream(c.text), c.raw);
  }
  // A stored text of the plain mapping reads as before, its FE, FD and FB as 00, 0A and 0D.
  EXPECT_EQ(UnescapeDrawingStream("\xFF\xFE\xFD\xFB\xFC"s), "\xFF\x00\x0a\x0d\xFC"s);
  for (const std::string& bad : {"\xFC\xFC"s, "\xFC" "a\xFCZ"s})
    EXPECT_THROW(UnescapeDrawingStream(bad), EReadError);
}

TEST(ProjectStream, DocumentRecordVersionRule) {
  RegisterToolTestFigures();
  TFiguresDoc doc(nullptr);
  doc.SavedScrollX = 5;
  TMemoryStream m;
  {
    TWriter w(m);
    doc.WriteData(w);
  }
  std::string record = m.Bytes();
  // The version text follows the TDocument record; an old version reads no scroll positions.
  const size_t at = record.find("\x06\x04" "3.01"s);
  ASSERT_NE(at, std::string::npos);
  for (const auto& [version, scrolls] : {std::pair{"2.0"s, false}, std::pair{"2.1"s, true}}) {
    std::string old = record.substr(0, at) + "\x06" + char(version.size()) + version;
    old += scrolls ? "\x02\x07\x02\x09"s : ""s;
    // Pages of 2.11 and older have no spare integers before their paper fields.
    std::string page = record.substr(at + 6 + 4);
    ASSERT_EQ(page.substr(page.size() - 9), "\x02\x00\x02\x00\x02\x00\x08\x02\x00"s);
    page.erase(page.size() - 9, 4);
    old += page;
    TFiguresDoc back(nullptr);
    back.AltScale = 3;
    TMemoryStream in(old);
    TReader r(in);
    back.ReadData(r);
    EXPECT_EQ(back.SavedScrollX, scrolls ? 7 : 0) << version;
    EXPECT_EQ(ReadingFileVersion, 3.01);
    EXPECT_EQ(back.Page->ModeScale2, back.AltScale);
  }
  // A version that is no number fails the read and leaves the version at 3.01.
  std::string bad = record;
  bad.replace(at + 2, 4, "3,xx");
  TFiguresDoc back(nullptr);
  TMemoryStream in(bad);
  TReader r(in);
  EXPECT_THROW(back.ReadData(r), Exception);
  EXPECT_EQ(ReadingFileVersion, 3.01);
  // Streams that are no drawing fail with the platform's errors.
  TTxProjectFile file(nullptr);
  TMemoryStream junk("\xFE\x0A\x00xyz"s);
  EXPECT_THROW(ReadProjectStream(junk, &file), Exception);
}

TEST(ProjectStream, FiguresDocumentOperations) {
  RegisterToolTestFigures();
  TFiguresDoc doc(nullptr);
  doc.Page->Width = 200;
  doc.Page->Height = 100;
  doc.Page->Origin = {10, 20};
  doc.Page->SetScale(2);
  TPoint p;
  doc.GetOriginOffset(p);
  EXPECT_EQ(p, Point(20, 40));
  doc.GetPageSize(p);
  EXPECT_EQ(p, Point(400, 200));
  auto* a = new TmyRectangle(nullptr);
  auto* b = new TmyRectangle(nullptr);
  doc.InsertItem(a, Point(0, 0), nullptr);
  doc.InsertItem(b, Point(100, 60), nullptr);  // placed in the page's member frame
  EXPECT_EQ(b->CX, 100 / 2.0 - 10);
  EXPECT_EQ(b->CY, 60 / 2.0 - 20);
  EXPECT_EQ(doc.Page->CurrentList->IndexOf(b), 0);
  doc.SendToBack(b);
  EXPECT_EQ(doc.Page->CurrentList->IndexOf(b), 1);
  doc.BringToFront(b);
  EXPECT_EQ(doc.Page->CurrentList->IndexOf(b), 0);
  // Undo records are the page's; marking the document unmodified empties both stacks.
  TMyList sel(nullptr);
  sel.Add(a);
  doc.SaveUndo(&sel, 2);
  EXPECT_EQ(doc.GetUndoCount(), 1);
  doc.SetModified(false);
  EXPECT_EQ(doc.GetUndoCount(), 0);
  EXPECT_TRUE(doc.Page->RedoList.empty());
  std::unique_ptr<TCustomNodeList> tree(doc.BuildNavigatorTree());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetCount(), 1);
  TMyList near(nullptr);
  doc.CollectItemsNear(Point(0, 0), &near);
  EXPECT_EQ(near.GetCount(), 0);
  doc.DeleteFigure(a);
  EXPECT_EQ(doc.Page->CurrentList->GetCount(), 1);
  delete a;
  doc.DeleteItem(b);
  EXPECT_EQ(doc.Page->CurrentList->GetCount(), 0);
}

}  // namespace
}  // namespace kx::test
