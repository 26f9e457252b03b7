/*
 * Checks a weighted similarity of two integers against a table, and that clipboard formats
 * registered twice keep their ids.
 */
#include <gtest/gtest.h>

#include "core/Similarity.h"
#include "platform/controls/Services.h"

namespace kx {
namespace {

// The expected values fit w * (1 - |a - b| / |a|), a zero a counting as 1 and halves rounding to
// even: 4, 5, 2 gives 1.5, so 2; 4, 6, 1 gives 0.5, so 0.
TEST(ValueSimilarity, Table) {
  const std::tuple<Integer, Integer, Integer, Integer> cases[] = {
      {10, 10, 10000, 10000}, {10, 12, 10000, 8000}, {0, 0, 300, 300}, {0, 2, 300, -300},
      {10, 8, 10000, 8000},   {-10, -5, 100, 50},    {4, 5, 2, 2},       {4, 6, 1, 0},
      {10, 40, 100, -200},
  };
  for (auto [a, b, w, expected] : cases)
    EXPECT_EQ(ValueSimilarity(a, b, w), expected) << a << " " << b << " " << w;
}

TEST(ClipboardFormats, RegisteredOnceByName) {
  RegisterKxClipboardFormats();
  const Word ids[] = {CF_RAF, CF_RTF, CF_URL, CF_HURL};
  const char* names[] = {"RAF", "Rich Text Format", "URL", "HURL"};
  for (int i = 0; i < 4; ++i) {
    // Windows gives registered formats ids from 0xC000 up.
    EXPECT_GE(ids[i], 0xC000);
    EXPECT_EQ(GetClipboardFormatName(ids[i]), names[i]);
  }
  Word raf = CF_RAF;
  RegisterKxClipboardFormats();
  EXPECT_EQ(CF_RAF, raf);
  EXPECT_EQ(RegisterClipboardFormat("RAF"), raf);
}

}  // namespace
}  // namespace kx
