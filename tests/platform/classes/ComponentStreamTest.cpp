// The binary component stream: fixtures written by the Free Pascal compiler read into our classes
// and write back to the same bytes; every property kind survives write, read, write.
#include <gtest/gtest.h>

#include "FixtureClasses.h"
#include "support/TempDir.h"
#include "platform/classes/Filer.h"
#include "platform/classes/WholeText.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

class ComponentStream : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFixtureClasses(); }
};

std::string WriteRoot(TComponent* c) {
  TMemoryStream m;
  WriteComponent(m, c);
  return m.Bytes();
}

std::unique_ptr<TComponent> ReadRoot(const std::string& bytes, TComponent* into = nullptr) {
  TMemoryStream m(bytes);
  TComponent* c = ReadComponent(m, into);
  EXPECT_EQ(m.GetPosition(), m.GetSize());
  return std::unique_ptr<TComponent>(into ? nullptr : c);
}

void ExpectFixtureValues(TFixtureRoot& r) {
  EXPECT_EQ(r.GetName(), "Fixture");
  EXPECT_EQ(r.GetTag(), 7);
  EXPECT_EQ(r.Count, 300);
  EXPECT_EQ(r.Big, 12345678901234LL);
  EXPECT_EQ(r.Small64, -5);
  EXPECT_EQ(r.Caption, "Hello 'world'");
  EXPECT_EQ(r.LongText.size(), 320u);
  EXPECT_EQ(r.Kind, TFixtureKind::fkSecond);
  EXPECT_EQ(r.Options, foBold | foStrike);
  EXPECT_FALSE(r.Visible);
  EXPECT_TRUE(r.Enabled);
  EXPECT_EQ(r.Ratio, 1234.5625);
  EXPECT_EQ(r.Half, -0.375);
  EXPECT_EQ(r.Letter, 'Q');
  EXPECT_EQ(r.Part->Width, 70000);
  EXPECT_EQ(r.Part->Style, foItalic);
  EXPECT_EQ(r.Part->Caption, "part");
  EXPECT_EQ(r.Blob, std::string("\0\1\2\xff" "binary", 10));
  EXPECT_EQ(r.Numbers[0], -1);
  EXPECT_EQ(r.Numbers[1], 128);
  EXPECT_EQ(r.Numbers[2], -40000);
  ASSERT_EQ(r.Items->Count(), 3);
  auto* i0 = static_cast<TFixtureItem*>(r.Items->Items(0));
  auto* i1 = static_cast<TFixtureItem*>(r.Items->Items(1));
  auto* i2 = static_cast<TFixtureItem*>(r.Items->Items(2));
  EXPECT_EQ(i0->Caption, "first");
  EXPECT_EQ(i0->Value, -129);
  EXPECT_EQ(i0->Weight, 0.5);
  EXPECT_EQ(i0->Kind, TFixtureKind::fkFirst);
  EXPECT_EQ(i1->Caption, "");
  EXPECT_EQ(i2->Value, 2147483647);
  EXPECT_EQ(i2->Weight, 1e10);
  EXPECT_EQ(i2->Kind, TFixtureKind::fkThird);
  ASSERT_EQ(r.ComponentCount(), 2);
  auto* a = dynamic_cast<TFixtureChild*>(r.Components(0));
  auto* b = dynamic_cast<TFixtureChild*>(r.Components(1));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetName(), "ChildA");
  EXPECT_EQ(a->Level, 1);
  EXPECT_EQ(b->Level, 32767);
  EXPECT_EQ(b->Peer, a);  // the reference is resolved after reading
  EXPECT_EQ(a->LoadedCalls, 1);
  EXPECT_FALSE(r.HasState(csLoading | csReading));
  EXPECT_FALSE(a->HasState(csLoading | csReading));
}

