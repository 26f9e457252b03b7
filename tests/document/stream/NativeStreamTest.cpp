#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/ComponentBytes.h"
#include "../../support/FuzzMutate.h"
#include "../../support/TempDir.h"
#include "../StreamTestValue.h"
#include "core/TextRoutines.h"
#include "document/model/ItemKinds.h"
#include "document/model/TextItem.h"
#include "document/stream/NativeStream.h"
#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

using namespace std::string_literals;
using test::Load;
using test::Save;
using test::TStreamValue;

// Text style 0 ANSI ("Body"), 1 Unicode ("Wide"); paragraph styles "Normal" and "Centered".
void FillSheet(TFormat& sheet) {
  sheet.kxTextFormats.Clear();
  sheet.kxSegFormats.Clear();
  auto* a = sheet.kxTextFormats.Add();
  a->Unicode = false;
  a->StyleName = "Body";
  auto* w = sheet.kxTextFormats.Add();
  w->Unicode = true;
  w->StyleName = "Wide";
  sheet.kxSegFormats.Add()->StyleName = "Normal";
  sheet.kxSegFormats.Add()->StyleName = "Centered";
}

// The two text styles of FillSheet in the other order.
void SwapTextStyles(TFormat& sheet) {
  sheet.kxTextFormats.Clear();
  auto* w = sheet.kxTextFormats.Add();
  w->Unicode = true;
  w->StyleName = "Wide";
  auto* a = sheet.kxTextFormats.Add();
  a->Unicode = false;
  a->StyleName = "Body";
}

AnsiString Gbk(const char* utf8) { return Utf8ToAnsi(utf8); }
AnsiString Raw16(const char* utf8) { return AnsiToRawUnicode(936, Utf8ToAnsi(utf8)); }

void AddText(TkxCustomValue& v, Integer style, Integer para, Byte options, const AnsiString& text,
             const AnsiString& hint = AnsiString()) {
  TCusDocElement* item = CreateDocItem(style, &v);
  item->ParaNo = para;
  item->ItemOptions = options;
  item->Hint = hint;
  v.AppendItem(text, item);
}

// The document of the golden streams: ANSI and Unicode text in two styles, a line break, a page
// break with a checkpoint, a hint holding a line break and two like paragraphs.
void BuildGolden(TkxCustomValue& v) {
  AddText(v, 0, 0, 0, Gbk("Hello中文"));
  AddText(v, 1, 0, kxioSameAsPrev | kxioUnicode, Raw16("世界"));
  AddText(v, 0, 0, kxioBR, "Line two");
  v.SetPendingCheckpoint("cp1", true, TkxTag(0));
  AddText(v, 0, 1, kxioPageBreakBefore, "Page");
  AddText(v, 0, 0, 0, "Hint", "a\r\nb");
  AddText(v, 0, 0, 0, "p1");
  AddText(v, 0, 0, 0, "p2");
}

// Component-stream pieces: a short string, a property, values.
using namespace test::component_bytes;

// The collections of FillSheet as the component writer gives them: only what differs from the
// declared defaults (the text styles' height, face and Unicode flag; the paragraph styles' line
// spacing, diagonal border flags and empty tab list).
std::string TextStyleBytes() {
  std::string face = "\xcb\xce\xcc\xe5";  // the default face in GBK
  std::string c = "\x0e";
  for (auto [name, unicode] : {std::pair<std::string, bool>{"Body", false}, {"Wide", true}})
    c += "\x01" + P("StyleName", Str(name)) + P("FontHeight", Int8(-13)) + P("FontName", Str(face)) +
         P("Unicode", unicode ? kTrue : kFalse) + kEnd;
  return c + kEnd;
}
std::string ParaStyleBytes() {
  std::string c = "\x0e";
  for (const char* name : {"Normal", "Centered"}) {
    c += "\x01" + P("StyleName", Str(name)) + P("LineSpacing", Int8(120));
    for (const char* n : {"TopToBottomBias", "TopToBottomTwoBias", "BottomToTopBias", "zhg1", "zhg2"})
      c += P(std::string("Border.VisibleBorders.") + n, kFalse);
    c += P("Tabs", "\x0e" + kEnd) + kEnd;
  }
  return c + kEnd;
}
std::string Section(int kind, const std::string& bytes, bool binary) {
  std::string s = "-9 2 0 0 " + std::string(binary ? "2" : "0") + " 0 " + std::to_string(kind) + "\r\n\r\n";
  if (!binary) return s + StrToHex(bytes) + "\r\n";
  Integer n = Integer(bytes.size());
  return s + std::string(reinterpret_cast<const char*>(&n), 4) + bytes;
}

std::string GoldenItems(bool binary) {
  std::string s = "-8 1 1\r\n";
  s += Section(1, TextStyleBytes(), binary);
  s += Section(2, ParaStyleBytes(), binary);
  s += Section(4, "\x0e"s + kEnd, binary);
  s += "0 1 0 0 0 0\r\n" + Gbk("Hello中文") + "\r\n";
  if (binary)
    s += "1 1 -1 9 0 0\r\n" + Raw16("世界") + "\x29\x20";
  else
    s += "1 1 -1 9 3 0\r\n164E4C75\r\n";
  s += "0 1 0 4 0 0\r\nLine two\r\n";
  s += "-2 1 0 0 0 0 1 0\r\ncp1\r\n";
  s += "0 1 1 2 0 0\r\nPage\r\n";
  s += "0 1 0 0 0 0 \"a\x01\x02" "b\"\r\nHint\r\n";
  s += "0 2 0 0 0 0\r\np1\r\np2\r\n";
  return s;
}

struct ItemView {
  Integer Style, Para, Options;
  AnsiString Text, Hint;
  bool operator==(const ItemView& o) const {
    return Style == o.Style && Para == o.Para && Options == o.Options && Text == o.Text &&
           Hint == o.Hint;
  }
};
std::ostream& operator<<(std::ostream& os, const ItemView& v) {
  return os << "{" << v.Style << "," << v.Para << "," << v.Options << ",\"" << v.Text << "\",\""
            << v.Hint << "\"}";
}
std::vector<ItemView> Items(const TkxCustomValue& v) {
  std::vector<ItemView> r;
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    const TCusDocElement* it = v.GetItem(i);
    r.push_back({it->StyleNo, it->ParaNo, it->ItemOptions, v.GetItemText(i), it->Hint});
  }
  return r;
}

