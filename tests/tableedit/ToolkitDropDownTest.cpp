// The drop-downs of typed cells with the toolkit's own controls (offscreen): what the toolkit
// needs to show a value whole decides the width of its field.
#include <gtest/gtest.h>

#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/qt/Platform.h"
#include "tableedit/CellControls.h"
#include "tableedit/FormEditor.h"

namespace kx {
namespace {

TEST(ToolkitDropDown, TheDateFieldShowsTheWholeDate) {
  InitApplication();
  InitQtControlsBackend();
  {
    TDateTimeNew form(nullptr);
    form.SetCellType(kxCellDate);
    TDateTimePicker* picker = form.DateTimePicker1;
    const Integer needed = picker->NativeSizeHint().X;
    ASSERT_GT(needed, 0);
    EXPECT_GE(picker->GetWidth(), needed);
    // The buttons follow the field, and the window holds them.
    EXPECT_GE(form.BtnOK->GetLeft(), picker->GetLeft() + picker->GetWidth());
    EXPECT_GE(form.BtnCancel->GetLeft(), form.BtnOK->GetLeft() + form.BtnOK->GetWidth());
    EXPECT_GE(form.GetWidth(), form.BtnCancel->GetLeft() + form.BtnCancel->GetWidth());
  }
  InstallRecordingServices();
  SetPlatformBackend(nullptr);
  DoneApplication();
}

}  // namespace
}  // namespace kx