TEST_F(ComponentStream, FpcComponentReadsAndWritesBackTheSameBytes) {
  std::string bytes = ReadFixture("fpc/component.bin");
  ASSERT_FALSE(bytes.empty());
  auto root = ReadRoot(bytes);
  auto* r = dynamic_cast<TFixtureRoot*>(root.get());
  ASSERT_TRUE(r);
  ExpectFixtureValues(*r);
  EXPECT_EQ(WriteRoot(r), bytes);

  // The same from a stream over bytes held elsewhere, and from a file (binary values are read
  // where they lie in memory, copied out of a file).
  TMemoryView view(bytes);
  std::unique_ptr<TComponent> fromView(ReadComponent(view, nullptr));
  ExpectFixtureValues(dynamic_cast<TFixtureRoot&>(*fromView));
  TempDir dir;
  WriteAll(dir / "component.bin", bytes);
  TFileStream file(dir / "component.bin", fmOpenRead);
  std::unique_ptr<TComponent> fromFile(ReadComponent(file, nullptr));
  ExpectFixtureValues(dynamic_cast<TFixtureRoot&>(*fromFile));
  EXPECT_EQ(file.GetPosition(), file.GetSize());
}

TEST_F(ComponentStream, FpcResourceAndCollectionWriteBackTheSameBytes) {
  std::string res = ReadFixture("fpc/resource.bin");
  TMemoryStream in(res);
  TFixtureRoot root(nullptr);
  ReadComponentRes(in, &root);
  ExpectFixtureValues(root);
  // The resource name is written in upper case; fpc keeps its case. The rest is identical.
  TMemoryStream out;
  WriteComponentRes(out, "TFixtureRoot", &root);
  std::string expected = res;
  expected.replace(3, 12, "TFIXTUREROOT");
  EXPECT_EQ(out.Bytes(), expected);

  std::string coll = ReadFixture("fpc/collection.bin");
  TOwnedCollection items(nullptr, TFixtureItem::StaticClass());
  TMemoryStream cin(coll);
  ReadCollection(cin, &items);
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(static_cast<TFixtureItem*>(items.Items(2))->Caption, "third");
  TMemoryStream cout;
  WriteCollection(cout, &items);
  EXPECT_EQ(cout.Bytes(), coll);
}

TEST_F(ComponentStream, EveryPropertyKindSurvivesWriteReadWrite) {
  TAllKinds src(nullptr);
  src.SetName("All");
  src.Int = -70000;
  src.Kind = TFixtureKind::fkThird;
  src.Options = foUnder | foWide;
  src.Letter = 'z';
  src.Flag = true;
  src.Huge = -(Int64(1) << 40);
  src.Dbl = 3.25;
  src.Ext = -1e300;
  src.Sgl = 1.5f;
  src.Money = 123456789;  // 12345.6789
  src.When = 45123.75;
  src.Text = std::string(300, 'x');
  src.Wide = u"\u5408\u540c";
  src.Color = 0x0000FF;      // written as clRed
  src.Charset = 134;         // GB2312_CHARSET
  src.Cursor = -21;          // crHandPoint
  src.Part->Width = 2;
  src.Part->Caption = "p";
  static_cast<TFixtureItem*>(src.Items->Add())->Caption = "i";
  auto* child = new TAllKinds(&src);
  child->SetName("Kid");
  child->Color = 0x123456;  // no name: an integer
  src.Ref = child;

  std::string first = WriteRoot(&src);
  EXPECT_NE(first.find(std::string("\x05" "Color\x07\x05" "clRed")), std::string::npos);
  EXPECT_NE(first.find(std::string("\x07" "Charset\x07\x0e" "GB2312_CHARSET")), std::string::npos);
  EXPECT_NE(first.find("\x04Wide\x12\x02\x00\x00\x00\x08\x54\x0c\x54"s), std::string::npos);
  auto back = ReadRoot(first);
  auto* b = dynamic_cast<TAllKinds*>(back.get());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Int, -70000);
  EXPECT_EQ(b->Huge, -(Int64(1) << 40));
  EXPECT_EQ(b->Ext, -1e300);
  EXPECT_EQ(b->Sgl, 1.5f);
  EXPECT_EQ(b->Money, 123456789);
  EXPECT_EQ(b->When, 45123.75);
  EXPECT_EQ(b->Wide, u"\u5408\u540c");
  EXPECT_EQ(b->Color, 0x0000FF);
  EXPECT_EQ(b->Charset, 134);
  EXPECT_EQ(b->Cursor, -21);
  ASSERT_EQ(b->ComponentCount(), 1);
  EXPECT_EQ(b->Ref, b->Components(0));
  EXPECT_EQ(static_cast<TAllKinds*>(b->Components(0))->Color, 0x123456);
  EXPECT_EQ(WriteRoot(b), first);
}

