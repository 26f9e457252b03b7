/*
 * Tells the person that the template library could not be written and returns one of three
 * choices. The form is laid out around the measured size of the reason text.
 */
#include "app/dialogs/LibraryNotWritten.h"

#include <algorithm>
#include <memory>

namespace kx {

TFLibraryNotWritten::TFLibraryNotWritten(TComponent* owner, const std::string& reason)
    : TDialogForm(owner, "合同模板库无法写入", 400, 200) {
  const std::string text =
      reason +
      "\n\n本次的修改还在程序中，没有写入磁盘。请选择：\n"
      "“另存为...”：把模板库写到另一个文件（可以在别的文件夹或磁盘上），然后关闭程序；\n"
      "“不保存，退出”：不写入就关闭程序，本次的修改将会丢失；\n"
      "“返回”：回到程序，修改保留在程序中。";
  // The text is broken into lines of the label's width (a long path stays whole).
  LabelReason = Place<TLabel>(this, 16, 16, 520, 20);
  LabelReason->WordWrap = true;
  LabelReason->SetCaption(text);
  // Read after SetCaption, since the label's size depends on its text.
  const Integer buttonsTop = LabelReason->GetTop() + LabelReason->GetHeight() + 20;
  // A label 520 wide gives a form of 552, with buttons at 206, 316 and 426; each is 100 wide,
  // leaving gaps of 10.
  const Integer width = std::max<Integer>(LabelReason->GetWidth() + 32, 400);
  BtnElsewhere = AddButton("另存为...", width - 3 * 110 - 16, buttonsTop, mrYes);
  BtnDiscard = AddButton("不保存，退出", width - 2 * 110 - 16, buttonsTop, mrNo);
  BtnStay = AddButton("返回", width - 110 - 16, buttonsTop, mrCancel);
  for (TButton* b : {BtnElsewhere, BtnDiscard, BtnStay}) b->SetWidth(100);
  SetBounds(0, 0, width, buttonsTop + 25 + 16);
}

TUnwrittenLibraryChoice AskLibraryNotWritten(const std::string& reason) {
  std::unique_ptr<TFLibraryNotWritten> dialog(new TFLibraryNotWritten(nullptr, reason));
  dialog->AfterConstruction();
  switch (dialog->ShowModal()) {
    case mrYes: return TUnwrittenLibraryChoice::WriteElsewhere;
    case mrNo: return TUnwrittenLibraryChoice::CloseWithoutWriting;
    // Every other result, cancel included, means staying, so changes are given up only through the
    // explicit button.
    default: return TUnwrittenLibraryChoice::Stay;
  }
}

}  // namespace kx
