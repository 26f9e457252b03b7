// Pinyin initials of contract names, by GBK code ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Pinyin.h"
#include "platform/rtl/CodePage.h"

namespace kx {
namespace {

TEST(Pinyin, InitialsOfNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"劳动合同", "ldht"},
      {"ABC合同2", "abcht2"},
      {"混凝土砼", "hntt"},   // 砼 is no first-level hanzi but reads "tong"
      {"  \t租赁合同\r\n", "zlht"},
      {"学寻训压", "xxxy"},   // the last codes of X, the first of Y
      {"A_b[1]", "a_b[1]"},   // the six characters between Z and a count as letters
      {"合同（2024）版-甲", "ht2024bj"},
      {"丌", ""},             // second-level hanzi give nothing
      {"①·—", ""},
      {"", ""},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(GetPinyinInitials(text), want) << text;
}

TEST(Pinyin, RangeEdges) {
  auto initial = [](const char* utf8) {
    AnsiString gbk = Utf8ToAnsi(utf8, 936);
    return GetGbkInitial(Byte(gbk[0]), Byte(gbk[1]));
  };
  EXPECT_EQ(GetGbkInitial(0xB0, 0xA0), '*');  // 45216, just below 啊
  EXPECT_EQ(GetGbkInitial(0xB0, 0xA1), 'A');  // 45217 啊
  EXPECT_EQ(GetGbkInitial(0xB0, 0xC4), 'A');  // 45252
  EXPECT_EQ(GetGbkInitial(0xB0, 0xC5), 'B');  // 45253
  EXPECT_EQ(GetGbkInitial(0xD1, 0xA1), 'X');  // 53665
  EXPECT_EQ(GetGbkInitial(0xD1, 0xB8), 'X');  // 53688
  EXPECT_EQ(GetGbkInitial(0xD1, 0xB9), 'Y');  // 53689 压
  EXPECT_EQ(GetGbkInitial(0xD7, 0xF9), 'Z');  // 55289, the last first-level hanzi
  EXPECT_EQ(GetGbkInitial(0xD7, 0xFA), '*');
  EXPECT_EQ(GetGbkInitial(0xD8, 0xA1), '*');  // second level
  EXPECT_EQ(initial("学"), 'X');
  EXPECT_EQ(initial("压"), 'Y');
  EXPECT_EQ(initial("欧"), 'O');
  EXPECT_EQ(initial("怕"), 'P');
}

}  // namespace
}  // namespace kx