TEST_F(ComponentStream, DefaultsAreSkippedAndMissingPropertiesKeepConstructedValues) {
  TAllKinds plain(nullptr);
  // Only the items collection (always written) and Part's set (no default) appear.
  std::string bytes = WriteRoot(&plain);
  std::string expected = "TPF0\x09TAllKinds\x00\x0aPart.Style\x0b\x00\x05Items\x0e\x00\x00\x00"s;
  EXPECT_EQ(bytes, expected);

  TAllKinds target(nullptr);
  target.Int = 99;
  target.Text = "kept";
  target.Charset = 0;  // differs from the declared default; the stream does not name it
  ReadRoot(bytes, &target);
  EXPECT_EQ(target.Int, 99);
  EXPECT_EQ(target.Text, "kept");
  EXPECT_EQ(target.Charset, 0);
}

TEST_F(ComponentStream, StringsOfEveryEncodingAreAccepted) {
  // Text as String, LString, WString and UTF8String read into ANSI and wide properties.
  struct Case {
    std::string value;
  };
  const std::string head = std::string("TPF0\x09TAllKinds\x00", 15);
  const std::string tail = std::string("\x00\x00", 2);
  const Case cases[] = {
      {std::string("\x06\x02", 2) + "\xba\xcf"},                        // String, GBK
      {std::string("\x0c\x02\x00\x00\x00", 5) + "\xba\xcf"},           // LString
      {std::string("\x12\x01\x00\x00\x00\x08\x54", 7)},                // WString U+5408
      {std::string("\x14\x03\x00\x00\x00", 5) + "\xe5\x90\x88"},       // UTF8String
  };
  for (const Case& c : cases) {
    TAllKinds a(nullptr);
    ReadRoot(head + "\x04Text" + c.value + "\x04Wide" + c.value + tail, &a);
    EXPECT_EQ(a.Text, "\xba\xcf");
    EXPECT_EQ(a.Wide, u"\u5408");
  }
}

