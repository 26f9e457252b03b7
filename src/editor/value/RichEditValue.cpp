/*
 * Connects a document value to the editor control that shows it: the value asks for settings,
 * sizes, palettes and the canvas, and the answers come from editor_. What happens in the document
 * goes the other way, as calls of the editor's events, where an unset event leaves a default
 * result. Scroll positions are converted between pixels and the editor's scroll units, and one
 * font cache is kept for shared use. With kxesEditorBound clear, some answers come from the
 * inherited class or are empty instead. The editor is not owned and must outlive the value.
 */
#include "editor/value/RichEditValue.h"

#include <algorithm>

#include "core/ExportRoutines.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/FontCacheTemp.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Backend.h"
#include "document/model/ValueStateScope.h"

namespace kx {

std::unique_ptr<TRichEditValue> TRichEditValue::Create(TCusPageWeaverPare* editor) {
  return std::make_unique<TRichEditValue>(editor);
}

TRichEditValue::TRichEditValue(TCusPageWeaverPare* editor) : editor_(editor) {}

// The cleanup is called from here because virtual calls still reach this class's methods now; once
// the base destructors run, they no longer would.
TRichEditValue::~TRichEditValue() {
  fontCache_.reset();
  Destroy();
}

Integer TRichEditValue::GetOptions() { return editor_->Options; }
void TRichEditValue::SetOptions(Integer value) { editor_->Options = value; }
Integer TRichEditValue::GetNativeOptions() { return editor_->NativeOptions; }
void TRichEditValue::SetNativeOptions(Integer value) { editor_->NativeOptions = value; }
Byte TRichEditValue::GetRtfOptions() { return editor_->RtfOptions; }
void TRichEditValue::SetRtfOptions(Byte value) { editor_->RtfOptions = value; }
Word TRichEditValue::GetExtraOptions() { return editor_->ExtraOptions; }
void TRichEditValue::SetExtraOptions(Word value) { editor_->ExtraOptions = value; }
Integer TRichEditValue::GetStyleModeB() { return editor_->StyleModeB; }
Integer TRichEditValue::GetStyleModeA() { return editor_->StyleModeA; }
Word TRichEditValue::GetStateFlags() { return editor_->StateFlags; }
void TRichEditValue::SetStateFlags(Word value) { editor_->StateFlags = value; }

Integer TRichEditValue::GetRootSetting() {
  // An unbound value does not take the editor's setting but works with the inherited one.
  if (GetStateFlags() & kxesEditorBound) return editor_->HostValueSetting;
  return TkxCusRichValue::GetRootSetting();
}

TFormat* TRichEditValue::GetStyle() { return editor_->GetStyle(); }
void* TRichEditValue::GetPalette() { return editor_->GetPalette(); }
void* TRichEditValue::GetLogPalette() {
  // The return type is an untyped, non-const pointer, so const is cast away; callers should treat
  // the palette as read-only.
  return const_cast<TLogPalette*>(editor_->GetLogPalette());
}
Integer TRichEditValue::GetPaletteMode() { return editor_->PaletteMode; }

std::vector<AnsiString>* TRichEditValue::GetDocProperties() {
  // Null tells the caller that there is no property list to read or fill, which differs from an
  // empty one.
  return (GetStateFlags() & kxesEditorBound) ? &editor_->DocProperties : nullptr;
}

TkxCustomValue* TRichEditValue::GetActiveSubValue() { return editor_->GetInplaceValue(); }
TCusDocElement* TRichEditValue::GetActiveSubItem() { return editor_->GetInplaceOwnerItem(); }
AnsiString TRichEditValue::GetHostPath() { return editor_->HostPath; }

// Host notifications ---------------------------------------------------------------------------

bool TRichEditValue::DoSaveItemText(const std::string& path, TkxCustomValue* value,
                                    AnsiString& text, bool unicode, Integer format, Integer index) {
  if (!editor_->OnSaveItemText) return false;
  // The handler clears doDefault if it has saved the text itself. The result is the opposite, true
  // for handled; with no handler it is false and the caller goes on with its own saving.
  bool doDefault = true;
  editor_->OnSaveItemText(editor_, path, value, text, unicode, format, index, doDefault);
  return !doDefault;
}

// The text primitives call this before they store a changed text. A handler gets the string by
// reference, so what it leaves there is what the item receives.
void TRichEditValue::DoItemAction(Integer action, TCusDocElement* item, AnsiString& text) {
  if (editor_->OnItemAction) editor_->OnItemAction(editor_, action, item, text);
}

AnsiString TRichEditValue::QueryHostText(TControl* control, Integer format) {
  AnsiString text;
  if (editor_->OnQueryText) editor_->OnQueryText(editor_, control, format, text);
  return text;
}

AnsiString TRichEditValue::GetItemHint(Integer itemNo, const AnsiString& defaultHint) {
  AnsiString hint;
  // An item number outside the list is not an error: the handler is still asked, starting from an
  // empty hint. The default is used only if the hint is empty after the handler had its say.
  if (itemNo >= 0 && itemNo < ItemCount()) hint = GetItem(itemNo)->Hint;
  if (editor_->OnItemHint) editor_->OnItemHint(editor_, this, hint, itemNo);
  return hint.empty() ? defaultHint : hint;
}

void TRichEditValue::DoControlAction(Integer action, Integer itemNo, TControl* control) {
  if (editor_->OnControlAction) editor_->OnControlAction(editor_, action, itemNo, control);
}

void TRichEditValue::DoAssignItemLink(const WideString& target, const WideString& rest,
                                      Integer& kind, TkxTag& tag, Integer& textStyle) {
  // The switch to the hot variant comes before the event, so a handler sees the kind a linked item
  // will have and can still choose another.
  if (kind == kxsBullet)
    kind = kxsHotspot;
  else if (kind == kxsPicture)
    kind = kxsHotPicture;
  if (editor_->OnAssignItemLink) editor_->OnAssignItemLink(editor_, target, rest, kind, tag, textStyle);
}

// Finds the target and title for a link. For a bound value the title starts as the item's hint,
// and OnGetLinkTarget, if set, can change both; without it only the target is asked for, through
// OnGetJumpTarget. The result is then true even when the target stays empty.
bool TRichEditValue::GetLinkTarget(Integer jumpNo, Integer format, Integer itemNo,
                                   AnsiString& target, AnsiString& title) {
  if (!(GetStateFlags() & kxesEditorBound))
    return TkxCusRichEditValue::GetLinkTarget(jumpNo, format, itemNo, target, title);
  target.clear();
  title.clear();
  if (itemNo >= 0 && itemNo < ItemCount()) title = MakeHintAttribute(format, LinkHintTitle(GetItem(itemNo)->Hint));
  if (editor_->OnGetLinkTarget)
    editor_->OnGetLinkTarget(editor_, jumpNo, format, itemNo, target, title);
  else
    target = DoGetJumpTarget(jumpNo);
  return true;
}

AnsiString TRichEditValue::DoGetJumpTarget(Integer jumpNo) {
  AnsiString target;
  if (editor_->OnGetJumpTarget) editor_->OnGetJumpTarget(editor_, jumpNo, target);
  return target;
}

std::unique_ptr<TGraphic> TRichEditValue::DoReadHyperlink(const AnsiString& path, bool& invalid) {
  std::unique_ptr<TGraphic> graphic;
  // The flag is how a handler reports an invalid link during the call. It is cleared before, so an
  // old report is not taken for a new one, and again after it has been read.
  editor_->HyperlinkFlag = 0;
  if (editor_->OnReadHyperlink) editor_->OnReadHyperlink(editor_, path, graphic);
  invalid = editor_->HyperlinkFlag != 0;
  editor_->HyperlinkFlag = 0;
  return graphic;
}

void TRichEditValue::DoSaveHtmlExtra(Integer area, bool css, AnsiString& text) {
  // Clearing first makes an unset event yield no extra text, whatever the caller's string held.
  text.clear();
  if (editor_->OnSaveHtmlExtra) editor_->OnSaveHtmlExtra(editor_, area, css, text);
}

void TRichEditValue::DoSaveHtmlParaExtra(Integer index, AnsiString& text, bool opening) {
  text.clear();
  if (editor_->OnSaveHtmlParaExtra) editor_->OnSaveHtmlParaExtra(editor_, index, text, opening);
}

void TRichEditValue::DoSaveRtfExtra(Integer area, TObject* item, AnsiString& text,
                                    bool inStyleSheet, Integer column, Integer row) {
  text.clear();
  if (editor_->OnSaveRtfExtra)
    editor_->OnSaveRtfExtra(editor_, area, item, text, inStyleSheet, column, row);
}

void TRichEditValue::DoHtmlSaveImage(TkxCustomValue* value, Integer index, bool& doDefault,
                                     std::string& fileName, Integer backColor,
                                     const std::string& path) {
  // Stays true without a handler, so the caller then saves the image itself.
  doDefault = true;
  if (editor_->OnHtmlSaveImage)
    editor_->OnHtmlSaveImage(editor_, value, index, path, backColor, fileName, doDefault);
}

bool TRichEditValue::HasProgressHandler() { return bool(editor_->OnProgress); }

void TRichEditValue::DoProgress(Integer stage, Integer a, Integer percent) {
  if (editor_->OnProgress) editor_->OnProgress(editor_, stage, a, percent);
}

bool TRichEditValue::SaveExportImage(Integer kind, const std::string& baseName,
                                     const std::string& folder, Integer& counter, bool overwrite,
                                     Integer backColor, TGraphic* graphic, std::string& fileName,
                                     TSize shown) {
  bool doDefault = true;
  if (editor_->OnExportImage)
    editor_->OnExportImage(editor_, graphic, kind, doDefault, fileName, counter, baseName, folder);
  // A handler that cleared doDefault has exported the image itself, so success is reported with
  // the fileName and counter it left. Otherwise the inherited export runs, with any changes the
  // handler made to those two.
  if (!doDefault) return true;
  return TkxCusRichEditValue::SaveExportImage(kind, baseName, folder, counter, overwrite,
                                              backColor, graphic, fileName, shown);
}

// Services of the editor control ---------------------------------------------------------------

void TRichEditValue::ResetHostState() { editor_->FreeInplaceEditor(); }

// The editor is told of the item first, so it is already known there when the inherited code runs.
void TRichEditValue::StartInplaceEditing(TkxCustomValue* value, TCusDocElement* item) {
  editor_->SetInplaceItem(value, item);
  TkxCusRichEditValue::StartInplaceEditing(value, item);
}

// Redraws the in-place editor if there is one, else the whole outer editor. A null value asks for
// nothing.
void TRichEditValue::RefreshInplaceEditing(TkxCustomValue* value) {
  if (!value) return;
  if (TWinControl* inplace = editor_->GetInplaceEditor())
    inplace->Invalidate();
  else
    editor_->Invalidate();
}

void TRichEditValue::StopInplaceEditing(TkxCustomValue* value) {
  // Ending the editing can lead back into this method. The state bit, held until the scope ends,
  // makes such an inner call return at once, so the item is released only once.
  if (State & kxdsStoppingInplace) return;
  TValueStateScope guard(*this, kxdsStoppingInplace);
  TkxCusRichEditValue::StopInplaceEditing(value);
  editor_->ReleaseInplaceItem(value);
}

TWinControl* TRichEditValue::GetHostControl() { return editor_; }

TWordSOpener* TRichEditValue::GetRtfReader() { return editor_->GetRtfReadOptions(); }

void TRichEditValue::FocusHost() {
  // Also when the editor has the focus already: the toolkit may have given the keys to a window
  // part of its own (a menu bar left in keyboard mode), and the press gives them back.
  if (editor_->CanFocus()) editor_->SetFocus();
}

void TRichEditValue::DoSelectionChanged() {
  // The event is held back while the control is being destroyed or has no window handle, when a
  // handler could not use it as usual.
  if (editor_->OnDocSelecting && !editor_->HasState(csDestroying) && editor_->HandleAllocated())
    editor_->OnDocSelecting(editor_);
}

void TRichEditValue::RefreshHost() { editor_->Invalidate(); }
// The rectangle is not used; the whole control is repainted.
void TRichEditValue::InvalidateHostRect(const TRect&) { editor_->Invalidate(); }
void TRichEditValue::UpdateHost() { editor_->Update(); }

bool TRichEditValue::HasCopyHandler() { return bool(editor_->OnCopy); }

void TRichEditValue::DoCopy() {
  if (editor_->OnCopy) editor_->OnCopy(editor_);
}

bool TRichEditValue::HasItemNotifyHandler() { return bool(editor_->OnItemNotify); }

void TRichEditValue::DoItemNotify(TkxExamFlag* checkpoint) {
  if (editor_->OnItemNotify) editor_->OnItemNotify(editor_, checkpoint);
}

Byte TRichEditValue::GetHostByteSetting() { return editor_->HostByteSetting; }

void TRichEditValue::PostHostMessage(Cardinal message) {
  // Without a window handle there is nowhere to post to, and the message is dropped, not kept for
  // later.
  if (editor_->HandleAllocated()) PostMessage(editor_->GetHandle(), message, 0, 0);
}

TControl* TRichEditValue::GetParentEditor() { return editor_->GetInplaceEditor(); }

void TRichEditValue::NotifyItemsRenumbered(const TStyleUsageLists& usage) {
  // Passes the new numbers on to an editor open inside this one. Its value does the same in turn,
  // so nested editors are reached at each depth; an in-place control of another class ends the
  // chain.
  if (auto* inner = dynamic_cast<TCusPageWeaverPare*>(GetParentEditor()))
    inner->GetValue()->NotifyItemsRenumbered(usage);
}

std::unique_ptr<TGraphic> TRichEditValue::DoPictureNeeded(const AnsiString& name,
                                                          const TkxTag& tag) {
  std::unique_ptr<TGraphic> graphic;
  if (editor_->OnPictureNeeded) editor_->OnPictureNeeded(editor_, name, tag, graphic);
  return graphic;
}

TControl* TRichEditValue::DoControlNeeded(const AnsiString& name, const TkxTag& tag) {
  TControl* control = nullptr;
  if (editor_->OnControlNeeded) editor_->OnControlNeeded(editor_, name, tag, control);
  return control;
}

TCustomImageList* TRichEditValue::DoGetImageList(Integer tag) {
  TCustomImageList* list = nullptr;
  if (editor_->OnGetImageList) editor_->OnGetImageList(editor_, tag, list);
  return list;
}

void TRichEditValue::SetHostCursor(Integer cursor) {
  // Without a widget the request is lost, as nothing stores the cursor for later.
  if (editor_->Widget()) editor_->Widget()->SetCursorShape(cursor);
}

Integer TRichEditValue::GetHostDefaultCursor() { return editor_->GetCursor(); }

TPoint TRichEditValue::GetMouseClientPos() {
  // With no backend there is no pointer to ask, and the corner of the client area is returned.
  if (!PlatformBackend()) return TPoint{0, 0};
  return editor_->ScreenToClient(PlatformBackend()->CursorPos());
}

TPoint TRichEditValue::ClientToScreen(TPoint p) { return editor_->ClientToScreen(p); }

bool TRichEditValue::HasItemMouseHandler() { return bool(editor_->OnItemMouse); }

// Takes y before x, while the event gets x before y. Both are plain integers, so a mix-up would
// compile without a warning; DoItemClick has the same order.
void TRichEditValue::DoItemMouse(Integer button, Integer shift, Integer y, Integer x, Integer item) {
  if (editor_->OnItemMouse) editor_->OnItemMouse(editor_, button, shift, x, y, item);
}

bool TRichEditValue::HasItemClickHandler() { return bool(editor_->OnItemClick); }

void TRichEditValue::DoItemClick(Integer button, Integer shift, Integer y, Integer x, Integer item) {
  if (!editor_->OnItemClick) return;
  // A cell being edited in place answers through its own editor's event.
  auto* inner = dynamic_cast<TCusPageWeaverPare*>(editor_->GetInplaceEditor());
  // The chosen editor is also passed as the sender, so a handler sees the editor whose event it
  // serves.
  TCusPageWeaverPare* target = inner && inner->OnItemClick ? inner : editor_;
  target->OnItemClick(target, button, shift, x, y, item);
}

bool TRichEditValue::HasDblClickHandler() { return bool(editor_->OnItemDblClick); }

void TRichEditValue::DoDblClick(const AnsiString& word, Integer style) {
  if (editor_->OnItemDblClick) editor_->OnItemDblClick(editor_, word, style);
}

bool TRichEditValue::HasRightClickHandler() { return bool(editor_->OnItemRightClick); }

void TRichEditValue::DoRightClick(const AnsiString& word, Integer style, Integer x, Integer y) {
  if (editor_->OnItemRightClick) editor_->OnItemRightClick(editor_, word, style, x, y);
}

bool TRichEditValue::HasJumpHandler() { return bool(editor_->OnJump); }

void TRichEditValue::DoJump(Integer id) {
  if (editor_->OnJump) editor_->OnJump(editor_, id);
}

void TRichEditValue::DoMouseOverItem(Integer id) {
  if (editor_->OnItemMouseOver) editor_->OnItemMouseOver(editor_, id);
}

// Geometry and scrolling -----------------------------------------------------------------------

Integer TRichEditValue::GetVAlignOffset() {
  Integer spare = editor_->ClientHeight() - DocHeight;
  Integer offset = 0;
  if (editor_->VAlign == 1) offset = spare / 2;
  else if (editor_->VAlign == 2) offset = spare;
  return std::max(0, offset);
}

void TRichEditValue::GetOriginInRoot(Integer& x, Integer& y) {
  x = 0;
  y = GetVAlignOffset();
}

Integer TRichEditValue::GetAreaWidth() { return editor_->GetHRange(); }
Integer TRichEditValue::GetAreaHeight() { return editor_->GetVRange(); }
Integer TRichEditValue::GetLeftMargin() { return editor_->LeftMargin; }
Integer TRichEditValue::GetRightMargin() { return editor_->RightMargin; }
Integer TRichEditValue::GetTopMargin() { return editor_->TopMargin; }
Integer TRichEditValue::GetBottomMargin() { return editor_->BottomMargin; }
Integer TRichEditValue::GetMinTextWidth() { return editor_->MinTextWidth; }
Integer TRichEditValue::GetMaxTextWidth() { return editor_->MaxTextWidth; }
Integer TRichEditValue::GetClientWidth() { return editor_->ClientWidth(); }
Integer TRichEditValue::GetClientHeight() { return editor_->ClientHeight(); }

// Turns the document size into scroll ranges. In page view a height of 2500 with margins of 100
// each and a BodyHeight of 1000 leaves 2300, rounded up to 3 pages; a PageHeight of 1200 makes
// that 3600. With a scroll unit of 10 the range is 360.
void TRichEditValue::UpdateScrollRange(Integer width, Integer height, bool setHorizontal) {
  const TPageGlobals& page = PageGlobals();
  if (page.BodyHeight > 0) {
    // Page view: the scroll height is a whole number of pages.
    Int64 body = Int64(height) - page.TopMargin - page.BottomMargin;
    Int64 pages = body <= 0 ? 0 : (body + page.BodyHeight - 1) / page.BodyHeight;
    // The product is formed in 64 bits and cut to MaxInt, as many pages could overflow an Integer.
    height = Integer(std::min<Int64>(pages * page.PageHeight, MaxInt));
  }
  Integer unit = std::max(1, editor_->GetVScrollUnit());
  // Rounded up, so the last partial unit can still be scrolled to.
  Integer units = Integer((Int64(height) + unit - 1) / unit);
  editor_->UpdateScrollBars(width, units, true, setHorizontal);
}

// Picks a scroll unit that keeps the number of units within kMaxVScrollUnits. It grows when a tall
// document exceeds the limit and returns to the default once that is enough again.
void TRichEditValue::AdjustScrollStep() {
  const Integer h = DocHeight;
  const Integer u = std::max(1, editor_->GetVScrollUnit());
  if (editor_->GetVScrollBarVisible() && h / u > kMaxVScrollUnits) {
    Integer unit = h / kMaxVScrollUnits;
    // The division rounds down and can leave a few units too many. If the limit were 1000, a
    // height of 10500 would give 10 and 1050 units; one more makes 11 and 954.
    if (h / unit > kMaxVScrollUnits) ++unit;
    editor_->SetVScrollUnit(unit);
  } else if (u > kDefaultVScrollUnit && h / kDefaultVScrollUnit <= kMaxVScrollUnits) {
    editor_->SetVScrollUnit(kDefaultVScrollUnit);
  }
}

Integer TRichEditValue::GetHScrollPos() { return editor_->GetHScrollPos(); }

Integer TRichEditValue::GetVScrollPos() {
  // Converted to pixels and lowered by the alignment offset, so a short document shown further
  // down has a negative position.
  return editor_->GetVScrollPos() * editor_->GetVScrollUnit() - GetVAlignOffset();
}

void TRichEditValue::SetVScrollPos(Integer pos, bool redraw) {
  if (State & kxdsScrollLocked) return;
  // The division drops the rest: with a unit of 10, position 57 becomes unit 5, which stands for
  // 50. While the scroll lock is set, requests are ignored and not made up for later.
  editor_->SetVScrollPos(pos / std::max(1, editor_->GetVScrollUnit()), redraw);
}

void TRichEditValue::SetHScrollPos(Integer pos) {
  if (State & kxdsScrollLocked) return;
  // Passed on unchanged, since horizontal positions are not counted in scroll units.
  editor_->SetHScrollPos(pos);
}

Integer TRichEditValue::GetVScrollUnit() { return editor_->GetVScrollUnit(); }
TBackground* TRichEditValue::GetBackground() { return &editor_->GetBackgroundObject(); }
TCanvas* TRichEditValue::GetCanvas() { return editor_->GetCanvas(); }

void TRichEditValue::DoXorDraw() {
  // Outside painting the control's canvas keeps no pixels (a paint draws the tracker again over
  // the new picture while it stands): between paints it draws on the window's image, which is
  // then shown as it is.
  TCanvas* canvas = editor_->GetCanvas();
  // A canvas that has a surface is in the middle of a paint and is drawn on directly; the image
  // then stays null and nothing is shown or reset below.
  TPixelSurface* image = canvas->GetSurface() ? nullptr : editor_->WindowImage();
  if (image) canvas->SetSurface(image);
  TkxCusRichEditValue::DoXorDraw();
  if (!image) return;
  // The canvas goes back to having no surface, or the next call would take it for one that is
  // painting.
  canvas->SetSurface(nullptr);
  editor_->ShowWindowImage();
}

TColor TRichEditValue::GetBackgroundColor() {
  TColor c = editor_->GetColor();
  // clNone means that the editor sets no colour of its own, so the style sheet decides; without a
  // sheet clNone itself is returned.
  if (c == clNone && GetStyle()) return GetStyle()->Color;
  return c;
}

bool TRichEditValue::HasFocus() { return editor_->IsEditorChainFocused(); }

// Font cache -----------------------------------------------------------------------------------

std::unique_ptr<TFontMemMap> TRichEditValue::MakeFontCache(TCanvas* canvas, TkxCusRichValue* owner) {
  if (!owner) owner = this;
  Byte applyFlag = (GetStateFlags() & kxesApplyFlag) ? 1 : 0;
  if ((GetOptions() & kxoOwnFontDCs) && FontTempAvailable())
    return std::make_unique<TKxFontTemp>(owner, applyFlag, canvas, GetStyle());
  return std::make_unique<TkxFontAssist>(owner, applyFlag, canvas, GetStyle());
}

void TRichEditValue::CreateFontCache(TCanvas* canvas) {
  // The old cache is destroyed before the new one is built, so the two never exist together.
  // Pointers obtained earlier from GetFontCache become invalid here.
  fontCache_.reset();
  fontCache_ = MakeFontCache(canvas);
}

// Given the stored cache, it destroys it through fontCache_, so that it is not freed twice, and
// clears the caller's pointer. Another cache is left to the inherited method.
void TRichEditValue::ReleaseFontCache(TFontMemMap*& cache) {
  if (cache && cache == fontCache_.get()) {
    fontCache_.reset();
    cache = nullptr;
    return;
  }
  TkxCusRichValue::ReleaseFontCache(cache);
}

TFontMemMap* TRichEditValue::GetFontCache(TCanvas* canvas, TkxCusRichValue* requester) {
  // The stored cache serves every requester, and canvas and requester are not looked at in this
  // case.
  if (fontCache_) return fontCache_.get();
  // Not stored: the caller frees it through ReleaseFontCache, which frees only a cache it owns
  // (a table cell laid out while the document writes RTF asks for one here).
  return MakeFontCache(canvas, requester).release();
}

}  // namespace kx
