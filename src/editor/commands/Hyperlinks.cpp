// Hyperlinks: text in a link style whose items keep their target in their hint (LinkHint.h). The
// hyperlink command creates, edits or removes one through the hyperlink dialog; a click on a link
// opens its target with the desktop (web and mail addresses, and a local file after the person
// confirms, never a program; a relative target against the folder of the file it was read from);
// the hint shown over an item is the part after the separator.
#include <algorithm>

#include "core/TextRoutines.h"
#include "document/model/LinkHint.h"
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

namespace {

// A relative target joined to the folder it was read from: a web folder's address with "/", a
// local folder's path with the target's backslashes as slashes.
std::string JoinLinkFolder(std::string folder, std::string target) {
  std::replace(target.begin(), target.end(), '\\', '/');
  const std::string lower = LowerCase(folder.substr(0, 8));
  const bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  if (!web) std::replace(folder.begin(), folder.end(), '\\', '/');
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder + target;
}

}  // namespace

bool OpenLinkTarget(const std::string& target, const std::string& folder) {
  std::string t = Trim(target);
  if (IsRelativeLinkTarget(Utf8ToWide(t))) {
    const std::string base = Trim(folder);
    // Only a folder that is itself no relative one: a relative target never opens against the
    // working folder.
    if (base.empty() || IsRelativeLinkTarget(Utf8ToWide(base))) {
      MessageDlg("链接 \"" + t + "\" 是相对的位置，不知道它相对于哪个文件夹，不能打开。", mtInformation, mbOK);
      return false;
    }
    t = JoinLinkFolder(base, t);
    if (IsOpenableLink(t)) return OpenLink(t);
    std::string path;
    if (LinkTargetFile(t, path) && !FileExists(path)) {
      MessageDlg("找不到链接的文件 \"" + path + "\"，不能打开。", mtInformation, mbOK);
      return false;
    }
  }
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
  // What the edited link carries beside its target (opening in a new window, the folder it was
  // read from) stays with it.
  TLinkFacts facts;
  if (!text.empty()) {
    mode = 2;
    if (item >= 0) {
      target = LinkHintTargetW(v->GetItem(item)->Hint);
      facts = LinkHintFacts(v->GetItem(item)->Hint);
    }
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
    facts = LinkHintFacts(v->GetItem(item)->Hint);
  }
  if (!ExecuteHyperlinkDialog(text, target)) return;

  // The hint shows the target, every letter of it.
  const AnsiString hint = WithLinkFacts(MakeLinkHint(target, target), facts);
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
  const AnsiString& hint = doc->GetItem(itemNo)->Hint;
  OpenLinkTarget(WideToUtf8(LinkHintTargetW(hint)), LinkHintFacts(hint).Folder);
}

void TCusPageWeaver::ObjectHint(TObject* sender, AnsiString& hint) {
  hint = LinkHintShown(hint);
  TCusPageWeaver* root = GetRootEditor();
  if (root->OnObjectHint) root->OnObjectHint(dynamic_cast<TCusPageWeaverPare*>(sender), hint);
}

}  // namespace kx
