// Drawing objects in component streams: the "P" and "S" properties byte for byte, owned lists
// and their change protocol, the figure carrier, fonts of old files, damaged streams, files and
// the clipboard.
#include <gtest/gtest.h>

#include "DrawTestClasses.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "support/TempDir.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

class DrawObjects : public ::testing::Test {
 protected:
  // Reading creates items from the class names in the stream, so the test classes must be
  // registered before any test reads. Repeated calls register the tests' own classes once.
  void SetUp() override { RegisterDrawTestClasses(); }
};

// Counts ItemAdded and Changed calls.
class TCountingList : public TSameComponentList {
 public:
  using TSameComponentList::TSameComponentList;
  Integer Added = 0, ChangedCalls = 0;
  void ItemAdded(TMyPersistent*) override { ++Added; }
  // The count rises before the base call, so a call that the base class cuts short because the
  // list is updating is counted too.
  void Changed() override {
    ++ChangedCalls;
    TSameComponentList::Changed();
  }
};

// The holder takes the list over and frees it on return, so pointers to its items must not be used
// after this call.
std::string HolderBytes(std::unique_ptr<TMyPersistent> items) {
  TTestHolder h(nullptr);
  h.Items = std::move(items);
  return StreamBytes(&h);
}

std::unique_ptr<TMyPersistent> NewUndoList() { return std::make_unique<TUndoSaveComponentList>(nullptr); }
std::unique_ptr<TMyPersistent> NewSameList() { return std::make_unique<TSameComponentList>(nullptr); }

// The s suffix keeps the closing zero byte, the empty component name, which a plain literal would
// lose. The header is 4 + 1 + 11 + 1 = 17 bytes.
const std::string kHeader = "TPF0\x0bTTestHolder\x00"s;

TEST_F(DrawObjects, EmptyListsStoreTheirMinimalRecords) {
  // P is an opening 01 and a closing 00 with no items between. S is a binary value (0a) with the
  // four-byte size 4 and the four-byte item count 0; the last two zero bytes end the holder's
  // properties and its child components.
  EXPECT_EQ(HolderBytes(NewUndoList()),
            kHeader + "\x07Items.P\x01\x00\x07Items.S\x0a\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00"s);
  // Here P is an integer (02) with value 0 instead of an open list, while S is the same as above.
  EXPECT_EQ(HolderBytes(NewSameList()),
            kHeader + "\x07Items.P\x02\x00\x07Items.S\x0a\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00"s);
}

TEST_F(DrawObjects, ItemsTravelByClassNameWithTheirRecords) {
  auto list = std::make_unique<TUndoSaveComponentList>(nullptr);
  auto* cap = new TCapPersistent(nullptr);
  cap->Text = "abc";
  list->Add(cap, false);
  std::string bytes = HolderBytes(std::move(list));
  // Each item in P is its class name as a string (06, length, letters) followed by its own fields,
  // and 00 closes the list. The literal is split before abc because those letters are hex digits
  // and would be taken into the \x03 escape.
  std::string p = "\x07Items.P\x01\x06\x0eTCapPersistent\x06\x04" + Utf8ToAnsi("编号") + "\x06\x03" "abc\x00"s;
  EXPECT_EQ(bytes.substr(kHeader.size(), p.size()), p);
  // The item adds no binary data, so S holds just the item count, now 1.
  EXPECT_EQ(bytes.substr(kHeader.size() + p.size()),
            "\x07Items.S\x0a\x04\x00\x00\x00\x01\x00\x00\x00\x00\x00"s);
}

std::unique_ptr<TMyPersistent> RichList() {
  auto list = std::make_unique<TUndoSaveComponentList>(nullptr);
  auto* bar = new TTestBar(nullptr);
  // 300 letters exceed the 255 that a one-byte length can give, so the other string form is
  // needed.
  bar->Name = std::string(300, 'n');  // a long string
  bar->Length = 42.5;
  bar->Angle = 30;
  bar->Pen.SetStyle(psDashDot);
  // 70000 does not fit in 16 bits, which forces a wider integer into the stream.
  bar->Pen.SetWidth(70000);
  bar->Brush.SetStyle(bsDiagCross);
  bar->Tag = 0x01020304;
  list->Add(bar, true);
  auto* nested = new TSameComponentList(nullptr);
  // AddNew creates an item of ItemClass, so the class is set first.
  nested->ItemClass = TTestBar::StaticClass();
  nested->AddNew();
  static_cast<TTestBar*>(nested->GetItem(0))->Tag = 7;
  list->Add(nested, true);
  list->Add(new TCapPersistent(nullptr), true);
  return list;
}

