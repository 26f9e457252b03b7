// The page record and the page-setup text carried at the head of a document string.
#include <gtest/gtest.h>

#include <string>

#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "platform/rtl/Exceptions.h"

namespace kx {
namespace {

class PageSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPageSetupDefaults();
    SharedSettings().TableBorders = true;
  }
  void TearDown() override { SetUp(); }
};

// What a reader that knows nothing of the header escape makes of a text: fields cut at ";",
// the header up to the eighth, the footer the rest.
std::pair<std::string, std::string> PlainHeaderFooter(const std::string& text) {
  size_t pos = 0;
  for (int i = 0; i < 7; ++i) pos = text.find(';', pos) + 1;
  size_t end = text.find(';', pos);
  return {text.substr(pos, end - pos), text.substr(end + 1)};
}

TEST_F(PageSetupTest, StartUpValuesGiveTheDocumentedText) {
  const TPageSetupRec& r = PageSetupRec();
  EXPECT_EQ(r.PaperCode, 9);
  EXPECT_EQ(r.PaperWidth, 2100);
  EXPECT_EQ(r.PaperHeight, 2970);
  EXPECT_EQ(r.PaperSource, 7);
  EXPECT_EQ(r.PrintRange, "0");
  EXPECT_EQ(BuildPageSetupText(), "9;250;200;150;200;1;-1;&p/&s &d;");
}

TEST_F(PageSetupTest, TheExampleTextLoadsIntoThePageRecord) {
  PageSetupRec().LeftMargin = 1;
  PageHeaderText() = "x";
  PageFooterText() = "y";
  SharedSettings().TableBorders = false;
  ApplyPageSetupText("9;250;200;150;200;1;-1;&p/&s &d;");
  const TPageSetupRec& r = PageSetupRec();
  EXPECT_EQ(r.PaperCode, 9);
  EXPECT_EQ(r.LeftMargin, 250);
  EXPECT_EQ(r.TopMargin, 200);
  EXPECT_EQ(r.RightMargin, 150);
  EXPECT_EQ(r.BottomMargin, 200);
  EXPECT_EQ(r.Orientation, 1);
  EXPECT_TRUE(SharedSettings().TableBorders);
  EXPECT_EQ(PageHeaderText(), "&p/&s &d");
  EXPECT_EQ(PageFooterText(), "");

  ApplyPageSetupText("65545;1;2;3;4;258;7;h;f;g");  // cut to 16 and 8 bits; 7 is True
  EXPECT_EQ(r.PaperCode, 9);
  EXPECT_EQ(r.Orientation, 2);
  EXPECT_TRUE(SharedSettings().TableBorders);
  EXPECT_EQ(PageFooterText(), "f;g");  // a footer keeps its ";"
  ApplyPageSetupText("9;1;2;3;4;1;false;h;");
  EXPECT_FALSE(SharedSettings().TableBorders);
}

TEST_F(PageSetupTest, AHeaderWithSeparatorsComesBackAsSaved) {
  TPageSetupText f;
  f.Header = "a;b\x1F" "c;";
  f.Footer = "foot;er";
  std::string text = BuildPageSetupText(f);
  TPageSetupText back = ParsePageSetupText(text);
  EXPECT_EQ(back.Header, f.Header);
  EXPECT_EQ(back.Footer, f.Footer);
  // A reader without the escape still finds the footer and the other fields in place.
  EXPECT_EQ(PlainHeaderFooter(text).second, "foot;er");
  EXPECT_EQ(PlainHeaderFooter(text).first.find(';'), std::string::npos);
  // Headers without the two special bytes are written as they stand.
  f.Header = "\xB5\xDA&P\xD2\xB3";
  EXPECT_EQ(PlainHeaderFooter(BuildPageSetupText(f)).first, f.Header);
}

TEST_F(PageSetupTest, ABadFieldChangesNothing) {
  struct Case {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"", "'' is not a valid integer value"},  // an empty text fails in field 1
      {"9;250;2x0;150;200;1;-1;h;f", "'2x0' is not a valid integer value"},
      {"9;250;200;150;200;1;maybe;h;f", "'maybe' is not a valid boolean value"},
      {"9;250;200;150", "'' is not a valid integer value"},
  };
  for (const Case& k : cases) {
    try {
      ApplyPageSetupText(k.Text);
      ADD_FAILURE() << k.Text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, k.Message);
    }
    EXPECT_EQ(BuildPageSetupText(), "9;250;200;150;200;1;-1;&p/&s &d;") << k.Text;
  }
}

// A paper without a Windows paper number (B5 (ISO), SRA3, a size of the person's own) keeps its
// size through the stored text, in either orientation, also read after a restart (the record at
// its start-up values); a reader that cuts the code to 16 bits and the orientation to 8 still
// reads 256 and the orientation, and a text written without the size keeps the record's.
TEST_F(PageSetupTest, APaperWithoutAWindowsNumberKeepsItsSize) {
  const struct {
    Integer Width, Height;
    Byte Orientation;
  } papers[] = {{1760, 2500, 1}, {3200, 4500, 2}, {1234, 5678, 1}};
  for (const auto& p : papers) {
    SCOPED_TRACE(p.Width);
    TPageSetupRec& r = PageSetupRec();
    r.PaperCode = 256;
    r.PaperWidth = p.Width;
    r.PaperHeight = p.Height;
    r.Orientation = p.Orientation;
    const std::string text = BuildPageSetupText();
    EXPECT_EQ(Word(std::stoi(text)), 256);
    size_t pos = 0;
    for (int i = 0; i < 5; ++i) pos = text.find(';', pos) + 1;
    EXPECT_EQ(Byte(std::stoi(text.substr(pos))), p.Orientation);
    InitPageSetupDefaults();
    ApplyPageSetupText(text);
    EXPECT_EQ(r.PaperCode, 256);
    EXPECT_EQ(r.PaperWidth, p.Width);
    EXPECT_EQ(r.PaperHeight, p.Height);
    EXPECT_EQ(r.Orientation, p.Orientation);
    EXPECT_EQ(BuildPageSetupText(), text);
  }
  // A known paper is written as before; an old text of code 256 keeps the record's size.
  InitPageSetupDefaults();
  EXPECT_EQ(BuildPageSetupText(), "9;250;200;150;200;1;-1;&p/&s &d;");
  PageSetupRec().PaperWidth = 1480;
  PageSetupRec().PaperHeight = 2100;
  ApplyPageSetupText("256;250;200;150;200;1;-1;;");
  EXPECT_EQ(PageSetupRec().PaperWidth, 1480);
  EXPECT_EQ(PageSetupRec().PaperHeight, 2100);
}

TEST_F(PageSetupTest, PageLengthsInPixels) {
  EXPECT_EQ(PageTenthsToPixels(2970), 1123);  // A4 height
  EXPECT_EQ(PageTenthsToPixels(200), 76);
  TPageSetupRec r;
  EXPECT_EQ(PaperLengthTenths(r), 2970);
  r.Orientation = 2;
  EXPECT_EQ(PaperLengthTenths(r), 2100);
}

}  // namespace
}  // namespace kx
