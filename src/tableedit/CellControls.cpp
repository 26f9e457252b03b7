#include "tableedit/CellControls.h"

#include <algorithm>
#include <cctype>

#include "core/TextRoutines.h"
#include "document/model/PictureItems.h"
#include "document/settings/SizeNames.h"
#include "platform/controls/Backend.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"
#include "tableedit/FormEditor.h"

namespace kx {

namespace {

constexpr char kUncheckedBox = char(0xA3);  // an empty box in "Wingdings 2"; "R" a ticked one

TPoint ScreenCursor() { return PlatformBackend() ? PlatformBackend()->CursorPos() : TPoint{}; }

// The text of an item in the system code page.
AnsiString ItemAnsi(TkxCustomValue& doc, Integer itemNo) {
  const AnsiString text = doc.GetItemText(itemNo);
  return (doc.GetItemOptions(itemNo) & kxioUnicode) ? RawUnicodeToAnsi(936, text) : text;
}

// The drop-down's modal loop runs what waits in the queue, which may close the cell editor (a
// cell action typed ahead): a choice made for a cell whose editor is gone is refused audibly.
bool StillOpen(const TControlGuard& editor) {
  if (editor.Alive()) return true;
  MessageBeep(0);
  return false;
}

// The parameter a drop-down replaced: undo gives it back to the cell being edited (and records
// the one it replaces, for redo).
class TUpCellParam : public TUndoClass {
 public:
  explicit TUpCellParam(AnsiString param) : TUndoClass(15), Param(std::move(param)) {}
  AnsiString Param;
  bool AffectsLayout() const override { return false; }
  void Apply(TDocValue& value) override;
};

void RecordCellParam(TDocValue& value, const AnsiString& param) {
  if (TUndoInfor* list = value.GetActiveUndoList()) list->AddRecord(std::make_unique<TUpCellParam>(param));
}

void TUpCellParam::Apply(TDocValue& value) {
  auto* data = dynamic_cast<TInFormData*>(&value);
  TFormEditor* editor = data ? data->GetFormEditor() : nullptr;
  if (!editor || !editor->Cell) return;
  RecordCellParam(value, editor->Cell->Param);
  editor->Cell->Param = Param;
}

// The drop-down opens at the in-place editor's bottom-right corner.
void PlaceAtEditor(TForm& form, TFormEditor& editor) {
  const TPoint p = editor.ClientToScreen(TPoint{editor.GetWidth(), editor.GetHeight()});
  form.SetBounds(p.X, p.Y, form.GetWidth(), form.GetHeight());
}

}  // namespace

// The drop-down base ------------------------------------------------------------------------------

TCellDropDown::TCellDropDown(TComponent* owner, Integer width, Integer height) : TForm(owner) {
  SetBorderStyle(bsNone);
  KeyPreview = true;
  GetFont()->SetName("宋体");
  GetFont()->SetHeight(-12);
  SetBounds(0, 0, width, height);
  Grip = new TPaintBox(this);
  Grip->SetParent(this);
  Grip->SetBounds(0, 2, 16, 16);
  Grip->SetCursor(crSizeAll);
  Grip->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, Integer, Integer) {
    if (button != mbLeft) return;
    pressWindow_ = TPoint{GetLeft(), GetTop()};
    pressScreen_ = ScreenCursor();
    dragging_ = true;
  };
  Grip->OnMouseMove = [this](TObject*, TShiftState shift, Integer, Integer) {
    if (!dragging_ || !(shift & ssLeft)) {
      dragging_ = false;
      return;
    }
    const TPoint now = ScreenCursor();
    SetBounds(pressWindow_.X + now.X - pressScreen_.X, pressWindow_.Y + now.Y - pressScreen_.Y,
              GetWidth(), GetHeight());
  };
  BtnOK = new TSpeedButton(this);
  BtnOK->SetParent(this);
  BtnOK->Flat = true;
  BtnOK->SetCaption("√");
  BtnOK->OnClick = [this](TObject*) { ModalResult = mrOk; };
  BtnCancel = new TSpeedButton(this);
  BtnCancel->SetParent(this);
  BtnCancel->Flat = true;
  BtnCancel->SetCaption("×");
  BtnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TCellDropDown::PlaceButtons(Integer x) {
  BtnOK->SetBounds(x, 1, 18, 19);
  BtnCancel->SetBounds(x + 18, 1, 18, 19);
}

void TCellDropDown::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_RETURN) {
    Key = 0;
    BtnOK->Click();
    return;
  }
  if (Key == VK_ESCAPE) {
    Key = 0;
    BtnCancel->Click();
    return;
  }
  TForm::KeyDown(Key, Shift);
}

