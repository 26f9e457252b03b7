#pragma once
// Common dialogs and message boxes. Every one runs through the dialog service (Services.h), so
// that tests answer them with scripts.
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/Services.h"

namespace kx {

enum TCommonDialogKind : Byte {
  dkOpen, dkSave, dkColor, dkFont, dkPrint, dkPrinterSetup, dkFind, dkReplace
};

class TCommonDialog : public TComponent {
 public:
  explicit TCommonDialog(TComponent* AOwner, TCommonDialogKind kind)
      : TComponent(AOwner), Kind(kind) {}
  // True when the person accepted the dialog.
  virtual bool Execute();
  const TCommonDialogKind Kind;
  std::string Title;
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;
};

// File dialogs. Filter is "Text files (*.txt)|*.txt|All files (*.*)|*.*"; FilterIndex counts the
// filter pairs from 1.
using TOpenOptions = Cardinal;
enum : TOpenOptions {
  ofReadOnly = 0x1, ofOverwritePrompt = 0x2, ofHideReadOnly = 0x4, ofNoChangeDir = 0x8,
  ofAllowMultiSelect = 0x200, ofPathMustExist = 0x800, ofFileMustExist = 0x1000,
  ofCreatePrompt = 0x2000, ofNoReadOnlyReturn = 0x8000, ofEnableSizing = 0x800000
};
class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner, dkOpen) {}
  std::string FileName;
  std::vector<std::string> Files;
  std::string Filter;
  Integer FilterIndex = 1;
  std::string InitialDir;
  std::string DefaultExt;
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
  // The filter as (description, patterns) pairs.
  std::vector<std::pair<std::string, std::string>> FilterPairs() const;
  // The extension a typed name without one gets while filter entry Index (from 1) is chosen:
  // the entry's first pattern's extension ("*.bmp" gives "bmp"), else DefaultExt ("*.*", "*").
  std::string DefaultExtFor(Integer index) const;
  // The filter entry (from 1) that a file's extension belongs to: the first whose patterns
  // include "*." and that extension, in any case; 0 when none does.
  Integer FilterIndexOf(const std::string& fileName) const;

 protected:
  TOpenDialog(TComponent* AOwner, TCommonDialogKind kind) : TCommonDialog(AOwner, kind) {}
};
// A save dialog asks before it gives the name of a file that is there (the toolkit's question,
// in the program's language): a file is never replaced without a word.
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner, dkSave) { Options |= ofOverwritePrompt; }
};

class TColorDialog : public TCommonDialog {
 public:
  explicit TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner, dkColor) {}
  Cardinal Color = 0;  // TColor $00BBGGRR
  std::vector<std::string> CustomColors;
};

// The font chosen in a font dialog (copied to and from a TFont by the caller).
struct TFontChoice {
  std::string Name = "宋体";
  Integer Size = 9;
  Byte Style = 0;  // fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8
  Cardinal Color = 0;
  Byte Charset = 134;
};
class TFontDialog : public TCommonDialog {
 public:
  explicit TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner, dkFont) {}
  TFontChoice Font;
};

enum TPrintRange : Byte { prAllPages, prSelection, prPageNums };
class TPrintDialog : public TCommonDialog {
 public:
  explicit TPrintDialog(TComponent* AOwner) : TCommonDialog(AOwner, dkPrint) {}
  Integer Copies = 1;
  bool Collate = false;
  Integer FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
  TPrintRange PrintRange = prAllPages;
  Cardinal Options = 0;  // poPageNums 0x2, poSelection 0x4, poPrintToFile 0x1
  // What the person chose: a printer by name (empty: the current one stays), or printing into
  // the file FileName.
  std::string PrinterName;
  bool PrintToFile = false;
  std::string FileName;
  // With PrintRange prPageNums: the pages listed, as ranges from-to in the order typed (empty:
  // FromPage to ToPage). Of those, all pages, the odd or the even ones (by page number), and the
  // last page first when Reverse is set.
  std::vector<std::pair<Integer, Integer>> PageRanges;
  enum TPageSet : Byte { psAllPages, psOddPages, psEvenPages };
  TPageSet PageSet = psAllPages;
  bool Reverse = false;
};
class TPrinterSetupDialog : public TCommonDialog {
 public:
  explicit TPrinterSetupDialog(TComponent* AOwner) : TCommonDialog(AOwner, dkPrinterSetup) {}
};

// Find and replace: modeless. Execute shows the dialog and answers at once; the person's actions
// arrive as OnFind / OnReplace with Options telling which. The texts are UTF-16, as typed.
using TFindOptions = Cardinal;
enum : TFindOptions {
  frDown = 0x1, frFindNext = 0x2, frHideMatchCase = 0x4, frHideWholeWord = 0x8,
  frHideUpDown = 0x10, frMatchCase = 0x20, frDisableMatchCase = 0x40, frDisableUpDown = 0x80,
  frDisableWholeWord = 0x100, frReplace = 0x200, frReplaceAll = 0x400, frWholeWord = 0x800,
  frShowHelp = 0x1000
};
class TFindDialog : public TCommonDialog {
 public:
  explicit TFindDialog(TComponent* AOwner) : TCommonDialog(AOwner, dkFind) {}
  ~TFindDialog() override;
  // Shows the dialog, modeless; a dialog that shows already comes to the front instead (one
  // dialog a search).
  bool Execute() override;
  void CloseDialog();
  bool Showing() const { return showing_; }
  WideString FindText;
  TFindOptions Options = frDown;
  TPoint Position;
  TNotifyEvent OnFind;
  // The person pressed Find Next (the backend or a test calls this).
  void DoFind();

 protected:
  TFindDialog(TComponent* AOwner, TCommonDialogKind kind) : TCommonDialog(AOwner, kind) {}
  bool showing_ = false;
};
class TReplaceDialog : public TFindDialog {
 public:
  explicit TReplaceDialog(TComponent* AOwner) : TFindDialog(AOwner, dkReplace) {}
  WideString ReplaceText;
  TNotifyEvent OnReplace;
  // Replace (all == false) or Replace All pressed.
  void DoReplace(bool all);
};

Integer MessageBox(const std::string& text, const std::string& caption, Cardinal flags);
Integer MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   Integer helpContext = 0);
void ShowMessage(const std::string& text);
std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);

}  // namespace kx
