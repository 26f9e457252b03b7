#pragma once
// The symbol picker "Insert Symbol": nine pages of special characters (numbers, punctuation,
// mathematical signs, full-width letters, box drawing, Greek, Cyrillic, kana, pinyin and
// bopomofo) and a tenth page with every character of a chosen font; the chosen character goes to
// the editor's caret. The dialog stays open, so several symbols can be inserted in a row.
#include <vector>

#include "editor/dialogs/DialogForm.h"
#include "editor/dialogs/SymbolGrid.h"
#include "platform/controls/ComCtrls.h"
#include "platform/controls/ExtCtrls.h"

namespace kx {

// The editor operations the picker inserts through (the editor control's, of the same names).
class TSymbolEditor {
 public:
  virtual ~TSymbolEditor() = default;
  virtual void InsertTextInFont(const WideString& text, const std::string& fontName) = 0;
  virtual void SetFontName(const std::string& name) = 0;
  virtual void InsertString(const AnsiString& text) = 0;
};

// The character sets of pages 1 to 9 (page 5 and page 8 take two sets each).
const std::vector<WideString>& SymbolSets();
// The symbol chosen last, one UTF-16 character or empty; kept for the whole run.
WideString& SelectedSymbol();

constexpr Integer kSymbolPages = 10;
constexpr Integer kSymbolColumns = 20;

class TFSymbol : public TDialogForm {
 public:
  explicit TFSymbol(TComponent* owner);
  TPageControl* PageControl1;
  TTabSheet* TabSheet[kSymbolPages];
  // dg1 .. dg9 are Grid[0] .. Grid[8]; dg, the font page's, is Grid[9].
  TSymbolGrid* Grid[kSymbolPages];
  TPanel* FontBar;
  TLabel* LabelFontName;
  TComboBox* ComFontName;
  TButton* BtnInsert;
  TButton* BtnClose;
  TSymbolEditor* Editor = nullptr;

  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void DrawCell(Integer page, Integer col, Integer row, const TRect& rect);
  void SelectCell(Integer page);
  void BtnInsertClick(TObject* sender);
  // The character a cell offers, 0 for none: pages 1-9 by index into their list, page 10 by code
  // (from 32; codes past 65535 and the lone surrogates D800-DFFF are not characters).
  char16_t CellChar(Integer page, Integer col, Integer row) const;

 private:
  std::vector<char16_t> lists_[kSymbolPages - 1];
};

// The editor's insert-symbol command: the picker on an editor, run modally and freed.
void ShowSymbolDialog(TSymbolEditor& editor);

}  // namespace kx