TEST_F(DrawObjects, WriteReadWriteGivesTheSameBytes) {
  std::string bytes = HolderBytes(RichList());
  EXPECT_EQ(Rewritten(bytes, NewUndoList), bytes);
  TTestHolder h(nullptr);
  // The stream fills a list that is already there, so Items is set before reading.
  h.Items = NewUndoList();
  TMemoryStream m(bytes);
  ReadComponent(m, &h);
  auto* list = static_cast<TUndoSaveComponentList*>(h.Items.get());
  ASSERT_EQ(list->GetCount(), 3);
  auto* bar = dynamic_cast<TTestBar*>(list->GetItem(0));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Name.size(), 300u);
  EXPECT_EQ(bar->Tag, 0x01020304);
  EXPECT_EQ(bar->Pen.GetStyle(), psDashDot);
  // Reading makes the list the owner, unlike the adding in RichList, where an item without an
  // owner stays without one.
  EXPECT_EQ(bar->Owner, list);
  auto* nested = dynamic_cast<TSameComponentList*>(list->GetItem(1));
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(static_cast<TTestBar*>(nested->GetItem(0))->Tag, 7);
}

TEST_F(DrawObjects, ReadingAppendsWithoutItemAdded) {
  auto src = std::make_unique<TCountingList>(nullptr);
  src->ItemClass = TCapPersistent::StaticClass();
  src->AddNew();
  // Indexes outside the list are accepted, so both calls insert and Added reaches 3 with the
  // AddNew before them.
  src->InsertNew(-5);
  src->InsertNew(99);
  EXPECT_EQ(src->Added, 3);
  std::string bytes = HolderBytes(std::move(src));
  TTestHolder h(nullptr);
  auto* target = new TCountingList(nullptr);
  target->AddNew();
  h.Items.reset(target);
  TMemoryStream m(bytes);
  ReadComponent(m, &h);
  EXPECT_EQ(target->GetCount(), 4);  // the old item stays
  // The one call comes from AddNew on the target; the three items read from the stream raise the
  // count without ItemAdded.
  EXPECT_EQ(target->Added, 1);
}

TEST_F(DrawObjects, ListEditingAndOwnership) {
  TUndoSaveComponentList a(nullptr), b(nullptr);
  auto* x = new TCapPersistent(nullptr);
  auto* y = new TCapPersistent(nullptr);
  a.Add(x, true);
  EXPECT_EQ(x->Owner, nullptr);  // an item without an owner is not adopted
  a.Add(y, false);
  a.Insert(-5, nullptr);  // an empty entry at the front
  EXPECT_EQ(a.GetItem(0), nullptr);
  a.Delete(0);  // frees nothing
  // Adoption needs an owner to take the item from, so x is given one by hand before it moves to
  // the other list.
  x->Owner = &a;
  b.Add(x, true);  // adoption takes it out of A
  EXPECT_EQ(x->Owner, &b);
  EXPECT_EQ(a.IndexOf(x), -1);
  // Index 99 is past the end and lands at 1, behind x. Insert makes the list the owner without
  // being asked.
  b.Insert(99, new TCapPersistent(nullptr));
  EXPECT_EQ(b.GetItem(1)->Owner, &b);
  b.Move(1, 0);
  EXPECT_EQ(b.GetItem(1), x);
  // Remove returns the index the item had, or -1 if it is not in the list. It does not free the
  // item, so the test deletes x itself.
  EXPECT_EQ(b.Remove(x), 1);
  EXPECT_EQ(b.Remove(x), -1);
  delete x;
  EXPECT_THROW(b.GetItem(5), EListError);
  TTxCollectFound f(nullptr);
  f.AddNew();
  static_cast<TCapPersistent*>(f.GetItem(0))->Text = "t";
  AnsiString s;
  f.GetItemText(0, s);
  EXPECT_EQ(s, Utf8ToAnsi("编号") + " : t");
}

