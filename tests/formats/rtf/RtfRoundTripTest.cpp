// Round trips through our own RTF: a document read from RTF, saved in the native stream, written
// as RTF and read again saves the same native stream, and loses no text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../WriterTestSupport.h"
#include "RtfTestSupport.h"
#include "document/settings/PageSetup.h"

namespace kx::test {
namespace {

struct TTrip {
  std::string Native;  // the native stream, styles included
  std::string Text;    // the dump of the items
  std::string Rtf;     // the RTF written from the document
};

// A list style's identifier is drawn at random when the style is made; it is blanked here so
// that streams of two reads compare.
std::string WithoutListIds(std::string native) {
  const std::string key = "\x05LstID\x04";
  for (size_t at = native.find(key); at != std::string::npos; at = native.find(key, at + 1))
    if (at + key.size() + 4 <= native.size()) native.replace(at + key.size(), 4, 4, '\0');
  return native;
}

// The font table of our RTF writes font names in lower case, so the names of a stream read from
// a fixture are folded to lower case before it is compared with the stream of a later trip.
std::string WithLowerCaseFontNames(std::string native) {
  const std::string key = "\bFontName\x06";
  for (size_t at = native.find(key); at != std::string::npos; at = native.find(key, at + 1)) {
    const size_t start = at + key.size() + 1;
    if (start > native.size()) break;
    const size_t end = std::min(native.size(), start + size_t(Byte(native[start - 1])));
    for (size_t i = start; i < end; ++i)
      if (native[i] >= 'A' && native[i] <= 'Z') native[i] = char(native[i] - 'A' + 'a');
  }
  return native;
}

TTrip Trip(const std::string& rtf) {
  TRtfDoc doc;
  doc.EditorModes();
  doc.Sheet.SpacesInTab = 0;
  EXPECT_EQ(doc.Read(rtf), 0);
  doc.SetStateFlags(Word(doc.GetStateFlags() | 0x400));  // the stream carries the styles
  TTrip t;
  t.Native = WithoutListIds(SaveDoc(doc));
  t.Text = Dump(doc);
  TMemoryStream ms;
  EXPECT_TRUE(doc.SaveRTFToStream(ms, "", false, 0, clWindow, nullptr, 0));
  t.Rtf = ms.Bytes();
  return t;
}

struct TCase {
  const char* Fixture;
  // The first trip's stream equals the second's (font names aside, which the RTF writes in lower
  // case). A list of several levels is written with nine (the levels past its last repeat that
  // one), so it reads back with nine from the second trip on; a table cell without a colour is
  // written shaded with the colour it shows, and has that colour from the second trip on.
  bool SameFromFirstTrip;
  const char* Text = nullptr;  // what the first read gives, when it is checked
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Fixture; }

class RtfRoundTrip : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    InstallDocumentWriterHooks();
    InstallStyleSectionHooks();
    InitPageSetupDefaults();
  }
};

TEST_P(RtfRoundTrip, SettlesOnTheSecondTripAndKeepsTheText) {
  const std::string rtf = Fixture(GetParam().Fixture);
  ASSERT_FALSE(rtf.empty());
  const TTrip first = Trip(rtf);
  const TTrip second = Trip(first.Rtf);
  const TTrip third = Trip(second.Rtf);
  if (GetParam().Text) EXPECT_EQ(first.Text, GetParam().Text);
  EXPECT_EQ(second.Text, first.Text) << "RTF written:\n" << first.Rtf;
  EXPECT_EQ(third.Text, first.Text);
  if (GetParam().SameFromFirstTrip)
    EXPECT_EQ(second.Native, WithLowerCaseFontNames(first.Native)) << first.Rtf;
  EXPECT_EQ(third.Native, second.Native) << second.Rtf;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RtfRoundTrip,
                         ::testing::Values(TCase{"gbk.rtf", true},
                                           // "\\~" is U+00A0, never a lead byte of GBK.
                                           TCase{"roundtrip-nbsp.rtf", true,
                                                 "a\u00A0b \u4E2D\u00A0\u6587\n"
                                                 "\u4E2D\u00A0\u6587\u00A0\u00A0x"},
                                           TCase{"roundtrip-page-break.rtf", true},
                                           TCase{"roundtrip-list-indents.rtf", false},
                                           TCase{"roundtrip-table-cells.rtf", false}),
                         [](const auto& info) {
                           std::string n = info.param.Fixture;
                           n = n.substr(0, n.find('.'));
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
}  // namespace kx::test
