/*
 * Checks TStringList as a sorted or unsorted list of lines, as a name=value table, as delimited
 * text and as an owner of objects. Most tests fill a list through one form, such as SetText or
 * SetCommaText, and read it back through Lines or the matching getter. Strings are handled as
 * bytes, so text in a non-UTF-8 encoding must pass through unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/Strings.h"
#include "support/TempDir.h"
#include "platform/rtl/StringList.h"

using namespace kx;

namespace {

using test::Lines;

using V = std::vector<std::string>;

// Counts its live instances in an int owned by the test, which must outlive them. The count shows
// whether a list freed its objects.
struct Counted : TObject {
  explicit Counted(int& alive) : alive_(alive) { ++alive_; }
  ~Counted() override { --alive_; }
  int& alive_;
};

}  // namespace

TEST(StringList, SortedWithDuplicateModes) {
  TStringList list;
  list.SetSorted(true);
  list.Add("pear");
  list.Add("Apple");
  list.Add("fig");
  EXPECT_EQ(Lines(list), (V{"Apple", "fig", "pear"}));

  EXPECT_EQ(list.Add("APPLE"), 0);  // dupIgnore: the existing line's index
  EXPECT_EQ(list.GetCount(), 3);
  list.SetDuplicates(dupError);
  try {
    list.Add("Fig");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, "String list does not allow duplicates");
  }
  list.SetDuplicates(dupAccept);
  list.Add("fig");
  EXPECT_EQ(Lines(list), (V{"Apple", "fig", "fig", "pear"}));

  Integer index = -1;
  EXPECT_TRUE(list.Find("FIG", index));
  // Of equal lines, Find gives the first: fig stands at 1 and 2.
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find("kiwi", index));
  // On a miss the index is where the line would go: kiwi sorts after the fig at 2 and before pear,
  // hence 3.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.IndexOf("PEAR"), 3);
  // A sorted list refuses to have a line placed by index, since that could break the order Find
  // depends on.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.Put(0, "x"), EStringListError);

  // Case-sensitive: ASCII order puts capitals first.
  TStringList cs;
  cs.SetCaseSensitive(true);
  cs.SetSorted(true);
  cs.Add("b");
  cs.Add("B");
  cs.Add("a");
  EXPECT_EQ(Lines(cs), (V{"B", "a", "b"}));
  EXPECT_EQ(cs.IndexOf("A"), -1);
}

TEST(StringList, IndexErrorsAndCustomSort) {
  TStringList list;
  list.Add("a");
  try {
    list.Get(1);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, "List index out of bounds (1)");
  }
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);

  list.SetCommaText("10,9,100,1");
  // The callback gets two indices, not strings, and fetches the lines itself. Comparing as numbers
  // puts 9 before 10, where text order would put it last.
  list.CustomSort([](TStringList* l, Integer a, Integer b) {
    return std::stoi(l->Get(a)) - std::stoi(l->Get(b));
  });
  EXPECT_EQ(Lines(list), (V{"1", "9", "10", "100"}));
  // An inconsistent comparison leaves a permutation of the lines, nothing worse.
  list.CustomSort([](TStringList*, Integer, Integer) { return -1; });
  EXPECT_EQ(list.GetCount(), 4);
}

TEST(StringList, NamesAndValues) {
  TStringList list;
  // Four lines: a plain pair, an empty value, a line without a separator, and one with two
  // separators, which splits at the first so that its value is a=b.
  list.SetText("Name=Zhang\r\nEmpty=\r\nnovalue\r\nExpr=a=b\r\n");
  EXPECT_EQ(list.Names(0), "Name");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.GetValue("name"), "Zhang");
  EXPECT_EQ(list.GetValue("expr"), "a=b");
  // A line without a separator has neither name nor value; both read as empty.
  EXPECT_EQ(list.GetValue("novalue"), "");
  EXPECT_EQ(list.ValueFromIndex(2), "");
  EXPECT_EQ(list.IndexOfName("EMPTY"), 1);

  list.SetValue("Name", "Li");
  list.SetValue("New", "1");
  list.SetValue("Empty", "");  // an empty value deletes the line
  EXPECT_EQ(Lines(list), (V{"Name=Li", "novalue", "Expr=a=b", "New=1"}));

  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Add("b=2");
  sorted.Add("c=3");
  // SetValue works on a sorted list even though Put does not, and the new a=1 lands in its sorted
  // place, not at the end.
  sorted.SetValue("b", "9");
  sorted.SetValue("a", "1");
  EXPECT_EQ(Lines(sorted), (V{"a=1", "b=9", "c=3"}));

  list.SetNameValueSeparator(':');
  list.SetText("k:v");
  EXPECT_EQ(list.GetValue("K"), "v");
}

TEST(StringList, TextLineBreaks) {
  // CR, LF and CRLF each end one line, so LF followed by CR is two breaks with an empty line
  // between. A break at the very end starts no further line.
  struct {
    std::string text;
    V lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},
  };
  TStringList list;
  for (const auto& c : cases) {
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
  list.SetText("x\ny");
  // Whatever breaks came in, the text goes out with CRLF after every line, the last included.
  EXPECT_EQ(list.GetText(), "x\r\ny\r\n");
}

TEST(StringList, DelimitedTextQuoting) {
  // A lone empty line is written as a pair of quotes, because bare empty text already stands for a
  // list with no lines. Among other lines an empty one needs no quotes.
  struct {
    V lines;
    std::string comma;
  } out[] = {
      {{"a", "b c", "d,e", "say \"hi\"", ""}, "a,\"b c\",\"d,e\",\"say \"\"hi\"\"\","},
      {{""}, "\"\""},
      {{}, ""},
      {{"\xD6\xD0\xCE\xC4", "x"}, "\xD6\xD0\xCE\xC4,x"},  // ANSI bytes pass unquoted
  };
  TStringList list;
  for (const auto& c : out) {
    list.Clear();
    for (const auto& s : c.lines) list.Add(s);
    EXPECT_EQ(list.GetCommaText(), c.comma);
  }

  // The reverse direction also accepts loose input: an unclosed quote runs to the end of the text,
  // and a closing quote ends the item even when no delimiter follows.
  struct {
    std::string text;
    V lines;
  } in[] = {
      {"a,\"b c\",\"d,e\",\"say \"\"hi\"\"\",", {"a", "b c", "d,e", "say \"hi\"", ""}},
      {"a b", {"a", "b"}},                // a blank separates outside quotes
      {"  a , b  ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {",", {"", ""}},
      {"\"unclosed, rest", {"unclosed, rest"}},
      {"\"a\"b", {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : in) {
    list.SetCommaText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }

  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  // With the quote character changed, a doubled apostrophe inside quotes stands for one.
  list.SetDelimitedText("Value;'a b';'it''s'");
  EXPECT_EQ(Lines(list), (V{"Value", "a b", "it's"}));
  EXPECT_EQ(list.GetDelimitedText(), "Value;'a b';'it''s'");
}

TEST(StringList, ObjectsOwnershipAndEvents) {
  int alive = 0;
  {
    // Passing true makes the list own its objects: Delete frees one at once, and the destructor
    // frees the rest.
    TStringList owned(true);
    owned.AddObject("a", new Counted(alive));
    owned.AddObject("b", new Counted(alive));
    owned.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);

  // Lives on the stack and counts as one, so a list that freed it in Clear would bring the count
  // to zero.
  Counted kept(alive);
  TStringList list;
  list.AddObject("x", &kept);
  EXPECT_EQ(list.GetObject(0), &kept);
  EXPECT_EQ(list.IndexOfObject(&kept), 0);
  list.Clear();  // not owned: not freed
  EXPECT_EQ(alive, 1);

  int changing = 0, changed = 0;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changing;
  };
  list.OnChange = [&](TObject*) { ++changed; };
  list.Add("1");
  list.Add("2");
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  // Holds back OnChange until EndUpdate, so the two edits inside add one call to each counter, not
  // two.
  list.BeginUpdate();
  list.Add("3");
  list.Delete(0);
  EXPECT_EQ(changed, 2);
  list.EndUpdate();
  EXPECT_EQ(changing, 3);
  EXPECT_EQ(changed, 3);

  TStringList copy;
  copy.Add("old");
  // Assign replaces the old content, while AddStrings below appends to it, giving 2 + 2 lines.
  copy.Assign(list);
  EXPECT_EQ(Lines(copy), (V{"2", "3"}));
  copy.AddStrings(list);
  EXPECT_EQ(copy.GetCount(), 4);
}

TEST(StringList, FilesAndStreamsKeepBytes) {
  kx::test::TempDir dir;
  TStringList list;
  list.Add("\xD6\xD0\xCE\xC4");  // GBK bytes stay as they are
  list.Add("b");
  list.SaveToFile(dir / "l.txt");
  EXPECT_EQ(kx::test::ReadAll(dir / "l.txt"), "\xD6\xD0\xCE\xC4\r\nb\r\n");

  TStringList back;
  back.LoadFromFile(dir / "l.txt");
  EXPECT_EQ(Lines(back), Lines(list));
  EXPECT_THROW(back.LoadFromFile(dir / "none.txt"), EFOpenError);

  TStringStream stream("skip|one\ntwo");
  // Loading starts at the current position, so the five bytes of "skip|" are left out.
  stream.SetPosition(5);
  back.LoadFromStream(stream);
  EXPECT_EQ(Lines(back), (V{"one", "two"}));
  TStringStream outStream;
  back.SaveToStream(outStream);
  EXPECT_EQ(outStream.DataString(), "one\r\ntwo\r\n");
}
