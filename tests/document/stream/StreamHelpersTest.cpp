/*
 * Checks that the document's stream and text helpers write exact bytes and read them back: hex
 * text, item lines, length-prefixed blocks, property lines, size names, dates and times. Most
 * tests write into a TMemoryStream or string and compare it with a literal, then feed the result
 * or a damaged variant to the matching reader. Within a test, streams and token cursors carry
 * state from one call to the next, so the order of calls matters wherever a cursor is not reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/model/DocItem.h"
#include <memory>
#include "../TestValue.h"
#include "document/settings/SizeNames.h"
#include "document/stream/NativeStream.h"
#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "platform/classes/Classes.h"
#include "platform/classes/TypInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {
namespace {

using namespace std::string_literals;

TEST(StreamHelpers, Hex) {
  EXPECT_EQ(StrToHex("\x0a\xff"s), "0AFF");
  EXPECT_EQ(HexToStr("0aff"), "\x0a\xff"s);
  EXPECT_EQ(HexToStr("0af"), "");
  // Wide text is written as four digits per code unit, high byte first: U+20AC becomes 20AC.
  // Reading needs whole groups of four, so five digits give an empty string.
  EXPECT_EQ(WideToHex(u"A\u20AC"), "004120AC");
  EXPECT_EQ(HexToWide("004120ac"), u"A\u20AC");
  EXPECT_EQ(HexToWide("00412"), u"");

  TMemoryStream ms(std::string("xyz"));
  EXPECT_FALSE(HexToStream("ABC", ms));
  EXPECT_EQ(ms.Bytes(), "xyz");  // untouched
  // The even length passes the check that stopped "ABC", so the old content is already gone when
  // the pair "1G" fails. The stream is left two bytes long with AB decoded.
  EXPECT_FALSE(HexToStream("AB1G", ms));
  EXPECT_EQ(ms.GetSize(), 2);
  EXPECT_EQ(Byte(ms.Bytes()[0]), 0xAB);
  EXPECT_TRUE(HexToStream("", ms));
}

TEST(StreamHelpers, LinesAndItemTexts) {
  TMemoryStream ms;
  WriteItemText(ms, "A\0"s, true, false);
  WriteItemText(ms, "A\0"s, true, true);
  WriteItemText(ms, "b", false, false);
  // Raw text ends with bytes 29 20, the little-endian form of U+2029, while hex and plain text end
  // with CR LF. The literal is split because "\x20" would otherwise absorb the digits of "4100".
  EXPECT_EQ(ms.Bytes(), "A\0\x29\x20" "4100\r\nb\r\n"s);
}

TEST(StreamHelpers, GraphicBlockCountIsPatched) {
  TMemoryStream ms;
  // The 100 leading bytes show that the count is patched at the start of the block, not of the
  // stream. The count fills bytes 100 to 103 and the bitmap begins at 104.
  ms.WriteBuffer(std::string(100, 'x').data(), 100);
  TBitmap bmp(3, 2);
  WriteGraphicBlock(ms, bmp);
  TMemoryStream alone;
  bmp.SaveToStream(alone);
  Integer count = 0;
  std::memcpy(&count, ms.Memory() + 100, 4);
  EXPECT_EQ(count, Integer(alone.GetSize()));
  EXPECT_EQ(ms.GetPosition(), 104 + alone.GetSize());

  ms.SetPosition(100);
  TBitmap back;
  ReadGraphicBlock(ms, back);
  EXPECT_EQ(back.GetWidth(), 3);
  // A count past the data is refused before anything is allocated.
  TMemoryStream bad(std::string("\xff\xff\xff\x7f" "ab", 6));
  // The first four bytes read as the little-endian count 2147483647, but only two bytes follow.
  bad.SetPosition(0);
  EXPECT_THROW(ReadGraphicBlock(bad, back), EReadError);
}

TEST(StreamHelpers, ComponentsOnlyFromRegisteredClasses) {
  // The reader finds the class by its name, so registration has to come before the first read.
  RegisterClass(TComponent::StaticClass());
  TComponent source(nullptr);
  source.SetName("Part");
  source.SetTag(7);
  AnsiString hex = ComponentToHex(&source);

  TComponent* read = nullptr;
  ASSERT_TRUE(ReadComponentFromHex(hex, read, "TComponent", nullptr));
  // The caller owns a component that was read successfully and must free it.
  std::unique_ptr<TComponent> owned(read);
  EXPECT_EQ(read->GetTag(), 7);

  TMemoryStream block;
  WriteComponentBlock(block, &source);
  // Drops the four-byte count, since the binary reader expects only the component data.
  std::string bytes = block.Bytes().substr(4);
  TComponent* fromBlock = nullptr;
  ASSERT_TRUE(ReadComponentFromBinary(bytes, fromBlock, "TComponent", nullptr));
  delete fromBlock;

  // Starting from a non-null pointer proves that a failed read resets it to null.
  TComponent* none = &source;
  EXPECT_FALSE(ReadComponentFromHex(hex, none, "TNoSuchClass", nullptr));
  EXPECT_EQ(none, nullptr);
  none = nullptr;
  // Removing one digit leaves an odd number, which cannot be decoded as hex.
  EXPECT_FALSE(ReadComponentFromHex(hex.substr(0, hex.size() - 1), none, "TComponent", nullptr));
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(ReadComponentFromBinary(bytes.substr(0, bytes.size() / 2), none, "TComponent", nullptr));
  EXPECT_EQ(none, nullptr);
}

TEST(StreamHelpers, Tokens) {
  AnsiString line = "12 34";
  size_t c = 0;
  Integer v = 0;
  EXPECT_TRUE(ReadIntToken(line, c, v));
  EXPECT_EQ(v, 12);
  // The cursor also steps over the separating space: digits at 0 and 1, space at 2, next token at
  // 3.
  EXPECT_EQ(c, 3u);
  c = 0;
  EXPECT_FALSE(ReadIntToken("12x", c, v));
  c = 0;
  EXPECT_TRUE(ReadIntToken("-", c, v));
  EXPECT_EQ(v, 0);
  c = 0;
  EXPECT_FALSE(ReadIntToken("x1", c, v));
  EXPECT_EQ(c, 0u);
  c = 0;
  EXPECT_TRUE(ReadIntToken("99999999999", c, v));  // wraps at 32 bits, never overflows

  TkxTag tag;
  c = 0;
  // With string tags allowed, the quotes decide the kind: a bare 0 is an empty tag, while "0" in
  // quotes is a string.
  EXPECT_TRUE(ReadTagToken("0 x", c, true, true, tag));
  EXPECT_FALSE(tag.HasString());
  c = 0;
  EXPECT_TRUE(ReadTagToken("\"0\" x", c, true, true, tag));
  EXPECT_EQ(tag.AsString(), "0");
  EXPECT_EQ(c, 4u);
  c = 0;
  EXPECT_FALSE(ReadTagToken("ab", c, false, true, tag));
  EXPECT_EQ(TagToText(true, TkxTag()), "0");
  // A quote inside a string tag is doubled, so the reader can tell it from the closing one.
  EXPECT_EQ(TagToText(true, TkxTag::FromString("a\"b")), "\"a\"\"b\"");
  EXPECT_EQ(TagToText(false, TkxTag(-5)), "-5");

  TFormat sheet;
  sheet.kxTextFormats.Clear();
  sheet.kxTextFormats.Add()->StyleName = "A";
  sheet.kxTextFormats.Add()->StyleName = "B";
  Integer no = -1;
  c = 0;
  EXPECT_TRUE(ReadStyleRef(&sheet, "\"B\" 1", c, no));
  EXPECT_EQ(no, 1);
  c = 0;
  // An unknown style name still counts as read and falls back to style 0, replacing the 1 left by
  // the previous call.
  EXPECT_TRUE(ReadStyleRef(&sheet, "\"none\"", c, no));
  EXPECT_EQ(no, 0);
  c = 0;
  EXPECT_FALSE(ReadStyleRef(&sheet, "1z", c, no));
  EXPECT_EQ(StyleNoToText(&sheet, true, 1), "\"B\"");
  // There is no style at -1 to name, so the number is written even though names were requested.
  EXPECT_EQ(StyleNoToText(&sheet, true, -1), "-1");
}

TEST(StreamHelpers, LineBreakEscapes) {
  EXPECT_EQ(EscapeLineBreaks("a\r\nb"), "a\x01\x02" "b");
  // The explicit length keeps both zero bytes in the input; escaping then removes them.
  EXPECT_EQ(EscapeLineBreaks(AnsiString("a\0b\0", 4)), "ab");
  EXPECT_EQ(UnescapeLineBreaks("a\x01\x02" "b"), "a\r\nb");
}

// A hint holding a line break is written on one property line and reads back whole; an old
// record without escapes reads as before.
TEST(StreamHelpers, PropertyLinesCarryLineBreaks) {
  test::TTestBox box;
  box.Create(nullptr);
  box.Hint = "one\r\ntwo";
  TMemoryStream ms;
  box.WritePropLines(ms, nullptr);
  // A real CR LF ends the property line, so a break inside the hint must be stored as bytes 1 and
  // 2.
  EXPECT_EQ(ms.Bytes(), "hint=one\x01\x02two\r\n");
  test::TTestBox back;
  back.Create(nullptr);
  TItemRecordRead read;
  EXPECT_TRUE(back.ReadData("hint=one\x01\x02two", nullptr, read));
  EXPECT_EQ(back.Hint, "one\r\ntwo");
  EXPECT_TRUE(back.ReadData("hint=plain", nullptr, read));
  EXPECT_EQ(back.Hint, "plain");
}

TEST(ItemRecords, HeaderLine) {
  test::TTestValue doc;
  test::TTestBox box;
  box.Create(&doc);
  box.StyleNo = -70;
  box.ParaNo = 3;
  box.ItemOptions = kxioPageBreakBefore | kxioUnicode;
  TMemoryStream ms;
  WriteItemHeader(ms, box, &doc, false, 3, 2, 1);
  WriteItemHeader(ms, box, &doc, true, 3, 0, 0);
  // The last two arguments appear as the second and fifth numbers. With the flag set, paragraph 3
  // is written as -1.
  EXPECT_EQ(ms.Bytes(), "-70 2 3 10 1 0 \r\n-70 0 -1 9 0 0 \r\n");
  EXPECT_EQ(ItemBodyMode(&doc, kxnoPictureBodies), 2);  // default native options: $1 and $40
  EXPECT_EQ(ItemBodyMode(&doc, kxnoIgnoreBadControl), 1);
}

TEST(SizeNames, Table) {
  Integer h = 0, p = 0;
  FontSizeNameToHeight(Utf8ToAnsi("五号"), h, p);
  EXPECT_EQ(h, -14);
  EXPECT_EQ(p, 11);
  // An unknown name overwrites the earlier -14 and 11 with the defaults -13 and 10.
  FontSizeNameToHeight("nope", h, p);
  EXPECT_EQ(h, -13);
  EXPECT_EQ(p, 10);
  FontSizeNameToHeight("7", h, p);
  EXPECT_EQ(h, -13);
  EXPECT_EQ(FontHeightToSizeName("-14"), Utf8ToAnsi("五号"));
  // At 96 dots per inch, 16 pixels are 16 * 72 / 96 = 12 points.
  EXPECT_EQ(FontHeightToSizeName("-16"), "12");
  EXPECT_EQ(FontHeightToSizeName("-7"), Utf8ToAnsi("七号"));
  EXPECT_EQ(FontHeightToSizeName(""), "");
  EXPECT_EQ(RtfEscapeHighBytes("Arial"), "arial");
  // Each byte above 127 becomes its own escape, so two double-byte characters give four. Plain
  // letters are lowercased.
  EXPECT_EQ(RtfEscapeHighBytes(Utf8ToAnsi("宋体")), "\\'cb\\'ce\\'cc\\'e5");
}

TEST(SizeNames, DatesAndNumerals) {
  // Expected is UTF-8, while the formatter returns ANSI text, so results are converted before
  // comparison.
  struct Case {
    Integer Style;
    const char* Expected;
  };
  const Case cases[] = {{0, "2024-3-5"},          {1, "2024-03-05"},   {2, "3-5-2024"},
                        {3, "03-05-2024"},        {4, "2024年3月5日"}, {5, "2024年03月05日"},
                        {6, "2024年3月"},         {7, "2024年03月"},   {8, "二○二四年三月五日"},
                        {9, "二○二四年三月"},     {10, "3月5日"},      {11, "03月05日"},
                        {12, "三月五日"},         {13, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(AnsiToUtf8(FormatDateText("2024-3-5", c.Style)), c.Expected) << c.Style;
  // An empty date keeps its separators, with four blanks for the year and two each for month and
  // day.
  EXPECT_EQ(AnsiToUtf8(FormatDateText("", 1)), "    -  -  ");
  EXPECT_EQ(AnsiToUtf8(FormatDateText("", 8)), "年月日");
  EXPECT_THROW(FormatDateText("no date", 0), EConvertError);

  // True counts in tens, without a leading one for 10 to 19; false spells the number digit by
  // digit, as for years.
  EXPECT_EQ(AnsiToUtf8(ChineseNumeral(10, true)), "十");
  EXPECT_EQ(AnsiToUtf8(ChineseNumeral(12, true)), "十二");
  EXPECT_EQ(AnsiToUtf8(ChineseNumeral(21, true)), "二十一");
  EXPECT_EQ(AnsiToUtf8(ChineseNumeral(30, true)), "三十");
  EXPECT_EQ(AnsiToUtf8(ChineseNumeral(1, true)), "一");
  EXPECT_EQ(AnsiToUtf8(ChineseNumeral(2009, false)), "二○○九");
  EXPECT_EQ(AnsiToUtf8(ChineseNumeral(1998, false)), "一九九八");
  EXPECT_EQ(ChineseNumeral(0, true), "");
  EXPECT_EQ(ChineseNumeral(0, false), "");
}

// The colon forms write minutes and seconds with two digits, the 时/分 forms their numbers as
// they are; the twelve-hour forms call noon and after afternoon and the hours 0 and 12 "12". A
// zero in numerals is no text.
TEST(SizeNames, Times) {
  auto t = [](Word h, Word n, Word s) { return EncodeTime(h, n, s, 0); };
  struct Case {
    Integer Style;
    TDateTime Time;
    const char* Expected;
  };
  // Style 9 maps hour 0 to 12 before spelling it, so 0:30 keeps its hour text, whereas style 8
  // spells the zero itself and leaves nothing before 时. Style 10 lies past the last form and gives
  // an empty string.
  const Case cases[] = {
      {0, t(6, 5, 0), "6:05"},            {0, t(13, 45, 0), "13:45"},
      {0, t(0, 0, 0), "0:00"},            {1, t(12, 15, 0), "12:15 PM"},
      {1, t(0, 30, 0), "12:30 AM"},       {1, t(13, 5, 0), "1:05 PM"},
      {1, t(11, 59, 0), "11:59 AM"},      {2, t(6, 5, 9), "6:05:09"},
      {2, t(23, 10, 30), "23:10:30"},     {3, t(23, 59, 1), "11:59:01 PM"},
      {3, t(0, 0, 5), "12:00:05 AM"},     {3, t(12, 0, 0), "12:00:00 PM"},
      {4, t(8, 5, 0), "8时5分"},          {5, t(8, 5, 9), "8时5分9秒"},
      {6, t(12, 15, 0), "下午12时15分"},  {6, t(0, 30, 0), "上午12时30分"},
      {6, t(9, 5, 0), "上午9时5分"},      {7, t(0, 1, 2), "上午12时1分2秒"},
      {7, t(18, 1, 2), "下午6时1分2秒"},  {8, t(10, 0, 0), "十时分"},
      {8, t(0, 30, 0), "时三十分"},       {9, t(12, 15, 0), "下午十二时十五分"},
      {9, t(0, 30, 0), "上午十二时三十分"}, {10, t(1, 1, 1), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnsiToUtf8(FormatTimeText(c.Style, c.Time)), c.Expected) << c.Style;
}

}  // namespace
}  // namespace kx
