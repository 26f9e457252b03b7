// The font cache kind with a device context per text style.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/styles/StyleSheet.h"
#include "editor/control/FontCacheTemp.h"
#include "platform/graphics/Graphics.h"

namespace kx {
namespace {

class FontCacheTempTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedMetricsFonts(true);
    sheet.kxTextFormats.Add();  // a second style
    sheet.kxTextFormats.GetItem(1)->Size = 12;
    sheet.kxTextFormats.GetItem(1)->FontHeight = -16;
    sheet.kxTextFormats.GetItem(1)->VShift = 33;
  }
  void TearDown() override { SetFixedMetricsFonts(false); }
  TFormat sheet;
  TMemorySurface surface{10, 10};
  TCanvas canvas{&surface};
};

TEST_F(FontCacheTempTest, EveryStyleMeasuresOnADeviceContextOfItsOwn) {
  TKxFontTemp cache(nullptr, 0, &canvas, &sheet);
  ASSERT_EQ(cache.GetCount(), 2);
  TKxFontMemMapObject* a = cache.GetFontObject(0);
  TKxFontMemMapObject* b = cache.GetFontObject(1);
  ASSERT_NE(a->Canvas, nullptr);
  EXPECT_NE(a->Canvas, &canvas);
  EXPECT_NE(a->Canvas, b->Canvas);
  EXPECT_EQ(a->Style, sheet.kxTextFormats.GetItem(0));
  EXPECT_EQ(cache.GetFontObject(0), a);  // measured once
  // 12 points at 96 pixels per inch: a 16-pixel font; MulDiv(16, 33, 100) = 5.28 gives 5.
  ASSERT_EQ(b->Metrics.tmHeight, 16);
  EXPECT_EQ(b->VShiftPixels, 5);
  EXPECT_GT(b->HyphenWidth, 0);
  EXPECT_EQ(b->HyphenHeight, 16);

  cache.Clear();
  EXPECT_EQ(cache.GetCount(), 0);
  TKxFontMemMapObject* again = cache.GetFontObject(1);  // filled anew
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Metrics.tmHeight, 16);
  EXPECT_EQ(cache.GetCount(), 2);
}

// A style index outside the sheet (a damaged document's) measures the collection's fallback style
// in either kind of cache, in one slot of its own.
TEST_F(FontCacheTempTest, AStyleOutsideTheSheetTakesTheFallbackStyle) {
  TKxFontTemp temp(nullptr, 0, &canvas, &sheet);
  TkxFontAssist assist(nullptr, 0, &canvas, &sheet);
  for (TFontMemMap* cache : {static_cast<TFontMemMap*>(&temp), static_cast<TFontMemMap*>(&assist)}) {
    TKxFontMemMapObject* far = cache->GetFontObject(99);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->Style, sheet.kxTextFormats.GetItem(99));
    EXPECT_NE(far->Style, sheet.kxTextFormats.GetItem(0));
    EXPECT_GT(far->Metrics.tmHeight, 0);
    EXPECT_EQ(cache->GetFontObject(-1), far);
    EXPECT_EQ(cache->GetFontObject(1)->Style, sheet.kxTextFormats.GetItem(1));
  }
}

TEST_F(FontCacheTempTest, ASlotFollowsTheReadingOrderAskedFor) {
  sheet.kxTextFormats.GetItem(0)->BiDiMode = kxbdNoEffect;  // the style follows the paragraph
  TKxFontTemp cache(nullptr, 0, &canvas, &sheet);
  cache.BiDiMode = kxbdRToL;
  TKxFontMemMapObject* e = cache.GetFontObject(0);
  EXPECT_EQ(e->AppliedBiDi, kxbdRToL);
  EXPECT_TRUE(e->Canvas->GetTextAlign() & TA_RTLREADING);
  cache.BiDiMode = kxbdLToR;
  cache.GetFontObject(0);
  EXPECT_FALSE(e->Canvas->GetTextAlign() & TA_RTLREADING);
  cache.BiDiMode = kxbdRToL;
  cache.GetFontObject(0);
  EXPECT_EQ(e->AppliedBiDi, kxbdRToL);
  EXPECT_TRUE(e->Canvas->GetTextAlign() & TA_RTLREADING);
}

// A font engine that counts the fonts it made that someone still holds.
class TCountingFontEngine : public TFontEngine {
 public:
  std::shared_ptr<TFontHandle> CreateFont(const TFontDesc& desc) override {
    std::shared_ptr<TFontHandle> made = fixed_->CreateFont(desc);
    ++Alive;
    return std::shared_ptr<TFontHandle>(made.get(), [this, made](TFontHandle*) { --Alive; });
  }
  int Alive = 0;

 private:
  std::shared_ptr<TFontEngine> fixed_ = CreateFixedMetricsFontEngine();
};

// A document of many fonts: each style keeps its canvas with its font selected, but only the
// style in use holds a realised font (the toolkit's font cache slows with every font held).
// Back at a style measured before, its canvas measures as it did.
TEST_F(FontCacheTempTest, OnlyTheStyleInUseHoldsARealisedFont) {
  constexpr Integer kStyles = 300;
  while (sheet.kxTextFormats.GetCount() < kStyles) {
    TFontEx* style = sheet.kxTextFormats.Add();
    style->FontName = AnsiString("Face" + std::to_string(sheet.kxTextFormats.GetCount()));
    style->Size = 9 + sheet.kxTextFormats.GetCount() % 5;
  }
  auto engine = std::make_shared<TCountingFontEngine>();
  SetFixedMetricsFonts(false);
  SetFontEngine(engine);
  {
    TKxFontTemp cache(nullptr, 0, &canvas, &sheet);
    std::vector<Integer> widths;
    for (Integer i = 0; i < kStyles; ++i) {
      widths.push_back(cache.GetFontObject(i)->Canvas->TextWidth(WideString(u"run")));
      EXPECT_EQ(engine->Alive, 1) << "style " << i;
    }
    for (Integer i : {0, 1, kStyles - 1, 2}) {
      EXPECT_EQ(cache.GetFontObject(i)->Canvas->TextWidth(WideString(u"run")), widths[size_t(i)]);
      EXPECT_EQ(engine->Alive, 1);
    }
  }
  EXPECT_EQ(engine->Alive, 0);
  SetFontEngine(nullptr);
}

}  // namespace
}  // namespace kx