TEST_F(DrawObjects, ChangesStopAtAnUpdatingListAndCopiesHaveNoOwner) {
  TCountingList outer(nullptr);
  auto* inner = new TCountingList(&outer);
  inner->ItemClass = TCapPersistent::StaticClass();
  outer.Add(inner, false);
  inner->AddNew();
  inner->GetItem(0)->Changed();
  // Item -> inner (-> its items, which find it updating) -> outer (-> inner, which is updating).
  EXPECT_EQ(inner->ChangedCalls, 2);
  EXPECT_EQ(outer.ChangedCalls, 1);
  EXPECT_FALSE(inner->Updating);
  EXPECT_FALSE(outer.Updating);

  TUndoSaveComponentList copy(nullptr);
  auto rich = RichList();
  copy.Assign(rich.get());
  ASSERT_EQ(copy.GetCount(), 3);
  // Assign leaves the copied items without an owner, while reading from a stream sets it.
  EXPECT_EQ(copy.GetItem(0)->Owner, nullptr);
  EXPECT_EQ(static_cast<TTestBar*>(copy.GetItem(0))->Length, 42.5);
}

TEST_F(DrawObjects, FontGroupsOfOldFilesUseTheScreenResolution) {
  TMyFont font;
  font.Name = "x";
  font.Height = -13.5;
  font.Style = fsBold | fsItalic;
  TMemoryStream m;
  {
    // The writer goes out of scope before the stream is examined, so nothing it might still hold
    // back is missed.
    TWriter w(m);
    WriteFontGroup(w, font);
  }
  EXPECT_EQ(m.Bytes().substr(0, 6), "\x06\x01x\x02\x00\x02"s);
  m.SetPosition(0);
  TMyFont back;
  {
    TReader r(m);
    ReadFontGroup(r, back);
  }
  EXPECT_EQ(back.Height, -13.5);
  EXPECT_EQ(back.Style, fsBold | fsItalic);

  std::string old = "\x06\x01x\x02\x05\x02\x0c\x01"s;  // Name, Color 5, Size 12, Style bold
  // Old files store a size in points, which becomes a negative height of size * ppi / 72: 12 * 96
  // / 72 = 16 and 12 * 120 / 72 = 20.
  for (auto [ppi, height] : {std::pair{96, -16.0}, std::pair{120, -20.0}}) {
    ReadingFileVersion = 2.12;
    ScreenPixelsPerInch = ppi;
    TMemoryStream o(old);
    TReader r(o);
    TMyFont f;
    ReadFontGroup(r, f);
    EXPECT_EQ(f.Height, height);
    EXPECT_EQ(f.PixelsPerInch, ppi);
    EXPECT_EQ(f.Color, 5);
    EXPECT_EQ(f.Style, fsBold);
  }
  // Both values are globals that other tests share, so they are set back here. The checks above
  // are EXPECT, which lets the test run on to this point after a failed check.
  ReadingFileVersion = 3.01;
  ScreenPixelsPerInch = 96;
}

TEST_F(DrawObjects, DamagedStreamsFailWithoutLeftovers) {
  std::string good = HolderBytes(RichList());
  // If the pattern is not found, replace throws std::out_of_range, so a case cannot run on
  // undamaged bytes unnoticed.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // The replaced names keep correct length bytes, so it is the class lookup that fails. S is 16
  // (0x10) bytes long: count 3, the bar's tag, the nested count 1 and the nested tag, four bytes
  // each. With the two closing zeros, the cut of 20 bytes ends inside the size field of S.
  struct Case { std::string bytes; const char* what; } cases[] = {
      {replace("\x08TTestBar", "\x08TNoSuchB"), "an unregistered class"},
      {replace("\x0eTCapPersistent", "\x0bTTestHolder"), "a class that is no drawing object"},
      {replace("\x10\x00\x00\x00\x03\x00\x00\x00"s, "\x10\x00\x00\x00\x09\x00\x00\x00"s), "an S count beyond the items"},
      {good.substr(0, good.size() - 20), "a cut"},
  };
  for (const Case& c : cases) {
    TTestHolder h(nullptr);
    h.Items = NewUndoList();
    TMemoryStream m(c.bytes);
    EXPECT_THROW(ReadComponent(m, &h), Exception) << c.what;
  }
  // Nesting deeper than the reader's cap.
  std::string deep = kHeader + "\x07Items.P"s;
  // Each round opens a list and names another list as its first item, so every level sits inside
  // the one before.
  for (int i = 0; i < 100; ++i) deep += "\x01\x06\x16TUndoSaveComponentList"s;
  TTestHolder h(nullptr);
  h.Items = NewUndoList();
  TMemoryStream m(deep);
  EXPECT_THROW(ReadComponent(m, &h), EReadError);
}

