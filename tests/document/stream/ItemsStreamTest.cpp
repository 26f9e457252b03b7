/*
 * Compares saved and loaded item records with streams assembled by hand from the record layouts.
 * One sample document is built in memory, its expected bytes are put together separately in three
 * body forms, and saving and loading are both held against those bytes, so an error made alike by
 * reader and writer still shows. Further tests feed short hand-written records to the reader and
 * check its result, the item count and the warning bits. The style sheet must be filled and the
 * item kinds registered before an item is created or read, and the panel bytes must be set before
 * expected bytes are requested.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../../support/FuzzMutate.h"
#include "../ItemsTestSupport.h"
#include "../StreamTestValue.h"
#include "document/model/ControlItems.h"
#include "document/model/ItemKinds.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/stream/NativeStream.h"
#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "platform/classes/Filer.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

using namespace std::string_literals;
using test::TItemsValue;
using test::TTestPanel;

// Binary mode keeps the picture bytes unchanged on platforms that translate line ends. A missing
// file gives an empty string and no error here, which is why the round trip test first asserts
// that both pictures are non-empty.
std::string FileBytes(const std::string& name) {
  std::ifstream f(std::string(KX_TEST_DATA) + "/graphics/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The form of a body in mode 2: a four-byte length in the machine's byte order, then the bytes
// with no line break after them. Block("xyz") is 7 bytes, 3 0 0 0 x y z on a little-endian
// machine.
std::string Block(const std::string& bytes) {
  Integer n = Integer(bytes.size());
  return std::string(reinterpret_cast<const char*>(&n), 4) + bytes;
}

std::unique_ptr<TGraphic> LoadGraphic(std::unique_ptr<TGraphic> g, const std::string& bytes) {
  TMemoryStream ms(bytes);
  ms.SetPosition(0);
  g->LoadFromStream(ms);
  return g;
}

// Tests create their document values as locals that point to this sheet, so the values are gone
// before the sheet is destroyed.
class ItemsStream : public ::testing::Test {
 protected:
  // Registration comes first because CreateDocItem and the reader find item kinds by number, and a
  // control's class is looked up by the name in its record. An unregistered control class makes
  // the load fail, as one of the edge cases shows.
  void SetUp() override {
    RegisterDocItemKinds();
    test::RegisterTestPanel();
    test::FillItemsSheet(sheet);
  }

  // Paragraph and options are set before the insertion, so the item enters the document with its
  // place in the line already decided. The insertion gets a local copy of the text, which leaves
  // the caller's constant untouched.
  void Add(TkxCustomValue& v, TCusDocElement* item, const AnsiString& text, Integer para,
           Byte options) {
    item->ParaNo = para;
    item->ItemOptions = options;
    Integer at = v.ItemCount();
    AnsiString t = text;
    v.InsertItemAt(at, t, item);
  }
  void AddText(TkxCustomValue& v, const AnsiString& text, Byte options) {
    Add(v, CreateDocItem(0, &v), text, 0, options);
  }

  // The document of the golden streams: a line with a BMP picture, a JPEG hot picture, a bullet
  // and a hotspot; a rule; text with a tab; a hidden control; a numbered list of two levels and a
  // bulleted list.
  void Build(TItemsValue& v) {
    // The order and values from here on are mirrored record by record in Golden, and later tests
    // fetch items by index: 1 the BMP, 2 the JPEG, 4 the hotspot, 9 the control, 12 the
    // second-level marker. A change here needs the same change in those places.
    AddText(v, "P", 0);
    auto* bmp = TKxPictureEle::New(0, LoadGraphic(std::make_unique<TBitmap>(), bmpBytes), &v);
    bmp->Spacing = 2;
    bmp->Alt = "bmp";
    Add(v, bmp, "", 0, kxioSameAsPrev);
    auto* jpg = TActivePictureEle::New(1, LoadGraphic(std::make_unique<TJPEGImage>(), jpgBytes), &v);
    jpg->WidthOverride = 40;
    jpg->MinHeightOnPage = 20;
    jpg->FileName = "c:\\p.jpg";
    Add(v, jpg, "photo", 0, kxioSameAsPrev);
    auto* bullet = static_cast<TKxBulleElement*>(CreateDocItem(kxsBullet, &v));
    bullet->ImageList = &v.Images;
    bullet->ImageIndex = 1;
    bullet->Alt = "dot";
    Add(v, bullet, "", 0, kxioSameAsPrev);
    auto* spot = static_cast<TEnteredspotEle*>(CreateDocItem(kxsHotspot, &v));
    spot->ImageList = &v.Images;
    spot->ImageIndex = 0;
    spot->HotImageIndex = 2;
    spot->Alt = "not stored";
    Add(v, spot, "spot", 0, kxioSameAsPrev);
    auto* rule = static_cast<TKxBreakElement*>(CreateDocItem(kxsBreak, &v));
    rule->Color = clNone;
    rule->LineStyle = 1;
    rule->LineWidth = 3;
    Add(v, rule, "", 0, 0);
    AddText(v, "a", 0);
    auto* tab = static_cast<TFormEle*>(CreateDocItem(kxsTab, &v));
    tab->TextStyleNo = MaxInt;
    Add(v, tab, "", 0, kxioSameAsPrev);
    AddText(v, "b", kxioSameAsPrev);
    auto* panel = new TTestPanel(nullptr);
    panel->SetWidth(30);
    panel->SetHeight(20);
    auto* control = TKxVisiObjectElement::New(0, panel, &v);
    control->Resizable = 1;
    // Hiding is a property of the item. It is written as the line "visible=0", while the component
    // bytes are expected to equal those of a panel that was never hidden.
    control->Visible = 0;
    Add(v, control, "ctl", 1, 0);
    // A marker opens its paragraph with options 0, and the text added after it continues the same
    // line.
    auto marker = [&](Integer list, Integer level) {
      auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
      m->Init(&v, false, 1, level, list);
      Add(v, m, "", 0, 0);
    };
    marker(0, 0);
    AddText(v, "one", kxioSameAsPrev);
    marker(0, 1);
    AddText(v, "sub", kxioSameAsPrev);
    marker(1, 0);
    AddText(v, "dot", kxioSameAsPrev);
  }

  // The stream of Build, from the record layouts. Body mode 2 (binary blocks), 0 (hex) or 1
  // (none).
  std::string Golden(Integer mode) {
    // The mode goes into the fifth number of picture and control records. The second number counts
    // the lines that follow, a body included: the BMP has 5 (text, class, spacing, alt, body), but
    // 3 in mode 1, where class and body are left out.
    const std::string m = std::to_string(mode);
    std::string s = "-8 1 1\r\n";
    s += "0 1 0 0 0 0\r\nP\r\n";
    auto className = [&](const char* cls) {
      return mode == 1 ? std::string() : std::string(cls) + "\r\n";
    };
    // Hexadecimal bodies are text and end with a line break; binary blocks end by their length, so
    // the next record follows directly.
    auto body = [&](const std::string& bytes) {
      if (mode == 2) return Block(bytes);
      if (mode == 0) return StrToHex(bytes) + "\r\n";
      return std::string();
    };
    // The BMP picture: text, class, "spacing", "alt", body.
    s += "-3 " + std::string(mode == 1 ? "3" : "5") + " -1 1 " + m + " 0 0\r\n\r\n" +
         className("TBitmap") + "spacing=2\r\nalt=bmp\r\n" + body(bmpBytes);
    // The JPEG hot picture: "width", "minheightonpage", "filename".
    s += "-10 " + std::string(mode == 1 ? "4" : "6") + " -1 1 " + m + " 0 1\r\nphoto\r\n" +
         className("TJPEGImage") +
         "width=40\r\nminheightonpage=20\r\nfilename=c:\\p.jpg\r\n" + body(jpgBytes);
    // The last two numbers are the image list and the image index. 7 stands for the test value's
    // own list; an edge case below uses 8, which finds no list, and its bullet is dropped without
    // failing the load.
    s += "-6 2 -1 1 0 0 7 1\r\n\r\nalt=dot\r\n";
    // The line count is 1, for the text alone, so the Alt set in Build leaves no trace. The ending
    // 7 0 2 is list, image index and hot image index.
    s += "-4 1 -1 1 0 0 7 0 2\r\nspot\r\n";
    // 536870911 is clNone ($1FFFFFFF), followed by line style 1 and width 3.
    s += "-1 0 0 0 0 0 536870911 1 3\r\n";
    s += "0 1 0 0 0 0\r\na\r\n";
    // The tab keeps paragraph number 0 in the third field, where the other items that continue a
    // line write -1. The last number is its TextStyleNo, MaxInt.
    s += "-12 0 0 1 0 0 2147483647\r\n";
    s += "0 1 -1 1 0 0\r\nb\r\n";
    // The hidden control: text, class, "resizable", "visible", the component.
    s += "-5 " + std::string(mode == 1 ? "3" : "5") + " 1 0 " + m + " 0 0\r\nctl\r\n" +
         className("TTestPanel") + "resizable=1\r\nvisible=0\r\n" + body(panelBytes);
    // After the six common numbers come list, level, start value and the flag given to Init as
    // false. The marker's text is not stored.
    s += "-11 0 0 0 0 0 0 0 1 0\r\n0 1 -1 1 0 0\r\none\r\n";
    s += "-11 0 0 0 0 0 0 1 1 0\r\n0 1 -1 1 0 0\r\nsub\r\n";
    s += "-11 0 0 0 0 0 1 0 1 0\r\n0 1 -1 1 0 0\r\ndot\r\n";
    return s;
  }

  // Width and height must match the panel made in Build, since these bytes stand for that
  // control's body in the expected stream.
  std::string PanelBytes() {
    TTestPanel panel(nullptr);
    panel.SetWidth(30);
    panel.SetHeight(20);
    TMemoryStream ms;
    WriteComponent(ms, &panel);
    return ms.Bytes();
  }

  TFormat sheet;
  std::string bmpBytes = FileBytes("rgb24.bmp");
  std::string jpgBytes = FileBytes("pic.jpg");
  std::string panelBytes;
};

TEST_F(ItemsStream, GoldenRoundTrip) {
  panelBytes = PanelBytes();
  ASSERT_FALSE(bmpBytes.empty());
  ASSERT_FALSE(jpgBytes.empty());
  // The two option values differ in bit $40 alone: with it bodies are binary blocks (mode 2),
  // without it hexadecimal lines (mode 0).
  struct Case {
    Integer Native;
    Integer Mode;
  } cases[] = {{0xF343, 2}, {0xF303, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Native);
    TItemsValue v(&sheet, c.Native);
    Build(v);
    const std::string golden = Golden(c.Mode);
    const std::string saved = test::Save(v);
    EXPECT_EQ(saved, golden);

    // Read back, then written again: the same bytes.
    TItemsValue back(&sheet, c.Native);
    // The hand-built stream is loaded, not the saved one, so the reader is tested even when the
    // writer's comparison above has failed.
    ASSERT_TRUE(test::Load(back, golden));
    EXPECT_EQ(back.Extra, 0);
    ASSERT_EQ(back.ItemCount(), v.ItemCount());
    EXPECT_EQ(test::Save(back), golden);

    // What came back.
    auto* bmp = dynamic_cast<TKxPictureEle*>(back.GetItem(1));
    ASSERT_NE(bmp, nullptr);
    EXPECT_STREQ(bmp->GetPicture()->ClassName(), "TBitmap");
    // The spacing of 2 counts on both sides of the picture, hence 4.
    EXPECT_EQ(bmp->GetBoxWidth(), bmp->GetPicture()->GetWidth() + 4);
    auto* jpg = dynamic_cast<TActivePictureEle*>(back.GetItem(2));
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->VAlign, 1);
    EXPECT_EQ(jpg->GetWidth(), 40);
    EXPECT_EQ(back.GetItemText(2), "photo");
    auto* spot = dynamic_cast<TEnteredspotEle*>(back.GetItem(4));
    ASSERT_NE(spot, nullptr);
    // The number 7 is resolved to the list of the value being loaded, not to that of the document
    // that was saved.
    EXPECT_EQ(spot->ImageList, &back.Images);
    EXPECT_EQ(spot->HotImageIndex, 2);
    EXPECT_EQ(spot->Alt, "");  // the hotspot record carries no property lines
    auto* control = dynamic_cast<TKxVisiObjectElement*>(back.GetItem(9));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->GetControl(), nullptr);
    EXPECT_EQ(control->GetControl()->GetWidth(), 30);
    EXPECT_FALSE(control->GetControl()->GetVisible());
    EXPECT_EQ(control->Visible, 0);
    auto* sub = dynamic_cast<TFlager*>(back.GetItem(12));
    ASSERT_NE(sub, nullptr);
    // The stream holds just list, level and start value, so "1.1" was worked out again during the
    // load.
    EXPECT_EQ(sub->MarkerText, "1.1");
  }
}

TEST_F(ItemsStream, WithoutBodiesAsksTheHost) {
  panelBytes = PanelBytes();
  // $F340 is $F343 with its two lowest bits clear, which leaves out class names and bodies.
  TItemsValue v(&sheet, 0xF340);
  Build(v);
  const std::string golden = Golden(1);
  EXPECT_EQ(test::Save(v), golden);
  TItemsValue back(&sheet, 0xF340);
  back.Pictures["photo"] = jpgBytes;
  back.Pictures["c:\\p.jpg"] = jpgBytes;
  // The BMP item has an empty text, so the host is asked for it under an empty name.
  back.Pictures[""] = bmpBytes;
  ASSERT_TRUE(test::Load(back, golden));
  // The JPEG was asked by its text, then again by its file name; the control by its text.
  EXPECT_EQ(back.Asked, (std::vector<AnsiString>{"", "photo", "ctl"}));
  EXPECT_EQ(test::Save(back), golden);
}

TEST_F(ItemsStream, RecordEdgeCases) {
  TItemsValue v(&sheet, 0xF343);
  const std::string V = "-8 1 1\r\n";
  // Ok is the result of the load, Items the count left afterwards and Warnings the exact bits in
  // Extra. The pairs with one stream and two outcomes differ by one option bit: 4 skips an unknown
  // graphic class, $20 repairs an image index, 8 skips an unreadable control. The warning bit is
  // raised either way; the option decides whether the load goes on.
  struct Case {
    const char* Name;
    std::string Stream;
    Integer Native;
    bool Ok;
    Integer Items;
    Word Warnings;
  } cases[] = {
      {"rule without parameter", V + "-1 0 0 0 0 0\r\n", 0xF343, true, 1, 0},
      {"rule with a short parameter", V + "-1 0 0 0 0 0 1 2\r\n", 0xF343, false, 0, 0},
      {"rule record with a stray line", V + "-1 1 0 0 0 0 255 0 1\r\nx\r\n", 0xF343, true, 1, 0},
      {"unknown graphic class", V + "-3 3 0 0 0 0 0\r\n\r\nTNoSuch\r\n00\r\n", 0xF343, false, 0, 1},
      {"unknown graphic class skipped", V + "-3 3 0 0 0 0 0\r\n\r\nTNoSuch\r\n00\r\n", 0xF347, true, 0, 1},
      {"broken hexadecimal body", V + "-3 3 0 0 0 0 0\r\n\r\nTBitmap\r\n0G\r\n", 0xF343, false, 0, 0},
      {"undecodable picture", V + "-3 3 0 0 0 0 0\r\n\r\nTBitmap\r\n4142\r\n", 0xF343, true, 1, 0x40},
      {"image index out of range", V + "-6 1 0 0 0 0 7 9\r\n\r\n", 0xF343, false, 0, 0x08},
      {"image index repaired", V + "-6 1 0 0 0 0 7 9\r\n\r\n", 0xF363, true, 1, 0x08},
      {"bullet without image list", V + "-6 1 0 0 0 0 8 0\r\n\r\n", 0xF343, true, 0, 0},
      {"hotspot without hot index", V + "-4 1 0 0 0 0 7 2\r\nx\r\n", 0xF343, true, 1, 0},
      {"marker with three numbers", V + "-11 0 0 0 0 0 0 0 1\r\n", 0xF343, false, 0, 0},
      {"marker list past the styles", V + "-11 0 0 0 0 0 9 0 1 0\r\n", 0xF343, true, 2, 0x04},
      {"control of an unknown class", V + "-5 3 0 0 0 0 0\r\n\r\nTNoSuch\r\n00\r\n", 0xF343, false, 0, 0},
      {"control block unreadable", V + "-5 3 0 0 2 0 0\r\n\r\nTTestPanel\r\n" + Block("xyz"), 0xF343, false, 0, 0x02},
      {"control block unreadable skipped", V + "-5 3 0 0 2 0 0\r\n\r\nTTestPanel\r\n" + Block("xyz"), 0xF34B, true, 0, 0x02},
      {"picture width not a number", V + "-3 2 0 0 1 0 0\r\nx\r\nwidth=abc\r\n", 0xF343, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TItemsValue d(&sheet, c.Native);
    EXPECT_EQ(test::Load(d, c.Stream), c.Ok);
    EXPECT_EQ(d.ItemCount(), c.Items);
    EXPECT_EQ(d.Extra, c.Warnings);
  }
  // A rule header without parameter: colour clNone, style 0, width 1.
  TItemsValue d(&sheet, 0xF343);
  ASSERT_TRUE(test::Load(d, V + "-1 0 0 0 0 0\r\n"));
  auto* rule = dynamic_cast<TKxBreakElement*>(d.GetItem(0));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->Color, clNone);
  EXPECT_EQ(rule->LineStyle, 0);
  EXPECT_EQ(rule->LineWidth, 1);
  // The undecodable picture shows the style sheet's invalid picture.
  ASSERT_TRUE(test::Load(d, V + "-3 3 0 0 0 0 0\r\n\r\nTBitmap\r\n4142\r\n"));
  // Item 0 is now the picture, so the second load replaced the rule instead of adding to it, and
  // the rule pointer above must not be used any more.
  auto* pic = dynamic_cast<TKxPictureEle*>(d.GetItem(0));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetPicture()->GetWidth(), sheet.GetInvalidPicture()->GetWidth());
}

// A document stream may carry the markers of the list it continues: read under $2000 in whole
// document loads, their list numbers mapped; a damaged record fails the read.
TEST_F(ItemsStream, CarriedMarkers) {
  TItemsValue source(&sheet);
  TFlagers list;
  auto* m = new TFlager();
  // Start value 4, level 1, list 0. Counter is set separately to 6, a value that differs from the
  // start, so the checks below can tell the two apart.
  m->Init(&source, true, 4, 1, 0);
  m->Counter = 6;
  list.Items = {m};
  const std::string hex = WriteMarkerListHex(list);
  // The markers are released once their bytes are in the hexadecimal text, and m is not used after
  // this.
  list.FreeAll();
  const std::string V = "-8 1 1\r\n";
  TItemsValue v(&sheet, 0xF343);  // $2000 among the options
  ASSERT_TRUE(test::Load(v, V + "-9 2 0 0 0 0 6\r\n\r\n" + hex + "\r\n0 1 0 0 0 0\r\nA\r\n"));
  ASSERT_EQ(v.Carried.Count(), 1);
  auto* carried = dynamic_cast<TFlager*>(v.Carried.GetItem(0));
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->Level, 1);
  EXPECT_EQ(carried->StartFrom, 4);
  EXPECT_EQ(carried->Counter, 6);
  // Without $2000 the record is passed over: the load succeeds and nothing is carried.
  TItemsValue without(&sheet, 0xD343);
  ASSERT_TRUE(test::Load(without, V + "-9 2 0 0 0 0 6\r\n\r\n" + hex + "\r\n"));
  EXPECT_EQ(without.Carried.Count(), 0);
  // Twenty hexadecimal digits are ten bytes, so the list breaks off in the middle while the digits
  // themselves stay valid.
  EXPECT_FALSE(test::Load(v, V + "-9 2 0 0 0 0 6\r\n\r\n" + hex.substr(0, 20) + "\r\n"));
}

// A marker's text is built from a table of one text per level number: a list style section with
// more levels than that, or a marker (item or carried) at a level past it, is a damaged record.
TEST_F(ItemsStream, ListLevelsPastTheTableAreRefused) {
  // These hooks are shared beyond this test, so the present ones are copied here and put back in
  // the last line.
  const TStyleSectionHooks saved = StyleSectionHooks();
  InstallStyleSectionHooks();
  // Writes a collection holding one list with the given number of levels, as a -9 record of type
  // 4: a name line, then the collection in hexadecimal.
  auto listSection = [](Integer levels) {
    TCusDataLists lists(nullptr, TCusDataList::StaticClass());
    TCusDataList* list = lists.Add();
    for (Integer k = 0; k < levels; ++k) list->Levels()->Add()->ListType = rtOne;
    TMemoryStream ms;
    WriteCollection(ms, &lists);
    return "-9 2 0 0 0 0 4\r\nsheet\r\n" + StrToHex(ms.Bytes()) + "\r\n";
  };
  auto marker = [](Integer level) {
    return "-11 0 0 0 0 0 0 " + std::to_string(level) + " 1 0\r\n0 1 -1 1 0 0\r\nx\r\n";
  };
  auto carried = [](Integer level) {
    TFlagers list;
    auto* m = new TFlager();
    m->Init(nullptr, false, 1, level, 0);
    list.Items = {m};
    const std::string hex = WriteMarkerListHex(list);
    list.FreeAll();
    return "-9 2 0 0 0 0 6\r\n\r\n" + hex + "\r\n";
  };
  const std::string V = "-8 1 1\r\n";
  // The table has 256 entries, so level 255 is the last accepted and 256 the first refused. The
  // carried marker at 255 loads although its list has just 2 levels: the limit is the table's
  // size, not the list's. -1 means no level and passes, while -5 is refused.
  struct Case {
    const char* Name;
    std::string Stream;
    bool Ok;
  } cases[] = {
      {"256 levels, markers on the last two", V + listSection(256) + marker(254) + marker(255), true},
      {"300 levels, markers past the table", V + listSection(300) + marker(280) + marker(299), false},
      {"marker level 256", V + listSection(2) + marker(256), false},
      {"marker level below -1", V + listSection(2) + marker(-5), false},
      {"marker without a level", V + listSection(2) + marker(-1), true},
      {"carried marker level 256", V + listSection(2) + carried(256), false},
      {"carried marker level 255", V + listSection(2) + carried(255), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The streams bring list styles of their own, so a new sheet for each case keeps one case's
    // lists out of the next.
    TFormat own;
    test::FillItemsSheet(own);
    TItemsValue v(&own, 0xF343);
    EXPECT_EQ(test::Load(v, c.Stream), c.Ok);
  }
  TFormat own;
  test::FillItemsSheet(own);
  TItemsValue v(&own, 0xF343);
  ASSERT_TRUE(test::Load(v, V + listSection(256) + marker(254) + marker(255)));
  // Items 0 and 1 are the level 254 marker and its text, so item 2 is the marker on level 255.
  auto* last = dynamic_cast<TFlager*>(v.GetItem(2));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->MarkerText, "\xb7");
  StyleSectionHooks() = saved;
}

TEST_F(ItemsStream, TransparentBitmapLines) {
  TItemsValue v(&sheet, 0xF340);
  auto g = LoadGraphic(std::make_unique<TBitmap>(), bmpBytes);
  auto* bmp = static_cast<TBitmap*>(g.get());
  bmp->SetTransparent(true);
  auto* pic = TKxPictureEle::New(0, std::move(g), &v);
  // The count has to agree with the lines WritePropLines writes, because the record header tells
  // the reader how many lines follow. The colour line appears only in fixed mode, which raises the
  // count from 2 to 3.
  EXPECT_EQ(pic->GetPropLineCount(), 2);
  TMemoryStream ms;
  pic->WritePropLines(ms, &v);
  EXPECT_EQ(ms.Bytes(), "transparent=1\r\ntmode=0\r\n");
  static_cast<TBitmap*>(pic->GetPicture())->SetTransparentMode(tmFixed);
  static_cast<TBitmap*>(pic->GetPicture())->SetTransparentColor(0xFF);
  TMemoryStream ms2;
  pic->WritePropLines(ms2, &v);
  EXPECT_EQ(ms2.Bytes(), "transparent=1\r\ntmode=1\r\ntcolor=255\r\n");
  EXPECT_EQ(pic->GetPropLineCount(), 3);
  // A picture that holds no bitmap refuses the bitmap keys.
  auto* jpg = TKxPictureEle::New(0, LoadGraphic(std::make_unique<TJPEGImage>(), jpgBytes), &v);
  EXPECT_FALSE(jpg->SetIntProp(6, 1));
  Integer value = 0;
  EXPECT_FALSE(jpg->GetIntProp(7, value));
  // Neither item was inserted into the document, so both are deleted here.
  delete pic;
  delete jpg;
}

// Damaged item records (pictures, controls, bullets, markers) never crash the reader, and
// whatever it read writes out again.
TEST_F(ItemsStream, MutatedItemRecordsNeverCrash) {
  panelBytes = PanelBytes();
  std::vector<std::string> seeds;
  // One seed for each body form: binary blocks, hexadecimal and no bodies.
  for (Integer native : {0xF343, 0xF303, 0xF340}) {
    TItemsValue v(&sheet, native);
    Build(v);
    seeds.push_back(test::Save(v));
  }
  test::RunFuzzMutations(seeds, 3000, [&](const std::string& bytes) {
    // $2C joins the bits $20, 8 and 4, so the first pass reads on past damage that stops the
    // second. The load's result is ignored on purpose: after a refused read, saving what remains
    // must work too.
    for (Integer native : {0xF343 | 0x2C, 0xF343}) {
      TItemsValue v(&sheet, native);
      test::Load(v, bytes);
      test::Save(v);
    }
  });
}

}  // namespace
}  // namespace kx