// Inserts the stream's bytes into V at item Index, as a paste does; the reader's answer.
bool Paste(TkxCustomValue& v, const std::string& bytes, Integer index) {
  TMemoryStream ms(bytes);
  ms.SetPosition(0);
  TStreamInsert p;
  p.InsertMode = true;
  return InsertFromStream(v, ms, index, p);
}

// A document whose selection (output kind 1) is a fixed range: first item and offset, last item
// and offset.
class TSelectedValue : public TStreamValue {
 public:
  TSelectedValue(TFormat* sheet, std::array<Integer, 4> range, Integer native = 0xFF43)
      : TStreamValue(sheet, native), range_(range) {}
  ~TSelectedValue() override { Destroy(); }
  void GetOutputRange(Integer kind, Integer& first, Integer& last, Integer& firstOffset,
                      Integer& lastOffset, TkxCustomValue*& fi, TkxCustomValue*& li) override {
    TStreamValue::GetOutputRange(kind, first, last, firstOffset, lastOffset, fi, li);
    if (kind == 1) {
      first = range_[0];
      firstOffset = range_[1];
      last = range_[2];
      lastOffset = range_[3];
    }
  }

 private:
  std::array<Integer, 4> range_;
};

class NativeStream : public ::testing::Test {
 protected:
  void SetUp() override {
    FillSheet(sheet);
    RegisterStandardGraphicClasses();
    InstallStyleSectionHooks();
  }
  TFormat sheet;
};

TEST_F(NativeStream, GoldenStreamsReadIntoItemsAndWriteBackIdentical) {
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "raw UTF-16" : "hex UTF-16");
    Integer native = binary ? 0xFF43 : 0xFF03;
    TStreamValue built(&sheet, native);
    BuildGolden(built);
    EXPECT_EQ(Save(built), GoldenItems(binary));

    TStreamValue read(&sheet, native);
    ASSERT_TRUE(Load(read, GoldenItems(binary)));
    EXPECT_EQ(read.Extra, 0);
    EXPECT_EQ(Items(read), Items(built));
    ASSERT_NE(read.GetItem(3)->Checkpoint, nullptr);
    EXPECT_EQ(read.GetItem(3)->Checkpoint->Name, "cp1");
    EXPECT_EQ(read.GetItem(3)->Checkpoint->RaiseEvent, 1);
    EXPECT_EQ(read.CheckpointCount, 1);
    EXPECT_EQ(read.FirstCheckpoint, read.GetItem(3)->Checkpoint);
    EXPECT_EQ(read.GetItem(4)->Hint, "a\r\nb");
    EXPECT_EQ(Save(read), GoldenItems(binary));
  }
}

// A hint that holds a NUL byte (as a damaged RTF field gives one) is saved without it: the reader
// takes a NUL for the end of the stream, and the items after it would be lost.
TEST_F(NativeStream, AHintHoldingANulSavesAndReopensWhole) {
  for (Integer native : {0xFF43, 0xFF03}) {
    TStreamValue built(&sheet, native);
    AddText(built, 0, 0, 0, "first", AnsiString("a\0b", 3));
    AddText(built, 0, 1, 0, "after");
    TStreamValue read(&sheet, native);
    ASSERT_TRUE(Load(read, Save(built))) << native;
    ASSERT_EQ(read.ItemCount(), 2);
    EXPECT_EQ(read.GetItem(0)->Hint, "ab");
    EXPECT_EQ(read.GetItemText(1), "after");
  }
}

// A paragraph style with a frame, written with its document and read back as a whole document
// (the read styles replace the sheet's): the frame is there, all four sides.
TEST_F(NativeStream, AFramedParagraphReadsBackFramed) {
  TBorder& frame = *sheet.kxSegFormats.GetItem(1)->GetBorder();
  frame.DocuFormat = tbB2;
  frame.Color = clBlue;
  frame.Width = 2;
  TStreamValue built(&sheet, 0xFF43);
  AddText(built, 0, 1, 0, "framed");
  const std::string bytes = Save(built);
  TFormat other;
  TStreamValue read(&other, 0xFF43);
  ASSERT_TRUE(Load(read, bytes));
  ASSERT_EQ(other.kxSegFormats.Count(), 2);
  const TBorder& back = *other.kxSegFormats.GetItem(1)->GetBorder();
  EXPECT_TRUE(back.IsEqual(frame));
  EXPECT_TRUE(back.VisibleBorders()->AllSidesEqual(true));
  EXPECT_EQ(Save(read), bytes);
}

