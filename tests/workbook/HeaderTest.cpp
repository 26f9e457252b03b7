/*
 * Pins down how a header keeps row or column sizes: defaults for unstored entries, shifting on
 * insert and delete, automatic sizing, pixel walks and change events. The event test takes its
 * header from a book, whose handler can alter a new size; the others build one with a null first
 * argument.
 */
#include "workbook/Header.h"

#include <gtest/gtest.h>

#include "workbook/Book.h"

namespace kx {
namespace {

TEST(Header, UnstoredIndicesReadAsTheDefault) {
  TKxHeader h(nullptr, 85, 0);
  for (Integer i : {-1, 0, 1000, 100000}) EXPECT_EQ(h.GetSize(i), 85) << i;
  EXPECT_EQ(h.Count(), 0);
  h.SetSize(5, 40);
  // Storing index 5 fills in 0 to 5, hence 6 entries; the filled ones still follow a later change
  // of the default.
  EXPECT_EQ(h.Count(), 6);
  EXPECT_EQ(h.GetSize(5), 40);
  EXPECT_EQ(h.GetSize(6), 85);
  EXPECT_EQ(h.GetSize(4), 85);
  h.SetDefaultSize(64);
  for (Integer i : {0, 4, 6, 500}) EXPECT_EQ(h.GetSize(i), 64) << i;
  EXPECT_EQ(h.GetSize(5), 40);
  h.SetDefaultSize(0);
  EXPECT_EQ(h.DefaultSize(), 64);
  h.SetVisible(5, false);
  EXPECT_EQ(h.GetSize(5), 0);
  EXPECT_FALSE(h.IsVisible(5));
  h.SetSize(5, 50);  // a hidden entry keeps its size for when it shows again
  h.SetVisible(5, true);
  EXPECT_EQ(h.GetSize(5), 50);
}

TEST(Header, InsertAndDeleteShiftStoredEntries) {
  TKxHeader h(nullptr, 20, 1);
  h.SetSize(2, 30);
  h.Insert(1, 20, true, true, false);
  EXPECT_EQ(h.GetSize(3), 30);
  EXPECT_EQ(h.Count(), 4);
  h.Insert(10, 20, true, true, false);  // beyond the stored entries a default needs no entry
  EXPECT_EQ(h.Count(), 4);
  h.Insert(10, 33, false, true, false);
  EXPECT_EQ(h.Count(), 11);
  EXPECT_EQ(h.GetSize(10), 33);
  // Removes one stored entry, so 11 become 10 and the 30 moves from 3 back to 2; deleting index
  // 50, past the end, changes nothing.
  h.Delete(1);
  EXPECT_EQ(h.GetSize(2), 30);
  h.Delete(50);
  EXPECT_EQ(h.Count(), 10);
  h.Insert(0, 15, false, true, true);  // fixed
  h.SetSize(0, 99);
  EXPECT_EQ(h.GetSize(0), 15);
}

TEST(Header, AutoSizeFollowsDefaultRowsAndOnlyGrowsExplicitOnes) {
  TKxHeader h(nullptr, 20, 1);
  h.AutoSize(0, h.GetSize(0), 45);
  EXPECT_EQ(h.GetSize(0), 45);
  h.AutoSize(0, h.GetSize(0), 45);
  EXPECT_EQ(h.GetSize(0), 45);
  h.AutoSize(0, h.GetSize(0), 20);  // an auto-sized row follows downward too
  EXPECT_EQ(h.GetSize(0), 20);
  h.SetSize(1, 60);
  h.AutoSize(1, h.GetSize(1), 45);
  EXPECT_EQ(h.GetSize(1), 60);
  h.AutoSize(1, h.GetSize(1), 80);
  EXPECT_EQ(h.GetSize(1), 80);
  h.SetVisible(2, false);
  h.AutoSize(2, h.GetSize(2), 80);
  h.SetVisible(2, true);
  EXPECT_EQ(h.GetSize(2), 20);
  h.AutoSize(3, h.GetSize(3), 0);
  EXPECT_EQ(h.GetSize(3), 20);
}

TEST(Header, PixelWalks) {
  TKxHeader h(nullptr, 20, 1);
  h.SetSize(2, 30);
  // Sums rows 1 and 2, 20 + 30, leaving out the end row; the reverse direction gives the negative.
  EXPECT_EQ(h.Distance(1, 3), 50);
  EXPECT_EQ(h.Distance(3, 1), -50);
  EXPECT_EQ(h.Distance(2, 2), 0);
  EXPECT_EQ(h.CountForPixels(10, 50, true), 2);
  EXPECT_EQ(h.CountForPixels(10, 50, false), -2);
  // Rows 5 to 7 total 60, so 61 pixels reach row 7 but exactly 60 stop at 6.
  EXPECT_EQ(h.IndexReach(5, 61, true), 7);
  EXPECT_EQ(h.IndexReach(5, 60, true), 6);
  EXPECT_EQ(h.IndexReach(1, 1000, false), 0);
  h.SetVisible(4, false);
  h.SetSize(5, 0);
  // Hidden row 4 and zero-height row 5 are both skipped; with nothing before row 0, the start
  // itself comes back.
  EXPECT_EQ(h.NextVisible(3, true), 6);
  EXPECT_EQ(h.NextVisible(6, false), 3);
  EXPECT_EQ(h.NextVisible(0, false), 0);
}

TEST(Header, SizeNotificationsMayChangeTheSize) {
  auto book = TBook::Create();
  TKxHeader& cols = book->ActivePage()->ColHeader();
  int fired = 0;
  book->Events.OnHeaderSizeChanging = [&](TKxBook*, Byte kind, Word& size, Integer index) {
    ++fired;
    EXPECT_EQ(kind, 0);
    if (index == 3) size = 85;  // vetoed: back to the current size
    if (index == 4) size = 50;
  };
  cols.SetSize(3, 40);
  EXPECT_EQ(cols.GetSize(3), 85);
  cols.SetSize(4, 40);
  EXPECT_EQ(cols.GetSize(4), 50);
  cols.SetSize(4, 50);  // unchanged: nothing fires
  EXPECT_EQ(fired, 2);
  cols.Insert(0, 15, false, true, true);
  // A fixed entry refuses the new size without calling the handler, so the count stays 2.
  cols.SetSize(0, 99);
  EXPECT_EQ(fired, 2);
}

}  // namespace
}  // namespace kx