TEST_F(DrawObjects, FigureCarrierStreamsAndCopies) {
  TMyList list(nullptr);
  auto a = std::make_unique<TTestBar>(nullptr);
  auto b = std::make_unique<TTestBar>(nullptr);
  a->Tag = 1;
  b->Tag = 2;
  // The carrier does not free its figures when it goes away, so the unique_ptrs keep them. Figures
  // created by reading need FreeFigures.
  list.Add(a.get());
  list.Add(b.get());
  list.Origin = Point(-3, 400);
  std::string bytes = StreamBytes(&list);
  EXPECT_EQ(bytes.substr(0, 16), "TPF0\x07TMyList\x00\x01P\x01"s);
  TMemoryStream m(bytes);
  std::unique_ptr<TComponent> c(ReadComponent(m, nullptr));
  auto* back = dynamic_cast<TMyList*>(c.get());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetCount(), 2);
  EXPECT_EQ(back->Origin, Point(-3, 400));
  EXPECT_EQ(static_cast<TTestBar*>(back->GetItem(1))->Tag, 2);
  EXPECT_EQ(back->GetItem(0)->Owner, nullptr);
  EXPECT_EQ(StreamBytes(back), bytes);
  back->FreeFigures();

  TMyList copy(nullptr);
  copy.Origin = Point(9, 9);
  copy.Assign(&list);
  EXPECT_EQ(copy.GetCount(), 2);
  // Assign copies the figures but leaves the target's own Origin alone.
  EXPECT_EQ(copy.Origin, Point(9, 9));
  // A read that fails after the figures frees them (the sanitizer sees any leak).
  TMemoryStream cut(bytes.substr(0, bytes.size() - 3));
  EXPECT_THROW(std::unique_ptr<TComponent>(ReadComponent(cut, nullptr)), EReadError);
}

TEST_F(DrawObjects, ClipboardAndConfirmation) {
  TRecordingServices& services = InstallRecordingServices();
  EXPECT_FALSE(ClipboardHasFigures());
  TMyList list(nullptr);
  TTestBar bar(nullptr);
  list.Add(&bar);
  Clipboard().SetComponent(&list);
  EXPECT_TRUE(ClipboardHasFigures());
  TTestHolder other(nullptr);
  Clipboard().SetComponent(&other);
  EXPECT_FALSE(ClipboardHasFigures());
  // The root is a carrier, but its figure class is not registered. The check answers false instead
  // of letting the read error out.
  Clipboard().SetAsHandle(CF_COMPONENT(), "TPF0\x07TMyList\x00\x01P\x01\x06\x04TBad"s);
  EXPECT_FALSE(ClipboardHasFigures());

  // One answer is queued, so the first question gets OK and the second, with none left, counts as
  // refused.
  services.Dialogs.MessageAnswers.push_back(IDOK);
  EXPECT_TRUE(ConfirmMessage("delete?"));
  EXPECT_FALSE(ConfirmMessage("delete?"));
  EXPECT_EQ(services.Dialogs.Calls.back().Caption, "信息");
  EXPECT_EQ(services.Dialogs.Calls.back().Flags, Cardinal(MB_OKCANCEL | MB_ICONINFORMATION));
}

TEST_F(DrawObjects, LoadComponentFileReportsEveryFailureAlike) {
  TempDir dir;
  TTestHolder h(nullptr);
  h.Items = RichList();
  TMemoryStream m;
  WriteComponentRes(m, "X", &h);
  m.SaveToFile(dir / "good.res");
  TTestHolder back(nullptr);
  back.Items = NewUndoList();
  LoadComponentFile(dir / "good.res", &back);
  EXPECT_EQ(static_cast<TUndoSaveComponentList*>(back.Items.get())->GetCount(), 3);
  // The first 40 bytes are a file that opens but ends early, as opposed to one that is not there.
  WriteFileAtomic(dir / "cut.res", m.Bytes().substr(0, 40));
  for (const std::string& name : {dir / "missing.res", dir / "cut.res"}) {
    try {
      LoadComponentFile(name, &back);
      ADD_FAILURE() << name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "Error Format！");
    }
  }
}

}  // namespace
}  // namespace kx::test