// A text kept whole is stored alike whether it is held in its field's form (the marker byte and
// UTF-8 in a GBK field) or as a GBK form with the whole form beside: a text GBK holds as its GBK
// String, byte for byte, any other as a UTF8String, which a reader of plain strings narrows to
// GBK ("#" for each letter GBK lacks). Both forms read back what was written, and take a UTF-16
// value of another writer whole.
TEST_F(ComponentStream, BothWholeTextFormsAreStoredAlike) {
  struct Case {
    std::u16string Text;
    std::string Bytes;
  };
  const Case cases[] = {
      {u"", std::string("\x06\x00", 2)},
      {u"合", std::string("\x06\x02", 2) + "\xba\xcf"},
      {u"合😀", std::string("\x14\x07\x00\x00\x00", 5) + "\xe5\x90\x88\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Text));
    TMemoryStream inPlace, beside;
    TWriter(inPlace).WriteWholeText(WholeText(c.Text));
    AnsiString ansi;
    WideString whole;
    SetWholeText(ansi, whole, c.Text);
    TWriter besideWriter(beside);
    WriteWholeText(besideWriter, ansi, whole);
    EXPECT_EQ(inPlace.Bytes(), c.Bytes);
    EXPECT_EQ(beside.Bytes(), c.Bytes);

    inPlace.SetPosition(0);
    EXPECT_EQ(TReader(inPlace).ReadWholeText(), WholeText(c.Text));
    beside.SetPosition(0);
    AnsiString ansiBack = "x";
    WideString wholeBack = u"x";
    TReader besideReader(beside);
    ReadWholeText(besideReader, ansiBack, wholeBack);
    EXPECT_EQ(ansiBack, ansi);
    EXPECT_EQ(wholeBack, whole);
    EXPECT_EQ(WholeText(ansiBack, wholeBack), c.Text);
    beside.SetPosition(0);
    EXPECT_EQ(TReader(beside).ReadString(), WideToAnsi(c.Text));
  }
  // UTF-16 from another writer; a GBK value is taken as its bytes.
  TMemoryStream utf16(std::string("\x12\x03\x00\x00\x00\x08\x54\x3d\xd8\x00\xde", 11));
  EXPECT_EQ(TReader(utf16).ReadWholeText(), "\xFF" + WideToUtf8(u"合😀"));
  utf16.SetPosition(0);
  AnsiString ansi;
  WideString whole;
  TReader reader(utf16);
  ReadWholeText(reader, ansi, whole);
  EXPECT_EQ(ansi, "\xba\xcf#");
  EXPECT_EQ(whole, u"合😀");
  TMemoryStream gbk(std::string("\x06\x02\xba\xcf", 4));
  EXPECT_EQ(TReader(gbk).ReadWholeText(), "\xba\xcf");
  // A string value beginning with the marker byte is no GBK text and no whole form either: read
  // as GBK reads it, so that it reads, writes and reads again the same.
  TMemoryStream marked(std::string("\x06\x04\xff\x61\xba\xcf", 6));
  const AnsiString field = TReader(marked).ReadWholeText();
  EXPECT_FALSE(IsWholeTextUtf8(field));
  EXPECT_EQ(field.substr(1), "\x61\xba\xcf");
  TMemoryStream again;
  TWriter(again).WriteWholeText(field);
  again.SetPosition(0);
  EXPECT_EQ(TReader(again).ReadWholeText(), field);
}

TEST_F(ComponentStream, UnknownPropertyCanBeSkippedThroughOnError) {
  std::string bytes = "TPF0\x09TAllKinds\x00\x05" "Bogus\x01\x02\x05\x06\x01x\x00\x03Int\x02\x09\x00\x00"s;
  TAllKinds a(nullptr);
  TMemoryStream m(bytes);
  TReader reader(m);
  std::vector<std::string> errors;
  reader.OnError = [&](TReader&, const std::string& msg, bool& handled) {
    errors.push_back(msg);
    handled = true;
  };
  reader.ReadRootComponent(&a);
  EXPECT_EQ(errors, std::vector<std::string>{"Property Bogus does not exist"});
  EXPECT_EQ(a.Int, 9);
}

TEST_F(ComponentStream, IntegersUseTheSmallestWidth) {
  struct Case {
    Int64 value;
    std::string bytes;
  };
  const Case cases[] = {
      {0, std::string("\x02\x00", 2)},
      {-128, "\x02\x80"},
      {128, std::string("\x03\x80\x00", 3)},
      {-32769, std::string("\x04\xff\x7f\xff\xff", 5)},
      {Int64(1) << 31, std::string("\x13\x00\x00\x00\x80\x00\x00\x00\x00", 9)},
  };
  for (const Case& c : cases) {
    TMemoryStream m;
    TWriter w(m);
    w.WriteInteger(c.value);
    EXPECT_EQ(m.Bytes(), c.bytes) << c.value;
    m.SetPosition(0);
    TReader r(m);
    EXPECT_EQ(r.ReadInt64(), c.value);
  }
}

TEST_F(ComponentStream, ResourceHeaderLayout) {
  TAllKinds a(nullptr);
  TMemoryStream m;
  WriteComponentRes(m, "tAllKinds", &a);
  std::string bytes = m.Bytes();
  std::string head = std::string("\xff\x0a\x00TALLKINDS\x00\x30\x10", 15);
  ASSERT_GE(bytes.size(), head.size() + 4);
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  uint32_t size = Byte(bytes[15]) | Byte(bytes[16]) << 8 | Byte(bytes[17]) << 16 | uint32_t(Byte(bytes[18])) << 24;
  EXPECT_EQ(size, bytes.size() - 19);
  EXPECT_EQ(bytes.substr(19, 4), "TPF0");
}

TEST_F(ComponentStream, FilerFlagPrefixIsReadAndChildPositionSkipped) {
  // $F2 (child position) with position 3 before a child.
  std::string bytes = "TPF0\x0cTFixtureRoot\x00\x0c" "EmptyOptions\x0b\x00\x00"s +
                      "\xf2\x02\x03\x0dTFixtureChild\x01" "C\x05Level\x02\x04\x00\x00\x00"s;
  auto root = ReadRoot(bytes);
  ASSERT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(static_cast<TFixtureChild*>(root->Components(0))->Level, 4);
}

}  // namespace
}  // namespace kx::test