TFCheckBox::TFCheckBox(TComponent* owner) : TCellDropDown(owner, 226, 21) {
  CheckBox1 = new TCheckBox(this);
  CheckBox1->SetParent(this);
  CheckBox1->SetBounds(18, 2, 16, 17);
  Edit1 = new TEdit(this);
  Edit1->SetParent(this);
  Edit1->SetBounds(36, 0, 140, 21);
  PlaceButtons(186);
}

TFComboBox::TFComboBox(TComponent* owner) : TCellDropDown(owner, 226, 21) {
  ComboBox1 = new TComboBox(this);
  ComboBox1->SetName("ComboBox1");
  ComboBox1->SetParent(this);
  ComboBox1->Style = csDropDown;
  ComboBox1->SetBounds(18, 0, 165, 21);
  PlaceButtons(188);
}

TFTree::TFTree(TComponent* owner) : TCellDropDown(owner, 226, 133) {
  PlaceButtons(188);
  TreeView1 = new TTreeView(this);
  TreeView1->SetParent(this);
  TreeView1->ReadOnly = true;
  TreeView1->SetBounds(0, 22, 226, 111);
}

TDateTimeNew::TDateTimeNew(TComponent* owner) : TCellDropDown(owner, 203, 21) {
  SetCaption("日期时间设置");
  DateTimePicker1 = new TDateTimePicker(this);
  DateTimePicker1->SetName("DateTimePicker1");
  DateTimePicker1->SetParent(this);
  DateTimePicker1->SetBounds(18, 0, 89, 21);
  DateTimePicker1->OnChange = [this](TObject*) { Date = DateTimePicker1->GetDate(); };
  MaskEdit1 = new TMaskEdit(this);
  MaskEdit1->SetName("MaskEdit1");
  MaskEdit1->SetParent(this);
  MaskEdit1->EditMask = "!90:00:00;1; ";
  MaskEdit1->SetBounds(109, 0, 54, 21);
  MaskEdit1->OnChange = [this](TObject*) {
    const std::string fixed = CorrectTimeText(MaskEdit1->GetText());
    if (fixed != MaskEdit1->GetText()) {
      const Integer caret = MaskEdit1->GetSelStart();
      MaskEdit1->SetText(fixed);
      MaskEdit1->SetSelStart(caret);
    }
  };
  // A click selects the two digits of the part under the caret; entering selects the hours.
  MaskEdit1->OnClick = [this](TObject*) {
    const Integer part = std::min(2, MaskEdit1->GetSelStart() / 3);
    MaskEdit1->SetSelStart(part * 3);
    MaskEdit1->SetSelLength(2);
  };
  MaskEdit1->OnEnter = [this](TObject*) {
    MaskEdit1->SetSelStart(0);
    MaskEdit1->SetSelLength(2);
  };
  PlaceButtons(165);
  BtnOK->OnClick = [this](TObject*) { Accept(); };
  OnShow = [this](TObject*) {
    DateTimePicker1->SetDate(Date);
    MaskEdit1->SetText(TimeToStr(Time, CellDateSettings()));
  };
}

void TDateTimeNew::SetCellType(Integer kind) {
  if (kind == kind_) return;
  kind_ = kind;
  const bool date = kind == kxCellDate, time = kind == kxCellTime;
  DateTimePicker1->SetVisible(date);
  MaskEdit1->SetVisible(time);
  if (!date) {
    MaskEdit1->SetBounds(18, 0, 54, 21);
    PlaceButtons(76);
    SetBounds(GetLeft(), GetTop(), 115, GetHeight());
  } else {
    // The picker shows the whole date in the font the toolkit shows it in (the form's 89 pixels
    // cut the last digit in the program's fonts); the buttons and the window follow it.
    const Integer width = std::max(89, DateTimePicker1->NativeSizeHint().X);
    DateTimePicker1->SetBounds(18, 0, width, 21);
    PlaceButtons(22 + width);
    SetBounds(GetLeft(), GetTop(), width + 61, GetHeight());
  }
}

