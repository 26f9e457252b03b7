#pragma once
// A shown workbook for the view tests: fixed-metrics fonts (an ASCII character 6 pixels wide,
// lines 11 pixels high), recording services for the clipboard, a control of 400 x 300 pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/controls/Services.h"
#include "platform/graphics/Graphics.h"
#include "workbook/EditHistory.h"
#include "workbook/FormulaBook.h"
#include "workbook/view/BookControl.h"

namespace kx::testing {

class ViewFixture : public ::testing::Test {
 protected:
  ViewFixture() {
    SetFixedMetricsFonts(true);
    services = &InstallRecordingServices();
    control = std::make_unique<TKxBookControl>(nullptr, TRegionalSettings::Chinese());
    control->SetBounds(0, 0, 400, 300);
    TBookFormulas::Install(control->Book());
  }
  ~ViewFixture() override {
    control.reset();
    SetFixedMetricsFonts(false);
  }

  TKxViewBook& book() { return control->Book(); }
  TKxViewSheet& sheet() { return *book().ActiveSheet(); }
  TDataSave& st() { return sheet().Storage(); }
  const TVvalue& layout() { return sheet().LaidOutView().Layout(); }
  // The laid-out cell of a column and row (which must show).
  const TtextInfo& cell(Integer col, Integer row) {
    TPAGEv& v = sheet().LaidOutView();
    const Integer cs = v.ColSlot(col), rs = v.RowSlot(row);
    EXPECT_GT(cs, 0) << col;
    EXPECT_GT(rs, 0) << row;
    return v.Layout().Cells[size_t(std::max(cs, 0))][size_t(std::max(rs, 0))];
  }
  void Set(Integer col, Integer row, const std::string& text) {
    sheet().GetCellObject(col, row)->SetText(text);
  }
  std::string Text(Integer col, Integer row) { return sheet().GetCellObject(col, row)->GetText(); }
  void Key(Word key, TShiftState shift = 0) {
    Word k = key;
    book().KeyDown(k, shift);
    Word up = key;
    if (key == VK_SHIFT) book().KeyUp(up, 0);
  }
  void Select(const TRect& r) { st().SetSelection(r); }

  TRecordingServices* services = nullptr;
  std::unique_ptr<TKxBookControl> control;
};

// A control's pixels as $00RRGGBB colours.
inline uint32_t Rgb(TColor c) {
  const TColor v = ColorToRGB(c);
  return 0xFF000000u | (uint32_t(v & 0xFF) << 16) | (uint32_t(v) & 0xFF00) | (uint32_t(v >> 16) & 0xFF);
}

}  // namespace kx::testing