// Pasting the golden stream into documents with other style sheets: the styles are merged and the
// items renumbered, in both merge modes.
TEST_F(NativeStream, PasteMergesStylesInBothModes) {
  struct Case {
    const char* Name;
    bool SwappedSheet;  // the target holds the two styles in the other order; else one other style
    Integer Mode;
    std::vector<Integer> TextStyles;  // styles of the first two pasted items
    Integer SheetCount;
    Word Warnings;
  };
  const Case cases[] = {
      {"equal styles reused", true, 2, {1, 0}, 2, 0},
      {"most similar styles", true, 1, {1, 0}, 2, 0},
      {"unknown styles appended", false, 2, {1, 2}, 3, 0},
      {"all mapped to the one style", false, 1, {0, 0}, 1, kxrwUnicodeMadeAnsi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TFormat target;
    FillSheet(target);
    if (c.SwappedSheet) {
      SwapTextStyles(target);
    } else {
      target.kxTextFormats.Clear();
      auto* o = target.kxTextFormats.Add();
      o->Unicode = false;
      o->StyleName = "Other";
      o->Size = 30;
    }
    TStreamValue v(&target);
    v.ModeB = c.Mode;
    TMemoryStream ms(GoldenItems(true));
    ms.SetPosition(0);
    Integer index = 0;
    TStreamInsert p;
    p.InsertMode = true;
    ASSERT_TRUE(InsertFromStream(v, ms, index, p));
    EXPECT_EQ(p.InsertedCount, 7);
    EXPECT_EQ(v.GetItem(0)->StyleNo, c.TextStyles[0]);
    EXPECT_EQ(v.GetItem(1)->StyleNo, c.TextStyles[1]);
    EXPECT_EQ(v.GetItem(2)->StyleNo, c.TextStyles[0]);
    EXPECT_EQ(target.kxTextFormats.GetCount(), c.SheetCount);
    EXPECT_EQ(v.Extra, c.Warnings);
    // The pasted UTF-16 text is held in the form its new style asks for.
    bool wide = target.kxTextFormats.GetItem(v.GetItem(1)->StyleNo)->Unicode;
    EXPECT_EQ(v.GetItemText(1), wide ? Raw16("世界") : Gbk("世界"));
  }
}

// The index maps of a merge live in the root's load holders when the root keeps some (the
// editor's value does): a read in a nested document finds the maps of the read that holds it and
// leaves them to it; a read that made maps in its root's holders takes them away when it ends. A
// root without holders (this plain value) keeps its maps to the reader.
TEST_F(NativeStream, NestedReadsUseTheRootsLoadHolders) {
  class TRoot : public TStreamValue {
   public:
    using TStreamValue::TStreamValue;
    TLoadTargets* GetLoadTargets() override { return &Holders; }
    void FreeLoadTargets() override { Holders.Free(); }
    TLoadTargets Holders;
  };
  class TNested : public TStreamValue {
   public:
    TNested(TFormat* sheet, TkxCustomValue* root) : TStreamValue(sheet), Root(root) {}
    TkxCustomValue* GetRootValue() override { return Root; }
    TkxCustomValue* Root;
  };
  TFormat sheet;
  FillSheet(sheet);
  TStreamValue plain(&sheet);
  EXPECT_EQ(plain.GetLoadTargets(), nullptr);
  TRoot root(&sheet);
  TNested cell(&sheet, &root);
  EXPECT_EQ(cell.GetLoadTargets(), &root.Holders);

  // An outer read has mapped the stream's text style 0 to 1 and 1 to 0.
  root.Holders.TextMap = std::make_unique<TkxIntList>();
  root.Holders.TextMap->Add(1);
  root.Holders.TextMap->Add(0);
  ASSERT_TRUE(Load(cell, "-8 1 1\r\n0 1 0 0 0 0\r\nA\r\n1 1 1 0 0 0\r\nB\r\n"));
  ASSERT_EQ(cell.ItemCount(), 2);
  EXPECT_EQ(cell.GetItem(0)->StyleNo, 1);
  EXPECT_EQ(cell.GetItem(1)->StyleNo, 0);
  EXPECT_EQ(cell.GetItem(1)->ParaNo, 1) << "no paragraph map: the number stays";
  ASSERT_NE(root.Holders.TextMap, nullptr) << "the outer read's map stays for it";
  root.FreeLoadTargets();

  // A paste into the nested document merges into the sheet with maps of its own making.
  SwapTextStyles(sheet);
  TMemoryStream ms(GoldenItems(false));
  Integer index = cell.ItemCount();
  TStreamInsert p;
  p.InsertMode = true;
  ASSERT_TRUE(InsertFromStream(cell, ms, index, p));
  EXPECT_EQ(cell.GetItem(2)->StyleNo, 1) << "the stream's Body is the sheet's style 1";
  EXPECT_TRUE(root.Holders.Empty());
}

// A selection writes only the covered characters; its first item, cut from the middle of its
// text, continues the line where it is pasted.
TEST_F(NativeStream, SelectionWritesCoveredCharacters) {
  TSelectedValue v(&sheet, {0, 3, 2, 3}, 0x0343);
  AddText(v, 0, 0, 0, "Hello");
  AddText(v, 1, 0, kxioSameAsPrev | kxioUnicode, Raw16("World"));
  AddText(v, 0, 1, 0, "Again");
  AddText(v, 0, 1, 0, "Not selected");
  TMemoryStream ms;
  ASSERT_TRUE(SaveToStream(v, ms, true, 0x1FFFFFFF, nullptr, nullptr));
  EXPECT_EQ(ms.Bytes(), "-8 1 1\r\n0 1 -1 1 0 0\r\nllo\r\n1 1 -1 9 0 0\r\n"s + Raw16("World") +
                            "\x29\x20" "0 1 1 0 0 0\r\nAg\r\n");
}

// Pasted text never enters a style that refuses inserted text; loading keeps it.
TEST_F(NativeStream, PasteSkipsTextOfStylesRefusingInsertion) {
  sheet.kxTextFormats.GetItem(0)->Protection = doInsText;
  const std::string bytes = "-8 1 1\r\n0 1 0 0 0 0\r\nA\r\n1 1 0 0 0 0\r\nB\r\n";
  TStreamValue pasted(&sheet);
  ASSERT_TRUE(Paste(pasted, bytes, 0));
  ASSERT_EQ(pasted.ItemCount(), 1);
  EXPECT_EQ(pasted.GetItem(0)->StyleNo, 1);
  TStreamValue loaded(&sheet);
  ASSERT_TRUE(Load(loaded, bytes));
  EXPECT_EQ(loaded.ItemCount(), 2);
}

// A stream that claims more data than the format can address is refused before any allocation.
TEST_F(NativeStream, HugeStreamIsRefused) {
  class Huge : public TStream {
   public:
    Integer Read(void*, Integer) override { return 0; }
    Integer Write(const void*, Integer) override { return 0; }
    Int64 Seek(Int64 offset, TSeekOrigin origin) override {
      if (origin == soBeginning) pos = offset;
      else if (origin == soCurrent) pos += offset;
      else pos = kSize + offset;
      return pos;
    }
    Int64 GetSize() override { return kSize; }
    const Int64 kSize = Int64(3) << 30;
    Int64 pos = 0;
  } huge;
  TStreamValue v(&sheet);
  Integer index = 0;
  TStreamInsert p;
  EXPECT_FALSE(InsertFromStream(v, huge, index, p));
  EXPECT_TRUE(p.Incomplete);
  EXPECT_EQ(v.ItemCount(), 0);
}

TEST_F(NativeStream, EmptyDocumentWritesNothing) {
  TStreamValue v(&sheet);
  EXPECT_EQ(Save(v), "");
  EXPECT_TRUE(Load(v, ""));
  EXPECT_EQ(v.ItemCount(), 0);
}

TEST_F(NativeStream, StyleNamesAndStringTags) {
  TStreamValue v(&sheet, 0xFF43 | kxnoStyleNames);
  v.StateFlags = 0;  // not editor data: no style sections
  v.Options |= kxoStringTags;
  TCusDocElement* item = CreateDocItem(1, &v);
  item->ParaNo = 1;
  item->ItemOptions = kxioUnicode;
  item->Tag = TkxTag::FromString("t\"g");
  v.AppendItem(Raw16("A"), item);
  AddText(v, 0, 0, 0, "B");
  const std::string expected = "-8 1 1\r\n\"Wide\" 1 \"Centered\" 8 0 \"t\"\"g\"\r\nA\x00\x29\x20"s
                               "\"Body\" 1 \"Normal\" 0 0 0\r\nB\r\n";
  EXPECT_EQ(Save(v), expected);
  TStreamValue back(&sheet, 0xFF43 | kxnoStyleNames);
  back.StateFlags = 0;
  back.Options |= kxoStringTags;
  ASSERT_TRUE(Load(back, expected));
  EXPECT_EQ(back.GetItem(0)->Tag.AsString(), "t\"g");
  EXPECT_FALSE(back.GetItem(1)->Tag.HasString());
  EXPECT_EQ(Save(back), expected);
}

// Under style names, records name their styles by their GBK names, as readers that know only
// those look them up; 레이어, 레이저 and a style named "###" all narrow to "###", so a section
// before such a record gives the whole names, and a reader whose styles lie in another order
// finds each by them. A table's paragraph is named so too.
TEST_F(NativeStream, StyleNamesThatNarrowAlikeFindTheirOwnStyles) {
  auto fill = [](TFormat& s, std::vector<const char*> texts, std::vector<const char*> paras) {
    s.kxTextFormats.Clear();
    s.kxSegFormats.Clear();
    for (const char* name : texts) {
      TFontEx* f = s.kxTextFormats.Add();
      f->SetStyleName(Utf8ToWide(name));
      f->Unicode = std::string(name) != "Body";
    }
    for (const char* name : paras) s.kxSegFormats.Add()->SetStyleName(Utf8ToWide(name));
  };
  fill(sheet, {"Body", "레이어", "레이저", "###"}, {"Normal", "레이저", "레이어"});
  RegisterDocItemKinds();
  auto build = [](TStreamValue& v) {
    v.StateFlags = 0;  // not editor data: no style sections
    AddText(v, 1, 1, kxioUnicode, Raw16("a"));
    AddText(v, 2, 2, kxioUnicode, Raw16("b"), "h");
    AddText(v, 3, 2, kxioSameAsPrev | kxioUnicode, Raw16("c"));
    AddText(v, 0, 0, 0, "d");
    TCusDocElement* rule = CreateDocItem(kxsBreak, &v);
    rule->ParaNo = 1;
    v.AppendItem("", rule);
  };
  TStreamValue v(&sheet, 0xFF43 | kxnoStyleNames);
  build(v);
  const std::string stream = Save(v);
  auto section = [](const std::string& text, const std::string& para) {
    auto token = [](const std::string& name) { return name.empty() ? "\"\""s : "\"\xFF" + name + "\""; };
    return "-9 2 0 0 0 0 7\r\n\r\n" + StrToHex(token(text) + " " + token(para)) + "\r\n";
  };
  for (const std::string& records :
       {section("레이어", "레이저") + "\"###\" 1 \"###\" 8 0 0\r\n",
        section("레이저", "레이어") + "\"###\" 1 \"###\" 8 0 0 \"h\"\r\n",
        section("", "") + "\"###\" 1 -1 9 0 0\r\n", "\"Body\" 1 \"Normal\" 0 0 0\r\nd\r\n"s,
        section("", "레이저") + "-1 0 \"###\" 0 0 0 "})
    EXPECT_NE(stream.find(records), std::string::npos) << records;

  TFormat other;
  fill(other, {"###", "레이저", "Body", "레이어"}, {"레이어", "Normal", "레이저"});
  TStreamValue back(&other, 0xFF43 | kxnoStyleNames);
  back.StateFlags = 0;
  ASSERT_TRUE(Load(back, stream));
  ASSERT_EQ(back.ItemCount(), 5);
  const Integer styles[] = {3, 1, 0, 2, kxsBreak}, paras[] = {2, 0, 0, 1, 2};
  for (Integer i = 0; i < 5; ++i) {
    EXPECT_EQ(back.GetItem(i)->StyleNo, styles[i]) << i;
    EXPECT_EQ(back.GetItem(i)->ParaNo, paras[i]) << i;
  }
  EXPECT_EQ(back.GetItem(1)->Hint, "h");
  EXPECT_EQ(Save(back), stream) << "written again from the other order: the same names";

  // Without the sections the records are what they were before whole names: those of the same
  // styles named by their GBK forms alone.
  TFormat narrowed;
  fill(narrowed, {"Body", "레이어", "레이저", "###"}, {"Normal", "레이저", "레이어"});
  for (TCusDatas* styles : {static_cast<TCusDatas*>(&narrowed.kxTextFormats), static_cast<TCusDatas*>(&narrowed.kxSegFormats)})
    for (Integer i = 0; i < styles->GetCount(); ++i) styles->Data(i)->StyleNameW.clear();
  TStreamValue before(&narrowed, 0xFF43 | kxnoStyleNames);
  build(before);
  EXPECT_EQ(Save(before), std::regex_replace(stream, std::regex("-9 2 0 0 0 0 7\r\n\r\n[0-9A-F]*\r\n"), ""));

  // A reader with the GBK names alone (as an older one has them) reads the stream as it read one
  // without whole-names sections: the first style of the GBK name, the texts and the hint.
  TFormat gbk;
  fill(gbk, {"Body", "x", "y"}, {"Normal", "y"});
  for (TCusDatas* styles : {static_cast<TCusDatas*>(&gbk.kxTextFormats), static_cast<TCusDatas*>(&gbk.kxSegFormats)})
    styles->Data(styles->GetCount() - 1)->StyleName = "###";
  TStreamValue old(&gbk, 0xFF43 | kxnoStyleNames);
  old.StateFlags = 0;
  ASSERT_TRUE(Load(old, stream));
  ASSERT_EQ(old.ItemCount(), 5);
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(old.GetItem(i)->StyleNo, 2) << i;
  EXPECT_EQ(old.GetItem(1)->ParaNo, 1);
  EXPECT_EQ(old.GetItem(4)->ParaNo, 1);
  EXPECT_EQ(old.GetItem(1)->Hint, "h");
  EXPECT_EQ(old.GetItemText(2), Raw16("c"));
}

// A paste of a stream that carries its styles and names them: each name is a style of the stream's
// own sheet, taken to the style the merge made of it, whatever the pasted-into sheet calls its
// styles (a "正文" of its own with another look, names that narrow alike).
TEST_F(NativeStream, PastedStyleNamesFindTheStylesTheStreamGave) {
  TFormat from;
  from.kxTextFormats.Clear();
  from.kxSegFormats.Clear();
  const std::pair<const char*, Integer> texts[] = {{"Body", 10}, {"正文", 20}, {"레이어", 12}, {"레이저", 14}};
  for (const auto& [name, size] : texts) {
    TFontEx* f = from.kxTextFormats.Add();
    f->SetStyleName(Utf8ToWide(name));
    f->Unicode = false;
    f->Size = size;
  }
  const std::pair<const char*, Integer> paras[] = {{"Normal", 0}, {"레이저", 30}, {"레이어", 60}};
  for (const auto& [name, indent] : paras) {
    TParagra* p = from.kxSegFormats.Add();
    p->SetStyleName(Utf8ToWide(name));
    p->LeftIndent = indent;
  }
  TStreamValue v(&from, 0xFF43 | kxnoStyleNames);
  v.StateFlags = 0x400;  // editor data: the styles go with the stream
  AddText(v, 1, 0, 0, "a");
  AddText(v, 2, 1, 0, "b");
  AddText(v, 3, 2, 0, "c");
  AddText(v, 0, 1, 0, "d");
  TMemoryStream ms(Save(v));
  ms.SetPosition(0);

  TFormat into;
  into.kxTextFormats.Clear();
  into.kxSegFormats.Clear();
  for (const auto& [name, size] : {std::pair<const char*, Integer>{"Body", 10}, {"正文", 30}, {"X", 40}}) {
    TFontEx* f = into.kxTextFormats.Add();
    f->SetStyleName(Utf8ToWide(name));
    f->Unicode = false;
    f->Size = size;
  }
  into.kxSegFormats.Add()->SetStyleName(u"Normal");
  TStreamValue pasted(&into, 0xFF43 | kxnoStyleNames);
  Integer index = 0;
  TStreamInsert p;
  p.InsertMode = true;
  ASSERT_TRUE(InsertFromStream(pasted, ms, index, p));
  ASSERT_EQ(pasted.ItemCount(), 4);
  const Integer sizes[] = {20, 12, 14, 10}, indents[] = {0, 30, 60, 30};
  const char* names[] = {"正文", "레이어", "레이저", "Body"};
  for (Integer i = 0; i < 4; ++i) {
    const TFontEx* text = into.kxTextFormats.GetItem(pasted.GetItem(i)->StyleNo);
    EXPECT_EQ(text->Size, sizes[i]) << i;
    EXPECT_EQ(text->StyleNameUtf8(), names[i]) << i;
    EXPECT_EQ(into.kxSegFormats.GetItem(pasted.GetItem(i)->ParaNo)->LeftIndent, indents[i]) << i;
  }
  EXPECT_EQ(pasted.GetItem(3)->StyleNo, 0) << "an equal style of the sheet serves";
}

// Documents built from a seed: every text kind, options, hints, checkpoints and tags.
TEST_F(NativeStream, GeneratedDocumentsRoundTrip) {
  test::TFuzzMutator rng(7);
  for (int doc = 0; doc < 40; ++doc) {
    Integer native = rng.Below(2) ? 0xFF43 : 0xFF03;
    TStreamValue v(&sheet, native);
    size_t n = 1 + rng.Below(12);
    for (size_t i = 0; i < n; ++i) {
      Integer style = Integer(rng.Below(2));
      Byte options = Byte(i == 0 ? 0 : std::vector<Byte>{0, 1, 2, 4, 6}[rng.Below(5)]);
      if (style == 1) options |= kxioUnicode;
      std::string text = rng.Below(4) ? "x" + std::to_string(rng.Below(3)) : "";
      AnsiString stored = style == 1 ? AnsiToRawUnicode(936, text) : text;
      if (rng.Below(5) == 0) v.SetPendingCheckpoint("c" + std::to_string(i), rng.Below(2), TkxTag(Integer(i)));
      // Items inside a paragraph carry its paragraph style, as editing keeps them.
      Integer para = (options & (kxioSameAsPrev | kxioBR)) ? v.GetItemParaNo(v.ItemCount() - 1)
                                                           : Integer(rng.Below(2));
      AddText(v, style, para, options, stored, rng.Below(6) == 0 ? "h\n" : "");
    }
    std::string first = Save(v);
    TStreamValue back(&sheet, native);
    ASSERT_TRUE(Load(back, first)) << first;
    EXPECT_EQ(Items(back), Items(v));
    EXPECT_EQ(Save(back), first);
  }
}

TEST_F(NativeStream, ContinuingItemJoinsTheLastParagraphWhenInserted) {
  TStreamValue v(&sheet);
  AddText(v, 0, 1, 0, "first");
  TMemoryStream ms(std::string("-8 1 1\r\n0 1 -1 1 0 0\r\nmore\r\n"));
  ms.SetPosition(0);
  Integer index = 1;
  TStreamInsert p;
  ASSERT_TRUE(InsertFromStream(v, ms, index, p));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(p.InsertedCount, 1);
  EXPECT_TRUE(v.GetItem(1)->GetContinuesPrev());
  EXPECT_EQ(v.GetItem(1)->ParaNo, 1);
}

// The continuing flag in the options works as paragraph -1 does: the document's first item starts
// its line (it was kept continuing and saved as paragraph -1, which read back otherwise), and a
// later one joins the paragraph before it.
TEST_F(NativeStream, ContinuingFlagInTheOptionsReadsAsParagraphMinusOne) {
  TStreamValue v(&sheet);
  ASSERT_TRUE(Load(v, "-8 1 1\r\n0 1 0 1 0 0\r\nA\r\n0 1 1 0 0 0\r\nB\r\n0 1 0 1 0 0\r\nC\r\n"));
  ASSERT_EQ(v.ItemCount(), 3);
  EXPECT_FALSE(v.GetItem(0)->GetContinuesPrev());
  EXPECT_EQ(v.GetItem(0)->ParaNo, 0);
  EXPECT_TRUE(v.GetItem(2)->GetContinuesPrev());
  EXPECT_EQ(v.GetItem(2)->ParaNo, 1);
  const std::string once = Save(v);
  TStreamValue back(&sheet);
  ASSERT_TRUE(Load(back, once));
  EXPECT_EQ(Save(back), once);
}

TEST_F(NativeStream, LayoutDocPropertiesAndBackground) {
  class Bg : public TStreamBackground {
   public:
    Integer GetStyle() const override { return style; }
    void SetStyle(Integer s) override { style = s; }
    TGraphic* GetGraphic() const override { return graphic.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> g) override { graphic = std::move(g); }
    Integer style = 0;
    std::unique_ptr<TGraphic> graphic;
  };
  for (Integer native : {0xFF43 | 0x200 | 0x2000 | 0x8000, 0xFF03 | 0x200 | 0x2000 | 0x8000}) {
    TStreamValue v(&sheet, native);
    AddText(v, 0, 0, 0, "x");
    v.Properties = {"author=me", "two\r\nlines"};
    TDocInfoEx layout;
    layout.LeftMargin = 5;
    layout.RightMargin = 6;
    layout.TopMargin = 7;
    layout.BottomMargin = 8;
    layout.MinTextWidth = 100;
    layout.MaxTextWidth = 900;
    layout.BiDiMode = 2;
    Bg bg;
    bg.style = 3;
    bg.graphic = std::make_unique<TBitmap>(2, 2);
    std::string bytes = Save(v, &bg, &layout, 0x00FF00);
    EXPECT_NE(bytes.find("-7 2 0 0 " + std::string((native & 0x40) ? "2" : "0") + " 0 3 65280\r\nTBitmap\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("-9 2 0 0 0 0 5\r\nauthor=me\r\ntwo\x01\x02lines\r\n"), std::string::npos);

    TStreamValue back(&sheet, native);
    TDocInfoEx layoutBack;
    Bg bgBack;
    TColor color = 0;
    ASSERT_TRUE(Load(back, bytes, &bgBack, &layoutBack, &color));
    EXPECT_EQ(color, 0x00FF00);
    EXPECT_EQ(bgBack.style, 3);
    ASSERT_NE(bgBack.graphic, nullptr);
    EXPECT_EQ(bgBack.graphic->GetWidth(), 2);
    EXPECT_TRUE(layoutBack.Loaded);
    EXPECT_EQ(layoutBack.LeftMargin, 5);
    EXPECT_EQ(layoutBack.MaxTextWidth, 900);
    EXPECT_EQ(layoutBack.BiDiMode, 2);
    EXPECT_EQ(back.Properties, v.Properties);
    EXPECT_EQ(Save(back, &bgBack, &layoutBack, color), bytes);
  }
}

// The reader's warning and failure cases.
TEST_F(NativeStream, WarningAndFailureTable) {
  const std::string V = "-8 1 1\r\n";
  struct Case {
    const char* Name;
    std::string Bytes;
    Integer Native;
    bool Ok;
    Word Warnings;
    size_t Items;
  };
  std::string wideInAnsi = V + "0 1 0 8 3 0\r\n4100\r\n";  // UTF-16 text in the ANSI style
  std::string block33 = std::string("\x21\x00\x00\x00", 4) + std::string("\x00\x00\x00\x00\x10\x00\x00\x00", 8) +
                        std::string(25, '\0');
  const Case cases[] = {
      {"plain", V + "0 1 0 0 0 0\r\nA\r\n", 0xFF43, true, 0, 1},
      {"no version record", "0 1 0 0 0\r\nA\r\n", 0xFF43, true, 0, 1},
      {"bad header field", V + "x 1 0 0 0 0\r\nA\r\n", 0xFF43, false, 0, 0},
      {"missing field", V + "0 1 0 0\r\nA\r\n", 0xFF43, false, 0, 0},
      {"style out of range", V + "5 1 0 0 0 0\r\nA\r\n", 0xFF43, false, kxrwStyleRefRepaired, 0},
      {"style repaired", V + "5 1 0 0 0 0\r\nA\r\n", 0xFF53, true, kxrwStyleRefRepaired, 1},
      {"paragraph out of range", V + "0 1 9 0 0 0\r\nA\r\n", 0xFF43, false, kxrwStyleRefRepaired, 0},
      {"paragraph repaired", V + "0 1 9 0 0 0\r\nA\r\n", 0xFF53, true, kxrwStyleRefRepaired, 1},
      {"ANSI text in Unicode style", V + "1 1 0 0 0 0\r\nA\r\n", 0xFF43, true, kxrwAnsiMadeUnicode, 1},
      {"UTF-16 text in ANSI style", wideInAnsi, 0xFF43, true, kxrwUnicodeMadeAnsi, 1},
      {"truncated record", V + "0 3 0 0 0 0\r\nA\r\n", 0xFF43, false, 0, 1},
      {"unknown kind skipped", V + "-50 2 0 0 0 0\r\nx\r\ny\r\n0 1 0 0 0 0\r\nA\r\n", 0xFF43, true, 0, 1},
      {"negative line count", V + "0 -1 0 0 0 0\r\n", 0xFF43, false, 0, 0},
      {"no CR LF before a block", V + "-9 2 0 0 2 0 1\n" "\n" + std::string("\x02\x00\x00\x00\x0e\x00", 6), 0xFF43, false, 0, 0},
      {"collection without marker", V + "-9 2 0 0 0 0 1\r\nsheet\r\n0100\r\n", 0xFF43, false, 0, 0},
      {"block past the end", V + "-9 2 0 0 2 0 3\r\n\r\n" + std::string("\xff\xff\x00\x00\x00", 5), 0xFF43 | 0x2000, false, 0, 0},
      {"layout size too small", V + "-9 2 0 0 2 0 3\r\n\r\n" + block33, 0xFF43 | 0x2000, false, 0, 0},
      {"undecodable background", V + "-7 2 0 0 0 0 1 0\r\nTBitmap\r\n0G\r\n", 0xFF43 | 0x200, false, 0, 0},
      {"unknown background class", V + "-7 2 0 0 0 0 1 0\r\nTNoSuch\r\n00\r\n", 0xFF43 | 0x200, false, 0, 0},
      {"background ignored without $200", V + "-7 2 0 0 0 0 1 0\r\nTNoSuch\r\n00\r\n", 0xFD43, true, 0, 0},
      {"unknown style property", V + "-9 2 0 0 0 0 1\r\n\r\n" + StrToHex("\x0e\x01"s + P("NoSuchProp", Int8(1)) + kEnd + kEnd) + "\r\n0 1 0 0 0 0\r\nA\r\n", 0xFF43, true, Word(kxrwUnknownStyleProperty | kxrwAnsiMadeUnicode), 1},
      {"text styles after an item", V + "0 1 0 0 0 0\r\nA\r\n" + Section(1, TextStyleBytes(), false), 0xFF43, false, 0, 1},
      {"list styles after an item", V + "0 1 0 0 0 0\r\nA\r\n" + Section(4, "\x0e"s + kEnd, true), 0xFF43, false, 0, 1},
      {"hexadecimal UTF-16 that does not decode", V + "1 1 0 8 3 0\r\n4100zz00\r\n", 0xFF43, false, 0, 0},
      {"NUL ends the data", V + "0 1 0 0 0 0\r\nA\r\n" + std::string(1, '\0') + "junk", 0xFF43, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FillSheet(sheet);
    TStreamValue v(&sheet, c.Native);
    TDocInfoEx layout;
    EXPECT_EQ(Load(v, c.Bytes, nullptr, &layout), c.Ok);
    EXPECT_EQ(v.Extra, c.Warnings);
    EXPECT_EQ(size_t(v.ItemCount()), c.Items);
  }
}

TEST_F(NativeStream, ConvertedTextsFollowTheirStyles) {
  TStreamValue v(&sheet);
  ASSERT_TRUE(Load(v, "-8 1 1\r\n1 1 0 0 0 0\r\nA\r\n0 1 0 8 3 0\r\n4100\r\n"));
  EXPECT_EQ(v.GetItemText(0), std::string("A\0", 2));
  EXPECT_TRUE(v.GetItem(0)->IsUnicode());
  EXPECT_EQ(v.GetItemText(1), "A");
  EXPECT_FALSE(v.GetItem(1)->IsUnicode());
}

// A stored UTF-16 text under an 8-bit style keeps every letter: narrowed only when the style's
// code page holds all of it, else kept UTF-16 in a Unicode style that looks the same, both when a
// document is read and when its stream is pasted. The style added for it is none a stream names.
TEST_F(NativeStream, UnicodeTextUnderAnAnsiStyleKeepsEveryLetter) {
  const WideString whole = u"甲\U0001F600한A";
  const std::string V = "-8 1 1\r\n";
  const std::string bytes = V + "0 2 0 8 3 0\r\n" + StrToHex(WideToRawString(whole)) + "\r\n" +
                            StrToHex(WideToRawString(u"乙")) + "\r\n";
  for (bool paste : {false, true}) {
    SCOPED_TRACE(paste ? "pasted" : "read");
    FillSheet(sheet);
    sheet.kxTextFormats.GetItem(0)->Size = 14;
    sheet.kxTextFormats.GetItem(0)->Color = clRed;
    TStreamValue v(&sheet);
    if (paste) {
      AddText(v, 1, 0, kxioUnicode, WideToRawString(u"x"));
      ASSERT_TRUE(Paste(v, bytes, 1));
    } else {
      ASSERT_TRUE(Load(v, bytes));
    }
    const Integer first = paste ? 1 : 0;
    ASSERT_EQ(v.ItemCount(), first + 2);
    const TCusDocElement* kept = v.GetItem(first);
    EXPECT_TRUE(kept->IsUnicode());
    EXPECT_EQ(RawToWideString(v.GetItemText(first)), whole);
    const TFontEx* style = sheet.kxTextFormats.GetItem(kept->StyleNo);
    EXPECT_TRUE(style->Unicode);
    EXPECT_EQ(style->Size, 14);
    EXPECT_EQ(style->Color, clRed);
    EXPECT_EQ(sheet.kxTextFormats.GetCount(), 3);
    // 乙 is in GBK: the item takes its style's code page.
    EXPECT_FALSE(v.GetItem(first + 1)->IsUnicode());
    EXPECT_EQ(v.GetItem(first + 1)->StyleNo, 0);
    EXPECT_EQ(v.GetItemText(first + 1), Gbk("乙"));
    EXPECT_EQ(v.Extra, kxrwUnicodeMadeAnsi);
    if (!paste) {
      // Saved and read again, the text and its style stay as they are.
      const std::string again = Save(v);
      TStreamValue back(&sheet);
      ASSERT_TRUE(Load(back, again));
      EXPECT_EQ(RawToWideString(back.GetItemText(0)), whole);
      EXPECT_EQ(back.GetItem(0)->StyleNo, kept->StyleNo);
      EXPECT_EQ(sheet.kxTextFormats.GetCount(), 3);
    }
  }
  // Pasted into a sheet whose one 8-bit style the merge maps every style to.
  {
    FillSheet(sheet);
    TStreamValue source(&sheet);
    AddText(source, 1, 0, kxioUnicode, WideToRawString(whole));
    TFormat target;
    target.kxTextFormats.Clear();
    target.kxTextFormats.Add()->Unicode = false;
    TStreamValue v(&target);
    v.ModeB = 1;
    ASSERT_TRUE(Paste(v, Save(source), 0));
    ASSERT_EQ(v.ItemCount(), 1);
    EXPECT_EQ(RawToWideString(v.GetItemText(0)), whole);
    EXPECT_TRUE(target.kxTextFormats.GetItem(v.GetItem(0)->StyleNo)->Unicode);
  }
  // A stream naming style 2 (the added style's number) names a style out of range.
  FillSheet(sheet);
  TStreamValue v(&sheet);
  EXPECT_FALSE(Load(v, V + "0 1 0 8 3 0\r\n" + StrToHex(WideToRawString(whole)) +
                           "\r\n2 1 0 0 0 0\r\nB\r\n"));
  // Such an item in a document (whole and as a selected piece) is written UTF-16, not narrowed.
  for (bool piece : {false, true}) {
    SCOPED_TRACE(piece ? "piece" : "whole");
    FillSheet(sheet);
    TSelectedValue d(&sheet, {0, 2, 0, 5});  // "😀한"
    AddText(d, 0, 0, kxioUnicode, WideToRawString(whole));
    TMemoryStream ms;
    ASSERT_TRUE(SaveToStream(d, ms, piece, 0x1FFFFFFF, nullptr, nullptr));
    TStreamValue back(&sheet);
    ASSERT_TRUE(Load(back, ms.Bytes()));
    ASSERT_EQ(back.ItemCount(), 1);
    EXPECT_EQ(RawToWideString(back.GetItemText(0)), piece ? u"\U0001F600한" : whole);
  }
}

// Raw UTF-16 lines end at U+2029 and the data at U+0000: a Unicode text holding either is
// written as hexadecimal in both stream forms, and reads back whole.
TEST_F(NativeStream, TextsWithLineOrDataEndCharactersReadBack) {
  const std::string text("A\0\x29\x20" "B\0\0\0C\0", 10);  // "A", U+2029, "B", U+0000, "C"
  for (Integer native : {0xFF43, 0xFF03}) {
    TStreamValue v(&sheet, native);
    TCusDocElement* item = CreateDocItem(1, &v);
    item->ItemOptions = kxioUnicode;
    v.AppendItem(text, item);
    v.AppendItem(std::string("D\0", 2), CreateDocItem(1, &v));
    v.GetItem(1)->ItemOptions = kxioUnicode;
    const std::string bytes = Save(v);
    EXPECT_NE(bytes.find(" 3 0\r\n41002920420000004300\r\n"), std::string::npos) << native;
    TStreamValue back(&sheet, native);
    ASSERT_TRUE(Load(back, bytes)) << native;
    ASSERT_EQ(back.ItemCount(), 2) << native;
    EXPECT_EQ(back.GetItemText(0), text) << native;
    EXPECT_EQ(back.GetItemText(1), std::string("D\0", 2)) << native;
  }
}

// A half of a surrogate pair alone in a stored UTF-16 text is no letter: it reads as "#", as in
// every reader of outside text, in a whole document and a pasted block; a pair stays.
TEST_F(NativeStream, AHalfOfASurrogatePairAloneReadsAsHash) {
  const std::u16string text = u"a\xD800" u"b\U0001F600c\xDC00";
  TStreamValue v(&sheet);
  TCusDocElement* item = CreateDocItem(1, &v);
  item->ItemOptions = kxioUnicode;
  v.AppendItem(WideToRawString(text), item);
  const std::string bytes = Save(v);
  TStreamValue back(&sheet);
  ASSERT_TRUE(Load(back, bytes));
  ASSERT_EQ(back.ItemCount(), 1);
  EXPECT_EQ(back.GetItemTextW(0), u"a#b\U0001F600c#");
  TStreamValue pasted(&sheet);
  ASSERT_TRUE(Paste(pasted, bytes, 0));
  ASSERT_EQ(pasted.ItemCount(), 1);
  EXPECT_EQ(pasted.GetItemTextW(0), u"a#b\U0001F600c#");
}

// An ANSI line ends at CR or LF: an ANSI text holding a line break or NUL (read from a
// hexadecimal UTF-16 record in an ANSI style) is written as hexadecimal UTF-16 and reads back
// as the same ANSI text, alone and in a group record.
TEST_F(NativeStream, AnsiTextsWithLineBreaksReadBack) {
  const std::string stored = test::ReadAll(KX_TEST_DATA "/fuzz/native_stream/ansi-line-break");
  for (Integer native : {0xFF43, 0xFF03}) {
    TStreamValue v(&sheet, native);
    ASSERT_TRUE(Load(v, stored)) << native;
    ASSERT_EQ(v.ItemCount(), 1) << native;
    EXPECT_EQ(v.GetItemText(0), "a\rb") << native;
    EXPECT_FALSE(v.GetItem(0)->IsUnicode());
    AddText(v, 0, 0, 0, "c\n"s);
    AddText(v, 0, 0, 0, std::string("d\0e", 3));
    const std::string bytes = Save(v);
    TStreamValue back(&sheet, native);
    ASSERT_TRUE(Load(back, bytes)) << native << "\n" << bytes;
    ASSERT_EQ(back.ItemCount(), 3) << native;
    EXPECT_EQ(back.GetItemText(0), "a\rb") << native;
    EXPECT_EQ(back.GetItemText(1), "c\n") << native;
    EXPECT_EQ(back.GetItemText(2), std::string("d\0e", 3)) << native;
    EXPECT_FALSE(back.GetItem(2)->IsUnicode());
    EXPECT_EQ(Save(back), bytes) << native;
  }
}

TEST_F(NativeStream, CheckpointLeftPendingAtTheEnd) {
  TStreamValue v(&sheet);
  ASSERT_TRUE(Load(v, "-8 1 1\r\n0 1 0 0 0 0\r\nA\r\n-2 1 0 0 0 5 0 1\r\nend\r\n"));
  ASSERT_NE(v.NotAddedCheckpoint, nullptr);
  EXPECT_EQ(v.NotAddedCheckpoint->Name, "end");
  EXPECT_EQ(v.NotAddedCheckpoint->Persist, 1);
  EXPECT_EQ(v.CheckpointCount, 1);
  // A name holding a line break travels escaped on its one line and reads back whole; the
  // checkpoint left after the last item is written too.
  v.NotAddedCheckpoint->Name = "two\r\nlines";
  std::string bytes = Save(v);
  EXPECT_NE(bytes.find("-2 1 0 0 0 5 0 1\r\ntwo\x01\x02lines\r\n"), std::string::npos);
  TStreamValue back(&sheet);
  ASSERT_TRUE(Load(back, bytes));
  ASSERT_NE(back.NotAddedCheckpoint, nullptr);
  EXPECT_EQ(back.NotAddedCheckpoint->Name, "two\r\nlines");
  // A failed read frees it.
  TStreamValue w(&sheet);
  EXPECT_FALSE(Load(w, "-8 1 1\r\n-2 1 0 0 0 5 0 1\r\nend\r\nx\r\n"));
  EXPECT_EQ(w.NotAddedCheckpoint, nullptr);
}

}  // namespace
}  // namespace kx
