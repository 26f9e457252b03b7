/*
 * Checks the pointer list through a counter that each destroyed object raises, and the integer and
 * colour lists through the indexes they return and the values they hold.
 */
#include <gtest/gtest.h>

#include "core/KxLists.h"

namespace kx {
namespace {

struct Counted {
  explicit Counted(int* freed) : Freed(freed) {}
  ~Counted() { ++*Freed; }
  int* Freed;
};

TEST(TKxList, OwnsItsObjects) {
  // Declared outside the block so that it outlives the list, whose destructor still raises it.
  int freed = 0;
  {
    TKxList<Counted> list;
    auto* a = new Counted(&freed);
    auto* b = new Counted(&freed);
    list.Add(a);
    list.Add(b);
    list.FreeAndDelete(0);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(list.GetItem(0), b);
    list.Add(new Counted(&freed));
    // After the delete the list holds b and the new object, so index 1 detaches the new one and b
    // remains.
    std::unique_ptr<Counted> detached(list.Detach(1));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(freed, 1);  // a detached object stays alive for its new owner
    detached.reset();
    EXPECT_EQ(freed, 2);
    EXPECT_THROW(list.GetItem(5), EListError);
  }
  EXPECT_EQ(freed, 3);  // the list frees what is left
}

TEST(TkxIntList, Operations) {
  TkxIntList list;
  for (Integer v : {3, 5, 5}) list.Add(v);
  // A value already present yields the index of its first match; a new one is appended.
  EXPECT_EQ(list.AddUnique(5), 1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.AddUnique(7), 3);
  EXPECT_EQ(list.Values(), (std::vector<Integer>{3, 5, 5, 7}));

  list.Insert(0, 9);
  list.SetItem(1, -4);
  list.SortAscending();
  EXPECT_EQ(list.Values(), (std::vector<Integer>{-4, 5, 5, 7, 9}));

  EXPECT_EQ(TkxIntList::CreateFilled(0, 9).Count(), 0);
  EXPECT_EQ(TkxIntList::CreateFilled(3, 9).Values(), (std::vector<Integer>{9, 9, 9}));
  TkxIntList copy = TkxIntList::CreateCopy(list);
  EXPECT_EQ(copy.Values(), list.Values());
  // Fill takes the value first, then the count, the reverse of CreateFilled, and replaces the old
  // contents.
  copy.Fill(1, 2);
  EXPECT_EQ(copy.Values(), (std::vector<Integer>{1, 1}));
  EXPECT_THROW(copy.GetItem(2), EListError);
  EXPECT_THROW(copy.Insert(3, 0), EListError);
}

TEST(TMyRGBs, AddColorSkipsNoneAndDuplicates) {
  TMyRGBs colors;
  // This value is refused with -1, while 0 below is stored as a colour.
  EXPECT_EQ(colors.AddColor(0x1FFFFFFF), -1);
  EXPECT_EQ(colors.Count(), 0);
  EXPECT_EQ(colors.AddColor(0xFF), 0);
  EXPECT_EQ(colors.AddColor(0), 1);
  EXPECT_EQ(colors.AddColor(0xFF), 0);
  EXPECT_EQ(colors.Count(), 2);
}

}  // namespace
}  // namespace kx