std::string TDateTimeNew::CorrectTimeText(std::string text) {
  auto digit = [&](size_t i) { return i < text.size() && std::isdigit(Byte(text[i])); };
  auto value = [&](size_t i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
  if (digit(0) && digit(1) && value(0) > 23) text[0] = '0';
  if (digit(3) && digit(4) && value(3) >= 60) text[3] = '0';
  if (digit(6) && digit(7) && value(6) >= 60) text[6] = '0';
  return text;
}

void TDateTimeNew::Accept() {
  TDateTime t = 0;
  if (ReadCellTime(MaskEdit1->GetText(), t)) Time = t;
  ModalResult = mrOk;
}

// Date and time text -----------------------------------------------------------------------------

const TRegionalSettings& CellDateSettings() {
  static const TRegionalSettings settings = [] {
    TRegionalSettings rs = TRegionalSettings::Chinese();
    rs.DateSeparator = '-';
    rs.TimeSeparator = ':';
    rs.ShortDateFormat = "yyyy-mm-dd";
    rs.LongTimeFormat = "hh:nn:ss";
    return rs;
  }();
  return settings;
}

bool ReadCellDate(const std::string& text, TDateTime& value) {
  return TryStrToDate(text, value, CellDateSettings()) ||
         TryStrToDate(text, value, DefaultRegionalSettings());
}

bool ReadCellTime(const std::string& text, TDateTime& value) {
  return TryStrToTime(text, value, CellDateSettings()) ||
         TryStrToTime(text, value, DefaultRegionalSettings());
}

// The in-place editor's drop-downs -----------------------------------------------------------

bool TFormEditor::OpenCellDropDown() {
  if (!Cell || Cell->GetReadOnly()) return false;
  switch (Cell->CellType) {
    case ctCheckBox: EditCheckBoxCell(); return true;
    case ctCombo: EditComboCell(); return true;
    case ctDate: EditDateCell(); return true;
    case ctTime: EditTimeCell(); return true;
    case ctTree: EditTreeCell(); return true;
    default: return false;
  }
}

void TFormEditor::EditCheckBoxCell() {
  if (!Cell || Cell->GetReadOnly()) return;
  TInFormData* v = GetData();
  TFCheckBox form(nullptr);
  PlaceAtEditor(form, *this);
  form.Edit1->SetText(WholeTextToUtf8(Cell->Param));
  form.CheckBox1->SetChecked(v->ItemCount() > 0 && ItemAnsi(*v, 0).substr(0, 1) == "R");
  const TControlGuard alive(*this);
  if (form.ShowModal() != mrOk || !StillOpen(alive)) return;
  // Every letter of the caption stays, in the cell and in its parameter.
  const std::string caption = form.Edit1->GetText();
  // The box and the caption change as one step of the cell editing.
  TUndoStepScope step(*v, kxukItemProps);
  // The box is a character of the symbol font: its byte, or that code unit in a Unicode item.
  if (v->ItemCount() > 0) {
    const char box = form.CheckBox1->GetChecked() ? 'R' : kUncheckedBox;
    SetItemTextCmd(0, v->GetItem(0)->IsUnicode() ? WideToRawString(WideString(1, char16_t(Byte(box))))
                                                 : AnsiString(1, box));
  }
  // A cell made without a caption has the box alone: the caption goes in after it, on its line,
  // in the first text style (a style that holds its letters, as the cell-type command makes it).
  if (v->ItemCount() == 1 && !caption.empty()) {
    TCusDocElement* item = CreateDocItem(0, v);
    item->ItemOptions = kxioSameAsPrev;
    item->ParaNo = v->GetItemParaNo(0);
    AnsiString none;
    bool full = false;
    v->InsertItem(1, none, full, false, item);
    v->FormatAll(nullptr);
  }
  if (v->ItemCount() > 1) SetItemTextWide(1, Utf8ToWide(caption));
  RecordCellParam(*v, Cell->Param);
  Cell->Param = WholeTextFromUtf8(caption);
  if (OnCheckCellChange && Table) OnCheckCellChange(GetRootEditor(), Table->Hint, Col, Row);
}

void TFormEditor::EditComboCell() {
  if (!Cell || Cell->GetReadOnly()) return;
  TInFormData* v = GetData();
  TFComboBox form(nullptr);
  PlaceAtEditor(form, *this);
  form.ComboBox1->Items().SetText(WholeTextToUtf8(Cell->Param));
  if (form.ComboBox1->Items().Count() > 0) form.ComboBox1->SetItemIndex(0);
  const TControlGuard alive(*this);
  if (form.ShowModal() != mrOk || !StillOpen(alive) || v->ItemCount() == 0) return;
  // The chosen text is the cell's whole value: it goes into the first item and every further
  // item is emptied, as one step of the cell editing.
  TUndoStepScope step(*v, kxukItemProps);
  const Integer count = v->ItemCount();
  // Typed or chosen, every letter of the value stays.
  SetItemTextWide(0, Utf8ToWide(form.ComboBox1->GetText()));
  for (Integer i = 1; i < count && i < v->ItemCount(); ++i) SetItemTextCmd(i, AnsiString());
}

void TFormEditor::EditTreeCell() {
  if (!Cell || Cell->GetReadOnly()) return;
  TInFormData* v = GetData();
  TFTree form(nullptr);
  PlaceAtEditor(form, *this);
  form.TreeView1->Items().SetText(WholeTextToUtf8(Cell->Param));
  const TControlGuard alive(*this);
  if (form.ShowModal() != mrOk || !StillOpen(alive) || v->ItemCount() == 0) return;
  TTreeNode* node = form.TreeView1->GetSelected();
  if (!node) return;
  SetItemTextWide(0, Utf8ToWide(node->Text));
}

void TFormEditor::EditDateCell() { EditDateTimeCell(kxCellDate); }
void TFormEditor::EditTimeCell() { EditDateTimeCell(kxCellTime); }

// A date or time cell: Param holds the value in the fixed form, ";", the display style (kept).
void TFormEditor::EditDateTimeCell(Integer kind) {
  if (!Cell || Cell->GetReadOnly()) return;
  TInFormData* v = GetData();
  const bool date = kind == kxCellDate;
  const AnsiString& param = Cell->Param;
  const size_t semi = param.find(';');
  const std::string text = param.substr(0, semi);
  const Integer style = semi == AnsiString::npos ? 0 : StrToInt(param.substr(semi + 1));
  TDateTime value = 0;
  if (!(date ? ReadCellDate(text, value) : ReadCellTime(text, value)))
    throw EConvertError("'" + text + "' is not a valid " + (date ? "date" : "time"));
  TDateTimeNew form(nullptr);
  form.SetCellType(kind);
  PlaceAtEditor(form, *this);
  form.Date = date ? value : Now();
  form.Time = value;
  const TControlGuard alive(*this);
  if (form.ShowModal() != mrOk || !StillOpen(alive) || v->ItemCount() == 0) return;
  const AnsiString shown =
      date ? FormatDateText(DateToStr(form.Date), style) : FormatTimeText(style, form.Time);
  // The value and the parameter change as one step of the cell editing.
  TUndoStepScope step(*v, kxukItemProps);
  SetItemTextAnsi(0, shown);
  RecordCellParam(*v, Cell->Param);
  Cell->Param = (date ? DateToStr(form.Date, CellDateSettings())
                      : TimeToStr(form.Time, CellDateSettings())) +
                ";" + IntToStr(style);
}

bool TFormEditor::ToggleCheckBoxPicture(Integer itemNo) {
  TInFormData* v = GetData();
  if (itemNo < 0 || itemNo >= v->ItemCount()) return false;
  auto* pic = dynamic_cast<TKxPictureEle*>(v->GetItem(itemNo));
  const AnsiString name = v->GetItemText(itemNo);
  if (!pic || !IsCheckBoxName(name)) return false;
  const WideString caption = CheckBoxCaption(name);
  const bool checked = !CheckBoxChecked(name);
  // The picture at the click is replaced (one undo step), then the caret goes back before it.
  ReplacePicture(itemNo, CheckBoxName(caption, checked), TkxTag(1), 0,
                 DrawCheckBoxPicture(caption, checked).release());
  if (HandleAllocated()) PostMessage(GetHandle(), WM_KEYDOWN, VK_LEFT, 0);
  return true;
}

}  // namespace kx
