// Hyperlinks: text in a link style whose items keep their target in their hint (LinkHint.h). The
// hyperlink command creates, edits or removes one through the hyperlink dialog; a click on a link
// opens its target with the desktop (web and mail addresses, and a local file after the person
// confirms, never a program); the hint shown over an item is the part after the separator.
#include <algorithm>

#include "core/TextRoutines.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/dialogs/HttpText.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

bool IsLinkTextItem(TDocValue& v, Integer itemNo) {
  TFormat* sheet = v.GetStyle();
  if (!sheet || itemNo < 0 || itemNo >= v.ItemCount() || !v.IsTextItem(itemNo)) return false;
  const Integer style = v.GetItemStyle(itemNo);
  return style >= 0 && style < sheet->kxTextFormats.Count() &&
         sheet->kxTextFormats.GetItem(style)->Jump;
}

// A drawing keeps its whole stream in its hint: an item other than text whose hint is not a
// link's holds data that a link must not overwrite.
bool HintHoldsData(TDocValue& v, Integer itemNo) {
  const AnsiString& hint = v.GetItem(itemNo)->Hint;
  return !v.IsTextItem(itemNo) && !hint.empty() && !IsLinkHint(hint);
}

}  // namespace

bool OpenLinkTarget(const std::string& target) {
  const std::string t = Trim(target);
  if (IsOpenableLink(t)) return OpenLink(t);
  std::string path;
  if (!LinkTargetFile(t, path) || !FileExists(path) || IsProgramFile(path)) return false;
  if (MessageDlg("是否打开文件 \"" + path + "\"?", mtConfirmation, mbYes | mbNo) != mrYes)
    return false;
  return OpenFileLink(path);
}

void TCusPageWeaver::EditHyperlink() {
  TCusPageWeaver* e = GetInnermostEditor();
  TDocValue* v = e->GetDocValue();
  if (!e->CanChange(true)) return;
  AnsiString raw;
  v->GetSelectedText(true, raw);
  WideString text = RawToWideString(raw);
  WideString target;
  Integer item = v->GetCurItemNo();
  Integer mode = 255;
  if (!text.empty()) {
    mode = 2;
    if (item >= 0) target = LinkHintTargetW(v->GetItem(item)->Hint);
  } else if (IsLinkTextItem(*v, item)) {
    mode = 0;
  } else if (item >= 0 && item + 1 < v->ItemCount() && v->IsCaretOnLastStop() &&
             IsLinkTextItem(*v, item + 1)) {
    mode = 1;
    ++item;
  }
  if (mode == 0 || mode == 1) {
    text = v->GetItemTextW(item);
    target = LinkHintTargetW(v->GetItem(item)->Hint);
  }
  if (!ExecuteHyperlinkDialog(text, target)) return;

  // The hint shows the target, every letter of it.
  const AnsiString hint = MakeLinkHint(target, target);
  {
    TUndoStepScope step(*v, kxukHyperlink);
    const Integer caretItem = v->GetCurItemNo(), caretOffset = v->GetCurItemOffset();
    // The link style covers the whole link being edited, not only the typing style.
    if (mode == 0 || mode == 1) v->SetSelectionBounds(item, v->IsTextItem(item) ? 1 : 0, item, v->ItemEndPos(item));
    RunTextCommand(fcHyperlink, Trim(WideToUtf8(target)).empty() ? "0" : "1");
    switch (mode) {
      case 2: {
        Integer si = -1, so = 0, ei = -1, eo = 0;
        v->GetSelectionItemRange(si, so, ei, eo, true);
        if (si < 0 || ei < 0) break;
        if (si < ei && so >= v->ItemEndPos(si)) ++si;
        if (ei > si && eo <= (v->IsTextItem(ei) ? 1 : 0)) --ei;
        for (Integer i = si; i <= ei; ++i)
          if (!HintHoldsData(*v, i)) v->SetItemHint(i, hint);
        break;
      }
      case 0:
      case 1:
        v->SetCaretAtItem(std::min(caretItem, v->ItemCount() - 1), caretOffset, false);
        if (item < v->ItemCount()) v->SetItemHint(item, hint);
        break;
      default: {
        if (text.empty()) break;
        TFormat* sheet = e->GetStyle();
        // A link text with letters that the link style's code page lacks goes into a style that
        // looks the same and holds them.
        e->SwitchToStyleHolding(text);
        const Integer style = e->GetCurEffectiveTextStyle();
        if (sheet->kxTextFormats.GetItem(style)->Unicode)
          e->InsertWideText(text);
        else
          e->InsertText(WideToAnsi(text, v->GetStyleCodePage(style)));
        const Integer at = v->GetCurItemNo();
        if (at >= 0) v->SetItemHint(at, hint);
        break;
      }
    }
  }
  v->UndoList->DropEmptyStep();
  e->Invalidate();
  e->Changed();
}

void TCusPageWeaver::ShowLinkTarget(TObject* /*sender*/, Integer jumpNo) {
  TkxCusRichValue* doc = nullptr;
  Integer itemNo = -1;
  FindHotLinkItem(jumpNo, doc, itemNo);
  if (!doc || itemNo < 0 || itemNo >= doc->ItemCount()) return;
  OpenLinkTarget(WideToUtf8(LinkHintTargetW(doc->GetItem(itemNo)->Hint)));
}

void TCusPageWeaver::ObjectHint(TObject* sender, AnsiString& hint) {
  hint = LinkHintShown(hint);
  TCusPageWeaver* root = GetRootEditor();
  if (root->OnObjectHint) root->OnObjectHint(dynamic_cast<TCusPageWeaverPare*>(sender), hint);
}

}  // namespace kx
