/*
 * Builds and runs the modal symbol picker: ten tab pages, each with a grid whose cells are turned
 * into characters on demand. FormShow has to run before the nine list pages have content, since it
 * fills lists_, which CellChar reads, and sets the row counts. A grid calls back into DrawCell to
 * paint a cell and into SelectCell when its current cell is set. SelectCell leaves the character
 * in the shared SelectedSymbol, from where the Insert button or a double click passes it to
 * Editor.
 */
#include "editor/dialogs/Symbol.h"

#include <memory>

#include "document/settings/SizeNames.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {
constexpr Integer kFontPage = kSymbolPages - 1;  // the tenth page: every character of a font
constexpr Integer kFirstCode = 32;
constexpr char kPagesFont[] = "Times New Roman";
}  // namespace

WideString& SelectedSymbol() {
  static WideString symbol;
  return symbol;
}

TFSymbol::TFSymbol(TComponent* owner) : TDialogForm(owner, "Insert Symbol", 560, 390) {
  PageControl1 = new TPageControl(this);
  PageControl1->SetParent(this);
  PageControl1->SetBounds(8, 8, 544, 330);
  for (Integer p = 0; p < kSymbolPages; ++p) {
    TabSheet[p] = new TTabSheet(this);
    TabSheet[p]->SetPageControl(PageControl1);
    TabSheet[p]->SetCaption("TabSheet" + std::to_string(p + 1));
    Grid[p] = CreateForm<TSymbolGrid>(this);
    TSymbolGrid* grid = Grid[p];
    grid->SetParent(TabSheet[p]);
    // The 100 by 100 size is provisional, as the grid fits itself to its cells: (25 + 1) * 20 - 1
    // = 519 client pixels wide. The font page starts lower to clear FontBar and shows one row
    // less.
    grid->SetBounds(4, p == kFontPage ? 36 : 4, 100, 100);
    grid->SetColCount(kSymbolColumns);
    grid->SetDefaultColWidth(25);
    grid->SetDefaultRowHeight(25);
    grid->SetGridLineWidth(1);
    grid->SetGridLineColor(clScrollBar);
    grid->SetRowsVisible(p == kFontPage ? 8 : 9);
    grid->OnDrawCell = [this, p](TObject*, Integer c, Integer r, TRect rect, bool) { DrawCell(p, c, r, rect); };
    grid->OnSelectCell = [this, p](TObject*) { SelectCell(p); };
    grid->OnDblClick = [this](TObject* s) { BtnInsertClick(s); };
  }
  FontBar = new TPanel(this);
  FontBar->SetParent(TabSheet[kFontPage]);
  FontBar->SetBounds(0, 0, 536, 32);
  LabelFontName = new TLabel(this);
  LabelFontName->SetParent(FontBar);
  LabelFontName->SetCaption("Font Name");
  LabelFontName->SetBounds(8, 9, 70, 13);
  ComFontName = new TComboBox(this);
  ComFontName->SetParent(FontBar);
  ComFontName->SetBounds(84, 5, 200, 21);
  ComFontName->Style = csDropDownList;  // typing is ignored
  ComFontName->OnChange = [this](TObject*) { Grid[kFontPage]->Invalidate(); };
  BtnInsert = AddButton("Insert", 370, 350, mrNone);
  BtnClose = AddButton("Close", 460, 350, mrCancel);
  BtnClose->Cancel = true;
  BtnInsert->OnClick = [this](TObject* s) { BtnInsertClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TFSymbol::FormShow(TObject*) {
  const std::vector<WideString>& sets = SymbolSets();
  // Pages 5 and 8 take two sets each.
  static const Integer setsPerPage[kFontPage] = {1, 1, 1, 1, 2, 1, 1, 2, 1};
  // Runs on across the pages, so SymbolSets must supply at least the 11 sets that setsPerPage adds
  // up to, in page order.
  size_t next = 0;
  for (Integer p = 0; p < kFontPage; ++p) {
    lists_[p].clear();
    for (Integer k = 0; k < setsPerPage[p]; ++k, ++next)
      lists_[p].insert(lists_[p].end(), sets[next].begin(), sets[next].end());
    const Integer count = Integer(lists_[p].size());
    const Integer rows = (count + kSymbolColumns - 1) / kSymbolColumns;
    // Rows are rounded up: 45 characters give (45 + 19) / 20 = 3. The minimum of 11 exceeds the 9
    // visible rows, so each list page has a scroll bar, and cells past the end of the list stay
    // blank.
    Grid[p]->SetRowCount(rows <= 10 ? 11 : rows);
  }
  Grid[kFontPage]->SetRowCount(65504 / Grid[kFontPage]->GetColCount());
  FillFontNameList(*ComFontName);
  Integer arial = ComFontName->Items().IndexOf("Arial");
  if (arial < 0) arial = ComFontName->Items().Add("Arial");
  ComFontName->SetItemIndex(arial);
  // Without translations the built-in captions stay; setup needed at each showing belongs above
  // this return.
  if (!SharedSettings().TranslationsLoaded) return;
  const TDialogTexts& t = DialogTexts();
  SetCaption(TranslatedCaption(t.FSymbol, ""));
  for (Integer p = 0; p < kSymbolPages; ++p) TabSheet[p]->SetCaption(Trim(TranslatedCaption(t.TabSheet[p], "")));
  BtnInsert->SetCaption(TranslatedCaption(t.BtnInsert, ""));
  BtnClose->SetCaption(TranslatedCaption(t.BtnClose, ""));
  LabelFontName->SetCaption(TranslatedCaption(t.LabelFontName, ""));
}

void TFSymbol::FormClose(TObject*, TCloseAction&) {
  for (auto& list : lists_) list.clear();
}

char16_t TFSymbol::CellChar(Integer page, Integer col, Integer row) const {
  if (page == kFontPage) {
    // Row 1, column 13 gives 20 + 13 + 32 = 65, the letter A.
    const Integer code = row * kSymbolColumns + col + kFirstCode;
    if (code < kFirstCode || code > 0xFFFF) return 0;
    if (code >= 0xD800 && code <= 0xDFFF) return 0;  // half of a pair: no character alone
    return char16_t(code);
  }
  if (page < 0 || page >= kFontPage) return 0;
  const Integer index = std::max(0, row * kSymbolColumns + col);
  const std::vector<char16_t>& list = lists_[page];
  return index < Integer(list.size()) ? list[size_t(index)] : 0;
}

void TFSymbol::DrawCell(Integer page, Integer col, Integer row, const TRect& rect) {
  TCanvas* canvas = Grid[page]->GetCanvas();
  // Filled before the return for empty cells, with the brush the grid chose for this cell, so a
  // blank cell also shows whether it is current.
  canvas->FillRect(rect);
  TFont* font = canvas->Font();
  font->SetName(page == kFontPage ? ComFontName->GetText() : std::string(kPagesFont));
  font->SetCharset(DEFAULT_CHARSET);
  font->SetStyle(0);
  font->SetSize(page == kFontPage ? 11 : 10);
  const char16_t c = CellChar(page, col, row);
  if (c == 0) return;
  const WideString text(1, c);
  const TSize size = canvas->TextExtent(text);
  canvas->TextOut(rect.Left + (rect.Width() - size.cx) / 2, rect.Top + (rect.Height() - size.cy) / 2, text);
}

void TFSymbol::SelectCell(Integer page) {
  const TSymbolGrid* grid = Grid[page];
  const char16_t c = CellChar(page, grid->GetCol(), grid->GetRow());
  // An empty cell on the font page clears the choice, and Insert then does nothing; on a list page
  // it leaves the earlier symbol chosen.
  if (page == kFontPage) {
    SelectedSymbol() = c ? WideString(1, c) : WideString();
  } else if (c != 0) {
    SelectedSymbol() = WideString(1, c);
  }
}

void TFSymbol::BtnInsertClick(TObject*) {
  const WideString& symbol = SelectedSymbol();
  if (symbol.empty() || !Editor) return;
  // The page open now decides the font, not the page the symbol was picked on: a symbol from a
  // list goes in with the font of ComFontName if the font page is open.
  if (PageControl1->GetActivePageIndex() == kFontPage) {
    Editor->InsertTextInFont(symbol, ComFontName->GetText());
  } else {
    // Set before the text, because InsertString takes no font of its own.
    Editor->SetFontName(kPagesFont);
    Editor->InsertString(WideToAnsi(symbol));
  }
}

// The dialog has no owner, so the unique_ptr alone frees it. Editor is set before ShowModal
// because BtnInsertClick does nothing while it is null.
void ShowSymbolDialog(TSymbolEditor& editor) {
  std::unique_ptr<TFSymbol> dialog(CreateForm<TFSymbol>(nullptr));
  dialog->Editor = &editor;
  dialog->ShowModal();
}

}  // namespace kx
