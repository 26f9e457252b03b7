#pragma once
// The question the close asks when the template library holds changes that cannot be written
// ("合同模板库无法写入"): it says why, and the person chooses to write the library to another file,
// to close without writing, or to stay in the program with the changes. Escape stays.
#include <string>

#include "editor/dialogs/DialogForm.h"

namespace kx {

enum class TUnwrittenLibraryChoice { WriteElsewhere, CloseWithoutWriting, Stay };

class TFLibraryNotWritten : public TDialogForm {
 public:
  // Reason: why the library cannot be written (lines of text).
  TFLibraryNotWritten(TComponent* owner, const std::string& reason);
  TLabel* LabelReason;
  TButton* BtnElsewhere;  // "另存为..."
  TButton* BtnDiscard;    // "不保存，退出"
  TButton* BtnStay;       // "返回"
};

TUnwrittenLibraryChoice AskLibraryNotWritten(const std::string& reason);

}  // namespace kx
