// The commands that put objects at the caret: a picture file, a check box (and its toggle on a
// click), a row of index boxes, a symbol from the symbol picker and a region of the screen; and
// the vertical shift of the caret's picture or control. Each works in the innermost editor, so
// it acts inside a table cell while one is edited, and each is one undo step.
#include <memory>

#include "document/model/ControlItems.h"
#include "document/model/PictureItems.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/commands/CheckBoxPicture.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/dialogs/Snap.h"
#include "editor/dialogs/Symbol.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Services.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

constexpr Integer kVShiftKey = 2;
constexpr Integer kResizableKey = 11;
constexpr Integer kCheckBoxVShift = -15;
constexpr Integer kIndexBoxVShift = 20;
constexpr Integer kIndexBoxHeight = 21;
// The screen gets this long to repaint (menus closed, the main window minimised) before the
// capture.
constexpr Cardinal kSnapWaitMs = 400;

// The graphic of a picture file as a new object: an icon becomes a bitmap of its size.
std::unique_ptr<TGraphic> LoadPictureGraphic(const std::string& fileName) {
  TPicture picture;
  picture.LoadFromFile(fileName);
  TGraphic* loaded = picture.GetGraphic();
  if (!loaded) throw EInvalidGraphic("empty picture");
  if (std::string(loaded->ClassName()) == "TIcon") {
    auto bitmap = std::make_unique<TBitmap>(picture.GetWidth(), picture.GetHeight());
    bitmap->Canvas()->Draw(0, 0, loaded);
    return bitmap;
  }
  std::unique_ptr<TGraphic> copy = loaded->NewOfSameClass();
  copy->Assign(loaded);
  return copy;
}

// The symbol picker's operations on an editor.
class TEditorSymbolTarget : public TSymbolEditor {
 public:
  explicit TEditorSymbolTarget(TCusPageWeaver& editor) : editor_(editor) {}
  void InsertTextInFont(const WideString& text, const std::string& fontName) override {
    editor_.InsertTextInFont(text, fontName);
  }
  void SetFontName(const std::string& name) override { editor_.SetFontName(name); }
  void InsertString(const AnsiString& text) override { editor_.InsertText(text); }

 private:
  TCusPageWeaver& editor_;
};

}  // namespace

void TCusPageWeaver::FocusInnermostEditor() {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e->CanFocus()) e->SetFocus();
}

bool TCusPageWeaver::InsertPictureAsOneStep(const AnsiString& name,
                                            std::unique_ptr<TGraphic> graphic,
                                            Integer vShift, bool fitRoom) {
  TCusPageWeaver* e = GetInnermostEditor();
  TDocValue* v = e->GetDocValue();
  bool inserted = false;
  {
    TUndoStepScope step(*v, kxukInsert);
    inserted = e->InsertPicture(name, std::move(graphic), 0, fitRoom);
    if (inserted && vShift != 0) e->SetCurrentItemVShift(vShift);
  }
  v->UndoList->DropEmptyStep();
  return inserted;
}

bool TCusPageWeaver::InsertPictureFile(const std::string& fileName) {
  EnsureStyleSheet();
  bool inserted = false;
  try {
    inserted = InsertPictureAsOneStep(AnsiString(), LoadPictureGraphic(fileName), 0, true);
  } catch (const std::exception&) {
    MessageBox("can not open the picture file: " + fileName, SharedMessages().Error,
               MB_OK | MB_ICONERROR);
    return false;
  }
  FocusInnermostEditor();
  return inserted;
}

void TCusPageWeaver::InsertCheckBox(const AnsiString& caption) { InsertCheckBox(AnsiToWide(caption)); }

void TCusPageWeaver::InsertCheckBox(const WideString& caption) {
  EnsureStyleSheet();
  try {
    InsertPictureAsOneStep(CheckBoxName(caption, true), DrawCheckBoxPicture(caption, true),
                           kCheckBoxVShift);
  } catch (const std::exception&) {
    MessageBox("can not open the picture file: " + WideToUtf8(caption), SharedMessages().Error,
               MB_OK | MB_ICONERROR);
    return;
  }
  FocusInnermostEditor();
}

void TCusPageWeaver::ToggleCheckBox(Integer itemNo) {
  TDocValue* v = GetDocValue();
  if (itemNo < 0 || itemNo >= v->ItemCount()) return;
  auto* pic = dynamic_cast<TKxPictureEle*>(v->GetItem(itemNo));
  if (!pic || pic->StyleNo != kxsPicture || pic->Tag.AsInteger() != 1) return;
  const AnsiString name = v->GetItemText(itemNo);
  const WideString caption = CheckBoxCaption(name);
  const bool ticked = !CheckBoxChecked(name);
  const AnsiString newName = CheckBoxName(caption, ticked);
  ReplacePicture(itemNo, newName, TkxTag(1), 0, DrawCheckBoxPicture(caption, ticked).release());
  // The caret, standing at the clicked box, moves past it.
  if (v->GetItemText(itemNo) == newName && v->GetCurItemNo() == itemNo && HandleAllocated())
    PostMessage(GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);
}

void TCusPageWeaver::InsertIndexBoxes(Integer width, Integer count) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (count <= 0) return;
  TDocValue* v = e->GetDocValue();
  {
    TUndoStepScope step(*v, kxukInsert);
    for (Integer i = 0; i < count; ++i) {
      auto* box = new TEdit(e);
      box->SetBounds(0, 0, width, kIndexBoxHeight);
      box->GetFont()->SetName("宋体");
      box->GetFont()->SetSize(10);
      if (!e->InsertControl(AnsiString(), box, 0)) break;
      const Integer item = v->GetCurItemNo();
      if (item >= 0 && v->GetItem(item)->StyleNo == kxsControl) {
        e->SetItemIntPropCmd(item, kResizableKey, 0, false);
        e->SetItemIntPropCmd(item, kVShiftKey, kIndexBoxVShift, true);
      }
    }
  }
  v->UndoList->DropEmptyStep();
  FocusInnermostEditor();
}

void TCusPageWeaver::InsertSymbol() {
  TEditorSymbolTarget target(*this);
  ShowSymbolDialog(target);
  FocusInnermostEditor();
}

void TCusPageWeaver::SetCurrentItemVShift(Integer value) {
  TCusPageWeaver* e = GetInnermostEditor();
  TDocValue* v = e->GetDocValue();
  const Integer item = v->GetCurItemNo();
  if (item < 0 || !dynamic_cast<TSquareEle*>(v->GetItem(item))) return;
  e->SetItemIntPropCmd(item, kVShiftKey, value, true);
}

void TCusPageWeaver::InsertScreenSnap() {
  std::unique_ptr<TBitmap> region = CaptureScreenRegion(kSnapWaitMs);
  if (!region || region->GetWidth() <= 0 || region->GetHeight() <= 0) return;
  EnsureStyleSheet();
  InsertPictureAsOneStep(AnsiString(), std::move(region), 0);
  FocusInnermostEditor();
}

}  // namespace kx
