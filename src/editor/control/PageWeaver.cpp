/*
 * Connects a window to one document value: window messages, painting, scrolling, and load and save
 * requests become calls on the object that GetValue creates on demand and the destructor releases.
 * The constructor registers the message handlers, and several of them extend the inherited one.
 * Operations that replace the content clear or read the value first and lay it out afterwards,
 * because painting and the page marks work from its draw lines. Unless the control is a cell
 * editor, Paint also cuts those lines into pages and publishes the count in shared page globals.
 * The style sheet is borrowed, and a free notification clears the pointer when the sheet goes
 * away.
 */
#include "editor/control/PageWeaver.h"

#include "editor/control/PageBreaks.h"

#include <algorithm>
#include <cmath>

#include "document/output/HtmlOutput.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/exchange/DocString.h"
#include "editor/value/DocValue.h"
#include "editor/value/FlatText.h"
#include "platform/controls/Services.h"
#include "editor/control/PageBreaks.h"
#include "editor/control/PostedEvents.h"
#include "formats/rtf/RtfBuilder.h"
#include "platform/classes/TypInfo.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "document/model/ValueStateScope.h"

namespace kx {

Integer TEditorStreamBackground::GetStyle() const { return bg_.Style; }
void TEditorStreamBackground::SetStyle(Integer style) {
  // The clamp comes before the narrowing to Byte: -1 becomes 0, where a bare cast would have made
  // it 255.
  bg_.Style = Byte(std::clamp(style, 0, Integer(kxbgBottomRight)));
}
TGraphic* TEditorStreamBackground::GetGraphic() const { return bg_.GetImage(); }
void TEditorStreamBackground::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  // Ownership leaves the unique_ptr here through release(); a null graphic means that the image is
  // removed.
  if (graphic) bg_.SetImage(graphic.release(), nullptr, false);
  else bg_.ClearImage();
}

// Handlers that extend a message capture the inherited handler while their arguments are
// evaluated, so they hold the one that was in force before their own registration.
TCusPageWeaverPare::TCusPageWeaverPare(TComponent* AOwner) : TMyCustomControl(AOwner) {
  background_ = std::make_unique<TBackground>(true);
  background_->Style = kxbgStretched;
  SetColor(clNone);
  SetBounds(0, 0, 200, 100);
  SetBorderStyle(bsSingleBorder);
  // A result of 1 tells Windows that the background is already erased. Paint covers the client
  // area itself, so a separate erase would only add flicker.
  HandleMessage(WM_ERASEBKGND, [](TMessage& m) { m.Result = 1; });
  // Only the auto-scroll timer is handled here; a timer with another id belongs to the base class
  // and must reach it.
  HandleMessage(WM_TIMER, [this, inherited = InheritedHandler(WM_TIMER)](TMessage& m) {
    if (m.WParam == kAutoScrollTimer) TimerTick();
    else inherited(m);
  });
  // The timer is stopped before the inherited handler runs, because KillTimer needs a window
  // handle that still exists.
  HandleMessage(WM_DESTROY, [this, inherited = InheritedHandler(WM_DESTROY)](TMessage& m) {
    StopAutoScrollTimer();
    inherited(m);
  });
  // With Tab navigation the focus that arrives moves on to the document's focusable items; the
  // selection shows in other colours while the control has no focus.
  HandleMessage(WM_SETFOCUS, [this, inherited = InheritedHandler(WM_SETFOCUS)](TMessage& m) {
    inherited(m);
    if (destroying_) return;
    TRichEditValue* v = GetValue();
    // The focus went on to the cell editor open over this control.
    if (GetInplaceEditor() && GetInplaceEditor()->Focused()) return;
    if (v->TabNavigation != 0) {
      // WParam is the window that lost the focus and may be null, as when the focus arrives from
      // another application. There is then no neighbour to continue from, so the skip flag is set
      // before FocusNextControl runs.
      if (m.WParam == 0) v->State |= kxdsSkipFocusMove;
      TWinControl* from = m.WParam ? FindControl(HWND(m.WParam)) : nullptr;
      // The message carries no direction, so the Shift key is read directly: held down, it means a
      // backward move as with Shift+Tab.
      v->FocusNextControl((GetKeyShiftState() & ssShift) != 0, from);
    }
    InvalidateForSelectionColors();
  });
  HandleMessage(WM_GETDLGCODE, [this](TMessage& m) {
    TRichEditValue* v = GetValue();
    // Inside a dialog the arrow keys would otherwise move the focus between controls. Tab is
    // claimed only while Tab navigation is on, and the remaining keys only while an item has the
    // focus, so that Enter reaches KeyDown and can activate that item.
    m.Result = DLGC_WANTARROWS;
    if (v->TabNavigation != 0) {
      m.Result |= DLGC_WANTTAB;
      if (v->FocusedItemNo != -1) m.Result |= DLGC_WANTALLKEYS;
    }
  });
  HandleMessage(WM_KILLFOCUS, [this, inherited = InheritedHandler(WM_KILLFOCUS)](TMessage& m) {
    inherited(m);
    InvalidateForSelectionColors();
  });
  HandleMessage(WM_SIZE, [this, inherited = InheritedHandler(WM_SIZE)](TMessage& m) {
    // Tests value_ instead of calling GetValue, so a size message that arrives before the value
    // exists does not create it. Without a style sheet or any items there is nothing to lay out.
    if (value_ && value_->ItemCount() > 0 && style_)
      value_->Format(true, false, 0, 0, false, nullptr, 0, true);
    inherited(m);
  });
  HandleMessage(WM_CONTEXTMENU, [this](TMessage& m) { WMContextMenu(m); });
  HandleMessage(CM_MOUSELEAVE, [this, inherited = InheritedHandler(CM_MOUSELEAVE)](TMessage& m) {
    inherited(m);
    if (value_) value_->RefreshHotLink();
  });
  HandleMessage(WM_KX_POSTEDEVENT, [this](TMessage& m) { WMPostedEvent(m); });
  HandleMessage(WM_COPY, [this](TMessage&) {
    // A cell being edited in place copies its own selection, after this message.
    TWinControl* inner = GetInplaceEditor();
    if (inner) {
      if (inner->HandleAllocated()) PostMessage(inner->GetHandle(), WM_COPY, 0, 0);
    } else {
      CopyDef();
    }
  });
  HandleMessage(EM_GETSEL, [this](TMessage& m) { EMGetSel(m); });
  HandleMessage(EM_SETSEL, [this](TMessage& m) { EMSetSel(m); });
  HandleMessage(EM_GETTEXTRANGE, [this](TMessage& m) { EMGetTextRange(m); });
  // This handler and the two for the text length and for setting the text test the same flag. They
  // must agree, since callers size their buffer by the length message before they ask for the
  // text.
  HandleMessage(WM_GETTEXT, [this, inherited = InheritedHandler(WM_GETTEXT)](TMessage& m) {
    if (StateFlags & kxesDocumentText) WMGetText(m);
    else inherited(m);
  });
  HandleMessage(WM_GETTEXTLENGTH,
                [this, inherited = InheritedHandler(WM_GETTEXTLENGTH)](TMessage& m) {
                  if (StateFlags & kxesDocumentText) WMGetTextLength(m);
                  else inherited(m);
                });
  HandleMessage(WM_SETTEXT, [this, inherited = InheritedHandler(WM_SETTEXT)](TMessage& m) {
    if (StateFlags & kxesDocumentText) WMSetText(m);
    else inherited(m);
  });
}

TCusPageWeaverPare::~TCusPageWeaverPare() {
  // Set before anything is torn down: the focus handler, MouseUp and ReplayMouseMove test it and
  // leave the document alone from here on.
  destroying_ = true;
  // The sheet can outlive this control, so it must drop its reference now or it would later notify
  // a destroyed object.
  if (style_) style_->RemoveFreeNotification(this);
  SetComponentStateBits(csDestroying);
  // A cell editor over this control hands its content back while this control is whole.
  FreeInplaceEditor();
  // The window goes first, while the handlers of this class can still run.
  DestroyHandle();
  // The guard matters because ClearLayout goes through GetValue, which would create a new value
  // just to clear it. The window is gone by now, so stopping the timer here merely resets its
  // flag.
  if (value_) {
    ClearLayout();
    value_->Clear();
  }
  value_.reset();
  background_.reset();
  rtfReadOptions_.reset();
}

// Makes sure that the value exists once construction is complete. Code that can run earlier either
// calls GetValue and creates it then, or tests value_ first.
void TCusPageWeaverPare::AfterConstruction() {
  TMyCustomControl::AfterConstruction();
  GetValue();
}

TRichEditValue* TCusPageWeaverPare::GetValue() {
  // GetDataClass returns a factory, which is called with this control as the host. The result is
  // kept, so later calls return the same object.
  if (!value_) value_ = GetDataClass()(this);
  return value_.get();
}

TColor TCusPageWeaverPare::GetEffectiveColor() const {
  // clNone, which the constructor sets, means that the control has no colour of its own: the style
  // sheet's colour applies, and the system window colour when there is no sheet.
  if (GetColor() != clNone) return GetColor();
  if (style_) return style_->Color;
  return clWindow;
}

void TCusPageWeaverPare::SetStyle(TFormat* style) {
  // Setting the same sheet again must not drop its registration. The control never deletes the
  // sheet, and nothing is laid out here, so a caller that changes the sheet of a filled document
  // has to format it afterwards.
  if (style_ && style_ != style) style_->RemoveFreeNotification(this);
  style_ = style;
  if (style_) style_->FreeNotification(this);
  if (HasState(csDesigning) || (Options & kxoInvalidateAfterFormat)) Invalidate();
}

void TCusPageWeaverPare::Notification(TComponent* component, TOperation operation) {
  TMyCustomControl::Notification(component, operation);
  // The sheet is being destroyed elsewhere; the methods that need a sheet test for null and do
  // without it from now on.
  if (operation == opRemove && component == style_) style_ = nullptr;
}

void TCusPageWeaverPare::InvalidateForSelectionColors() {
  // A focus change alters the picture only if the active and inactive selection colours differ, so
  // the repaint is skipped when both pairs are equal.
  if (style_ && (style_->SelColor != style_->InactiveSelColor ||
                 style_->SelTextColor != style_->InactiveSelTextColor))
    Invalidate();
}

// Copies the handlers one by one. An event added to the class later has to be added here too, or
// controls set up through this method will not raise it.
void TCusPageWeaverPare::AssignEvents(const TCusPageWeaverPare& source) {
  OnSaveItemText = source.OnSaveItemText;
  OnItemAction = source.OnItemAction;
  OnQueryText = source.OnQueryText;
  OnItemHint = source.OnItemHint;
  OnControlAction = source.OnControlAction;
  OnPaintDocument = source.OnPaintDocument;
  OnJump = source.OnJump;
  OnItemMouseOver = source.OnItemMouseOver;
  OnItemDblClick = source.OnItemDblClick;
  OnItemRightClick = source.OnItemRightClick;
  OnItemClick = source.OnItemClick;
  OnItemMouse = source.OnItemMouse;
  OnPictureNeeded = source.OnPictureNeeded;
  OnControlNeeded = source.OnControlNeeded;
  OnGetImageList = source.OnGetImageList;
  OnAssignItemLink = source.OnAssignItemLink;
  OnGetLinkTarget = source.OnGetLinkTarget;
  OnGetJumpTarget = source.OnGetJumpTarget;
  OnReadHyperlink = source.OnReadHyperlink;
  OnProgress = source.OnProgress;
  OnExportImage = source.OnExportImage;
  OnHtmlSaveImage = source.OnHtmlSaveImage;
  OnSaveHtmlExtra = source.OnSaveHtmlExtra;
  OnSaveHtmlParaExtra = source.OnSaveHtmlParaExtra;
  OnSaveRtfExtra = source.OnSaveRtfExtra;
  OnDocSelecting = source.OnDocSelecting;
  OnClick = source.OnClick;
  OnKeyDown = source.OnKeyDown;
  OnKeyUp = source.OnKeyUp;
  OnKeyPress = source.OnKeyPress;
  OnContextPopup = source.OnContextPopup;
  OnCopy = source.OnCopy;
  OnItemNotify = source.OnItemNotify;
}

void TCusPageWeaverPare::Loaded() {
  // The base class finishes loading first, so the layout below is made with the final property
  // values.
  TMyCustomControl::Loaded();
  UpdatePalette();
  FormatTail();
}

// Document operations ---------------------------------------------------------------------------

bool TCusPageWeaverPare::ClearLayout() {
  // A running timer would go on scrolling over lines that are about to disappear.
  StopAutoScrollTimer();
  GetValue()->ClearLines();
  return true;
}

void TCusPageWeaverPare::ClearDocument() {
  // Draw lines refer to items by number, so the lines go before the items they point at.
  ClearLayout();
  GetValue()->Clear();
}

// Differs from Reformat in the first and fourth arguments to Format. Both leave the repaint to an
// option, so without it the caller has to invalidate the control.
void TCusPageWeaverPare::FormatTail() {
  GetValue()->Format(false, true, 1, 0, false, nullptr, 0, true);
  if (Options & kxoInvalidateAfterFormat) Invalidate();
}

void TCusPageWeaverPare::Reformat() {
  GetValue()->Format(true, true, 1, 1, false, nullptr, 0, true);
  if (Options & kxoInvalidateAfterFormat) Invalidate();
}

bool TCusPageWeaverPare::SelectionExists() { return GetValue()->SelectionExists(true, true); }

void TCusPageWeaverPare::SelectAll() {
  GetValue()->SelectAll();
  Invalidate();
  if (!Focused() && CanFocus()) SetFocus();
}

// Reports its outcome through copyDone_ alone. The tests run in order and stop at the first
// failure, so the clipboard is not touched unless a cell block is being copied or a selection
// exists.
void TCusPageWeaverPare::CopyDef() {
  // A copy that fails (a clipboard the system refuses) leaves the document as it is.
  try {
    TEditorStreamBackground background(*background_);
    TRichEditValue* v = GetValue();
    // Done when a format reached the clipboard (the copy empties it first).
    copyDone_ = (SharedSettings().CopyingCellBlock || v->SelectionExists(true, true)) &&
                v->CopyToClipboard(GetEffectiveColor(), &background) &&
                Clipboard().FormatCount() > 0;
  } catch (const Exception&) {
    copyDone_ = false;
  }
}

bool TCusPageWeaverPare::CopyDefChecked() {
  // Reset first, so that the success of an earlier copy cannot be taken for the result of this
  // one.
  copyDone_ = false;
  CopyDef();
  return copyDone_;
}

void TCusPageWeaverPare::RefreshView(bool redraw) {
  if (redraw) Repaint();
  // With a fixed background the cell editor's picture depends on where it stands over this
  // control, so it has to be repainted along with it.
  if (GetFixedBackground())
    if (auto* editor = dynamic_cast<TCusPageWeaverPare*>(GetInplaceEditor())) editor->Repaint();
}

void TCusPageWeaverPare::SetVScrollUnit(Integer unit) {
  // The thumb position is 16 bits: refuse a unit that leaves more than 32000 units.
  if (unit <= 0) return;
  // With a limit of 32000, a document 640000 high refuses a unit of 10 (64000 units) and accepts
  // 20 (exactly 32000). A refusal is silent and leaves the current unit in force. The test applies
  // only while the vertical bar is visible.
  if (GetVScrollBarVisible() && GetValue()->DocHeight / unit > kMaxVScrollUnits) return;
  TMyCustomControl::SetVScrollUnit(unit);
}

void TCusPageWeaverPare::ResetScrollPositions() {
  // The positions are reset only for an empty document; one with items keeps its place.
  if (GetValue()->ItemCount() > 0) return;
  TMyCustomControl::ResetScrollPositions();
}

void TCusPageWeaverPare::InitScrollRanges() {
  // With items and a sheet, the ranges are left to Format, which knows the document's size; the
  // base class handles the other cases.
  if (GetValue()->ItemCount() > 0 && style_) {
    GetValue()->Format(true, false, 0, 0, false, nullptr, 0, true);
    return;
  }
  TMyCustomControl::InitScrollRanges();
}

void TCusPageWeaverPare::SetBiDiMode(TKxBiDiMode value) {
  if (value == GetBiDiMode()) return;
  TMyCustomControl::SetBiDiMode(value);
  // The draw lines are made again in the other direction: a selection kept in line positions
  // would name places of the old lines.
  GetValue()->Deselect(nullptr, false);
  // While a document loads, ApplyLayout holds kxdsLoading, so the direction is only stored here
  // and the loader lays the document out once at the end.
  if (!(GetValue()->State & kxdsLoading)) FormatTail();
}

void TCusPageWeaverPare::DoVScrolled() {
  TMyCustomControl::DoVScrolled();
  // After a scroll a different part of the document lies under a mouse that has not moved, so the
  // last move is repeated to bring the hover state up to date.
  ReplayMouseMove();
  GetValue()->CheckVisibleCheckpoints();
  RefreshView(false);
}

void TCusPageWeaverPare::DoHScrolled() {
  TMyCustomControl::DoHScrolled();
  ReplayMouseMove();
  RefreshView(false);
}

void TCusPageWeaverPare::BackgroundChanged() {
  // A change raised while the value is itself updating the background is ignored, which keeps one
  // update from starting another.
  if (GetValue()->IsUpdatingBackground()) return;
  SetFixedBackground(background_->NeedsFullRedraw());
  GetValue()->UpdateBackground(background_.get());
  if (Options & kxoInvalidateAfterFormat) Invalidate();
}

void TCusPageWeaverPare::UpdatePalette() {
  TMyCustomControl::UpdatePalette();
  GetValue()->UpdateItemsPalette();
  GetValue()->UpdateBackground(background_.get());
  Invalidate();
}

// HTML output -----------------------------------------------------------------------------------

bool TCusPageWeaverPare::SaveHTMLToFile(const std::string& fileName, const AnsiString& title,
                                        const std::string& imagesPrefix, Integer options,
                                        std::string* error) {
  // These members are kept for AddPictureItem, which needs the same base name, mode, back colour
  // and counter to save pictures in step with this export. Calling it without an export before it
  // uses whatever they last held.
  ImageBaseName = imagesPrefix;
  ImageMode = options;
  ImageBackColor = GetEffectiveColor();
  // Picture numbering starts again with each export.
  ImageCounter = 0;
  return GetValue()->SaveHTMLToFile(fileName, title, imagesPrefix, options, ImageBackColor,
                                    ImageCounter, background_.get(), error);
}

bool TCusPageWeaverPare::AddPictureItem(Integer kind, const std::string& folder, TGraphic* graphic,
                                        std::string& fileName) {
  return GetValue()->SaveHTMLImage(kind, ImageBaseName, folder, ImageCounter,
                                   (ImageMode & kxhoOverwriteImages) != 0, ImageBackColor,
                                   graphic, fileName);
}

// RTF input -------------------------------------------------------------------------------------

TWordSOpener* TCusPageWeaverPare::GetRtfReadOptions() {
  if (!rtfReadOptions_) rtfReadOptions_ = std::make_unique<TWordSOpener>();
  // These three modes are set again on each call, and both RTF loaders call this method first.
  // Values given for them through SetRtfReadOptions therefore do not last into a load, while the
  // other options do.
  rtfReadOptions_->ParaStyleMode = dakyNew;
  rtfReadOptions_->TextStyleMode = dakyNew;
  rtfReadOptions_->UnicodeMode = lcOtherL;
  return rtfReadOptions_.get();
}

void TCusPageWeaverPare::SetRtfReadOptions(const TWordSOpener* options) {
  if (!options) {
    rtfReadOptions_.reset();
    return;
  }
  // A caller may pass back the pointer it got from GetRtfReadOptions; there is nothing to copy
  // then.
  if (options == rtfReadOptions_.get()) return;
  if (!rtfReadOptions_) rtfReadOptions_ = std::make_unique<TWordSOpener>();
  rtfReadOptions_->Assign(*options);
}

bool TCusPageWeaverPare::LoadRTFFromStream(TStream& stream) {
  GetRtfReadOptions();
  // The value's reader returns 0 for success, which is turned into true here.
  return GetValue()->LoadRTFFromStream(stream) == 0;
}

bool TCusPageWeaverPare::LoadRTFFromFile(const std::string& fileName) {
  GetRtfReadOptions();
  return GetValue()->LoadRTFFromFile(fileName) == 0;
}

// Layout record ---------------------------------------------------------------------------------

std::unique_ptr<TDocInfoEx> TCusPageWeaverPare::BuildLayoutRecord() {
  auto r = std::make_unique<TDocInfoEx>();
  r->LeftMargin = LeftMargin;
  r->RightMargin = RightMargin;
  r->BottomMargin = BottomMargin;
  r->TopMargin = TopMargin;
  r->MinTextWidth = MinTextWidth;
  r->MaxTextWidth = MaxTextWidth;
  r->BiDiMode = Byte(GetBiDiMode());
  // The callback runs last because it may replace fields of a record that is already filled from
  // the control.
  if (layoutOutsidePrint_) layoutOutsidePrint_(*r);
  return r;
}

void TCusPageWeaverPare::ApplyLayout(const TDocInfoEx& r) {
  LeftMargin = r.LeftMargin;
  RightMargin = r.RightMargin;
  BottomMargin = r.BottomMargin;
  TopMargin = r.TopMargin;
  MinTextWidth = r.MinTextWidth;
  MaxTextWidth = r.MaxTextWidth;
  TRichEditValue* v = GetValue();
  // The flag makes SetBiDiMode skip its own layout, which would run in the middle of a load. The
  // caller must format afterwards, as LoadFromString does.
  TValueStateScope guard(*v, kxdsLoading);
  // The byte comes from a stream and may lie outside the enumeration: 7, for example, is read as
  // kxbdRToL.
  SetBiDiMode(TKxBiDiMode(std::min<Byte>(r.BiDiMode, kxbdRToL)));
}

// Document string ------------------------------------------------------------------------------

void TCusPageWeaverPare::SaveNativeStream(TStream& stream) {
  std::unique_ptr<TDocInfoEx> layout = BuildLayoutRecord();
  TEditorStreamBackground bg(*background_);
  // Stores the control's own colour and not the effective one, so clNone stays clNone and the
  // document still follows the style sheet of the editor that opens it.
  SaveToStream(*GetValue(), stream, false, GetColor(), &bg, layout.get());
}

bool TCusPageWeaverPare::LoadNativeStream(TStream& stream) {
  // Starts from the current colour, so a stream that brings none leaves the control's colour
  // unchanged when it is set again below.
  TColor color = GetColor();
  TDocInfoEx layout;
  TEditorStreamBackground bg(*background_);
  bool ok = LoadFromStream(*GetValue(), stream, color, &layout, &bg);
  // Margins and direction change only if the stream held a layout record. This happens even when
  // the read failed, so a caller that needs the old state back must restore it itself.
  if (layout.Loaded) ApplyLayout(layout);
  SetColor(color);
  return ok;
}

void TCusPageWeaverPare::SaveToString(std::string& text) {
  TMemoryStream native;
  // The document string joins two parts: the page setup as text and the native stream with the
  // document, its layout and its background.
  SaveNativeStream(native);
  text = MakeDocString(BuildPageSetupText(), native.Bytes());
}

std::string TCusPageWeaverPare::SaveToString() {
  std::string text;
  SaveToString(text);
  return text;
}

namespace {

constexpr const char* kUnreadableDocument = "Damaged document string: the document could not be read";

// Reads a document's native stream into an editor: false when the reader refused it or failed.
bool ReadNativeInto(TCusPageWeaverPare& editor, TStream& native) {
  // Exceptions of any type become false, so that LoadFromString reaches the code that puts the
  // backup back whichever way the reader fails.
  try {
    return editor.LoadNativeStream(native);
  } catch (...) {
    return false;
  }
}

}  // namespace

void TCusPageWeaverPare::LoadFromString(std::string_view text) {
  // Everything that can be checked is checked before the document is touched.
  TDocStringBlock block = ReadDocString(text);
  TPageSetupText page = ParsePageSetupText(block.PageSetupText);
  // The native reader reads the inflated stream where it lies (a large one is held once).
  TStringStream native(std::move(block.NativeStream));
  // The native reader replaces the document as it reads: keep the current one to put back when
  // the stream turns out damaged.
  TMemoryStream backup;
  SaveNativeStream(backup);
  // The stream's background and colour belong to its document: one that carries none gets a new
  // editor's, not the ones of the contract shown before (which saving would store with it).
  if (NativeOptions & kxnoReadBackground) {
    background_->Style = kxbgStretched;
    background_->ClearImage();
    SetColor(clNone);
  }
  if (!ReadNativeInto(*this, native)) {
    // Writing left the position at the end of the backup; without the rewind the restore would
    // read nothing.
    backup.SetPosition(0);
    LoadNativeStream(backup);
    FormatTail();
    throw EDocStringError(kUnreadableDocument);
  }
  // Applied only after the native stream was read, so a failed load keeps the previous page setup
  // along with the previous document.
  ApplyPageSetupFields(page);
  FormatTail();
  // A newly loaded document shows from its top-left corner, not at the place the one before was
  // scrolled to.
  VScrollTo(0);
  SetHScrollPos(0);
}

// Proves a string readable by loading it completely into a temporary editor, and throws if that
// fails; no open document is involved. The sheet is declared before the editor and so is destroyed
// after it, which keeps the borrowed pointer valid.
void CheckDocString(std::string_view text) {
  TDocStringBlock block = ReadDocString(text);
  ParsePageSetupText(block.PageSetupText);
  TFormat sheet(nullptr);
  TPageWeave editor(nullptr);
  editor.SetStyle(&sheet);
  TStringStream native(std::move(block.NativeStream));
  if (!ReadNativeInto(editor, native)) throw EDocStringError(kUnreadableDocument);
}

void TCusPageWeaverPare::SaveToFile(const std::string& fileName) {
  // The whole string is built before the file is touched, so an exception while saving the
  // document leaves the old file in place.
  WriteFileAtomic(fileName, SaveToString());
}

void TCusPageWeaverPare::LoadFromFile(const std::string& fileName) {
  TMemoryStream file;
  file.LoadFromFile(fileName);
  LoadFromString(file.Bytes());
}

// Painting --------------------------------------------------------------------------------------

void TCusPageWeaverPare::Paint() {
  TCanvas& canvas = *GetCanvas();
  TRect client = GetClientRect();
  if (style_) {
    TRichEditValue* v = GetValue();
    // A table's sizing line is drawn by XOR: take it away and put it back over the new picture.
    bool tracker = v->HideXorDraw();
    v->PaintBuffered();
    // Called after the document is painted, so whatever the handler draws lies on top of it.
    if (OnPaintDocument) OnPaintDocument(this, &canvas);
    if (tracker) v->DoXorDraw();
  } else {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(GetEffectiveColor());
    canvas.FillRect(client);
  }
  // A cell editor shows the content of a single cell. Going on would overwrite the shared page
  // count of the whole document with that of the cell.
  if (IsCellEditor()) return;

  // Page count.
  const TPageGeometry geometry = PageGeometryOf(PageSetupRec());
  TPageGlobals& page = PageGlobals();
  const Integer body = geometry.BodyHeight;
  // The pages are cut as preview, printing and the PDF export cut them, so the marks stand where
  // the printed pages begin.
  TRichEditValue* v = GetValue();
  // Cleared on each paint, so an empty document or a page without body height ends with a count of
  // 0 and no marks.
  pageTops_.clear();
  pageEnd_ = 0;
  if (v->ItemCount() > 0 && body > 0) {
    const std::vector<TLineBlock> blocks = BuildPageBlocks(v);
    const std::vector<TPageSpan> pages = PaginateBlocks(v, blocks, TopMargin, body);
    pageTops_.reserve(pages.size());
    // Page tops are heights on paper, where the tables' number rows are left out, while the marks
    // are drawn over the screen layout. If a number row 20 high precedes a page that starts at
    // 1000, the mark belongs at 1020.
    for (const TPageSpan& p : pages) pageTops_.push_back(LaidOutHeight(blocks, p.Top));
    // No page follows the last one, so its end is computed from its top plus the full body height,
    // even if its text stops sooner.
    if (!pages.empty()) pageEnd_ = LaidOutHeight(blocks, pages.back().Top + body);
  }
  pageCount_ = Integer(pageTops_.size());
  page.BodyHeight = body;
  page.TopMargin = geometry.Top;
  page.PageCount = pageCount_;
  PaintPageMarks(canvas);
}

void TCusPageWeaverPare::PaintPageMarks(TCanvas& canvas) {
  // The marks stand in the margins, so a single zero margin turns all of them off.
  if (LeftMargin == 0 || RightMargin == 0 || TopMargin == 0 || BottomMargin == 0) return;
  if (pageCount_ < 1) return;
  // The horizontal position is used as it is, but the vertical one counts scroll units: position 5
  // with a unit of 10 means 50 down the document.
  const Integer sx = GetHScrollPos(), sy = GetVScrollPos() * GetVScrollUnit();
  canvas.Font()->SetSize(8);
  canvas.Font()->SetStyle(0);
  canvas.Font()->SetColor(clSilver);
  canvas.Pen()->SetColor(clSilver);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetWidth(1);
  canvas.Brush()->SetStyle(bsClear);
  // Converts the text area's edges from document to window coordinates. With a left margin of 40
  // and a horizontal scroll of 15 the left corner is at 25, and its arm reaches out to 5.
  const Integer l = LeftMargin - sx, r = LeftMargin + MaxTextWidth - sx, t = TopMargin - sy;
  canvas.MoveTo(l - 20, t);
  canvas.LineTo(l, t);
  canvas.LineTo(l, t - 20);
  canvas.TextOut(l - 20, t - 15, AnsiString("1"));
  canvas.MoveTo(r + 20, t);
  canvas.LineTo(r, t);
  canvas.LineTo(r, t - 20);
  // A mark at the end of each page: where the next page begins, and below the last page the end
  // of its body.
  for (Integer n = 1; n <= pageCount_; ++n) {
    // With three pages, marks 1 and 2 stand at the tops of the second and third page and carry the
    // labels 2 and 3. Mark 3 has no next page, so it takes pageEnd_ and carries the label 4.
    const Integer end = n < Integer(pageTops_.size()) ? pageTops_[size_t(n)] : pageEnd_;
    Integer y = end - sy;
    canvas.MoveTo(l - 20, y);
    canvas.LineTo(l, y);
    canvas.LineTo(l, y + 20);
    canvas.TextOut(l - 20, y + 2, AnsiString(std::to_string(n + 1)));
    canvas.MoveTo(r + 20, y);
    canvas.LineTo(r, y);
    canvas.LineTo(r, y + 20);
  }
}

// Mouse and auto-scroll ---------------------------------------------------------------------------

void TCusPageWeaverPare::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The focus that a click gives comes from the mouse: it moves to no embedded control.
  if (!GetInplaceEditor()) GetValue()->State |= kxdsSkipFocusMove;
  if (style_) GetValue()->MouseDown(Button, Shift, X, Y);
  TMyCustomControl::MouseDown(Button, Shift, X, Y);
  // The timer runs for as long as the left button is held, but its ticks scroll nothing until
  // MouseMove finds the pointer outside the client area.
  if (Button == mbLeft) StartAutoScrollTimer(false);
}

void TCusPageWeaverPare::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  const Integer ch = ClientHeight(), cw = ClientWidth();
  // The speed is in scroll units per tick and grows with the distance. In a window 400 high, Y =
  // 410 gives 1, Y = 421 gives 10, Y = -5 gives -1, and a pointer inside gives 0, which stops the
  // scrolling.
  autoScrollV_ = Y < -20 ? -10 : Y < 0 ? -1 : Y > ch + 20 ? 10 : Y > ch ? 1 : 0;
  autoScrollH_ = X < -20 ? -10 : X < 0 ? -1 : X > cw + 20 ? 10 : X > cw ? 1 : 0;
  TMyCustomControl::MouseMove(Shift, X, Y);
  if (style_) GetValue()->MouseMove(Shift, X, Y);
}

void TCusPageWeaverPare::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TMyCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) StopAutoScrollTimer();
  if (style_) GetValue()->MouseUp(Button, Shift, X, Y);
  if (style_ && !HasState(csDesigning) && Button == mbRight && !destroying_) {
    releaseShowedMenu_ = true;  // the request that follows the release is answered
    ShowContextMenu(X, Y);
  }
}

TWinControl* TCusPageWeaverPare::GetRootHostControl() {
  // In a cell editor the root value belongs to the outer document, so the result is the control
  // that shows the whole document; without such a host it is this control.
  TkxCustomValue* root = GetValue()->GetRootValue();
  TWinControl* host = root ? root->GetHostControl() : nullptr;
  return host ? host : this;
}

// The context menu shows at the release of the right button: the host of the root document may
// handle the request itself (OnContextPopup); otherwise this control's popup menu, else the first
// parent's, pops up at the point.
void TCusPageWeaverPare::ShowContextMenu(Integer x, Integer y) {
  BeforeContextPopup(x, y);
  TWinControl* host = GetRootHostControl();
  // Goes through screen coordinates because the host may be a different window with its own
  // origin.
  TPoint screen = ClientToScreen(Point(x, y));
  bool handled = false;
  host->DoContextPopup(host->ScreenToClient(screen), handled);
  if (handled) return;
  TPopupMenu* menu = PopupMenu;
  for (TControl* c = GetParent(); !menu && c; c = c->GetParent()) menu = c->PopupMenu;
  if (!menu || !menu->AutoPopup) return;
  // A mouse capture still held from the button press would keep the menu from receiving mouse
  // input.
  SetMouseCapture(false);
  // The menu may belong to a parent, so its commands need to be told which control it was opened
  // for.
  menu->PopupComponent = this;
  menu->Popup(screen.X, screen.Y);
}

void TCusPageWeaverPare::WMContextMenu(TMessage& m) {
  if (HasState(csDesigning)) return;
  if (m.LParam == -1) {
    // A keyboard request: the control that shows the root document answers it.
    TWinControl* host = GetRootHostControl();
    // Performing the message on this control would lead straight back into this handler, so the
    // base class gets it instead.
    if (host == this) TMyCustomControl::DefaultHandler(m);
    else m.Result = host->Perform(m.Msg, m.WParam, m.LParam);
    return;
  }
  // A mouse request: after this control's own release MouseUp has shown the menu already (also
  // when the menu's command put a control under the mouse); a request passed on by an embedded
  // control under the point is the framework's.
  TControl* child = ControlAtPos(ScreenToClient(MessagePoint(m)), true);
  if (releaseShowedMenu_) {
    // The flag is spent on one request, so that a later one not caused by a release here is still
    // considered.
    releaseShowedMenu_ = false;
    return;
  }
  if (child && child->PopupMenu != PopupMenu) TMyCustomControl::DefaultHandler(m);
}

// A posted event record: run it as its kind says (the queue frees it afterwards).
void TCusPageWeaverPare::WMPostedEvent(TMessage& m) {
  auto* record = reinterpret_cast<TInformationE*>(m.WParam);
  if (!record) return;
  TRichEditValue* v = GetValue();
  // The casts below rely on Kind alone: whoever posts a record must pair each kind with the record
  // type used here. Kinds not listed are ignored.
  switch (record->Kind) {
    case kxpeDblClick: {
      auto* r = static_cast<TControlDbl*>(record);
      v->DoDblClick(r->Word, r->StyleNo);
      break;
    }
    case kxpeJump:
      v->DoJump(static_cast<TURL*>(record)->Id);
      break;
    case kxpeItemClick:
    case kxpeItemMouse: {
      auto* r = static_cast<TSelfMouseUDMessage*>(record);
      if (record->Kind == kxpeItemClick) v->DoItemClick(r->Button, r->Shift, r->Y, r->X, r->Control);
      else v->DoItemMouse(r->Button, r->Shift, r->Y, r->X, r->Control);
      break;
    }
    case kxpeClick:
      Click();
      break;
    case kxpeDblClickCtl:
      DblClick();
      break;
    case kxpeMouseMove: {
      auto* r = static_cast<TMMHander*>(record);
      MouseMove(r->Shift, r->X, r->Y);
      break;
    }
    case kxpeDragDrop: {
      auto* r = static_cast<TCusDragD*>(record);
      DragDrop(r->Control, r->X, r->Y);
      break;
    }
    case kxpeEndDrag: {
      auto* r = static_cast<TCusDragD*>(record);
      DoEndDrag(r->Control, r->X, r->Y);
      break;
    }
    default:
      break;
  }
}

// Standard edit messages ----------------------------------------------------------------------------

void TCusPageWeaverPare::EMGetSel(TMessage& m) {
  Integer start = 0, length = 0;
  GetFlatSelection(*this, start, length);
  // The length is negative for a selection made backwards: start 12 with length -5 gives 7 and 12,
  // in the ascending order that callers expect.
  Integer lo = std::min(start, start + length), hi = std::max(start, start + length);
  if (m.WParam) *reinterpret_cast<Integer*>(m.WParam) = lo;
  if (m.LParam) *reinterpret_cast<Integer*>(m.LParam) = hi;
  // The result has only 16 bits for each end, so position 70000 comes back as 4464. The full
  // values go through the two pointers, either of which may be null.
  m.Result = LRESULT(Cardinal(Word(lo)) | (Cardinal(Word(hi)) << 16));
}

void TCusPageWeaverPare::EMSetSel(TMessage& m) {
  Integer start = Integer(m.WParam), end = Integer(m.LParam);
  SetFlatSelection(*this, start, end - start);
  Invalidate();
}

void TCusPageWeaverPare::EMGetTextRange(TMessage& m) {
  auto* range = reinterpret_cast<TTextRange*>(m.LParam);
  m.Result = 0;
  if (!range || !range->lpstrText) return;
  // A range whose end lies before its start is empty: the caller's buffer holds nothing more.
  Integer count = range->cpMax < 0 ? -1 : std::max(range->cpMax - range->cpMin, 0);
  AnsiString text;
  GetFlatTextRange(*this, range->cpMin, count, text);
  // The message carries no buffer size, so the caller must provide room for the requested range
  // and the terminating zero. The zero is not counted in the result.
  std::copy(text.begin(), text.end(), range->lpstrText);
  range->lpstrText[text.size()] = '\0';
  m.Result = LRESULT(text.size());
}

void TCusPageWeaverPare::WMGetText(TMessage& m) {
  auto* buffer = reinterpret_cast<char*>(m.LParam);
  Integer size = Integer(m.WParam);
  m.Result = 0;
  if (size < 1 || !buffer || GetValue()->ItemCount() == 0) return;
  AnsiString text;
  // One place of the buffer is kept for the terminating zero: a size of 10 asks for 9 characters.
  GetFlatTextRange(*this, 0, size - 1, text);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = '\0';
  m.Result = LRESULT(text.size());
}

// WParam is the text's length plus its terminating zero; the text ends at that zero at the latest.
void TCusPageWeaverPare::WMSetText(TMessage& m) {
  const auto* text = reinterpret_cast<const char*>(m.LParam);
  m.Result = 0;
  // A zero WParam has to be refused before the loop, where subtracting 1 from the unsigned value
  // would wrap around to a huge limit.
  if (m.WParam == 0 || !text) return;
  size_t length = 0;
  while (length < m.WParam - 1 && text[length] != '\0') ++length;
  ClearDocument();
  AddTextBlock(AnsiString(text, length), 0, 0, 0);
  // The text becomes visible only through this layout, since ClearDocument has removed the old
  // draw lines.
  FormatTail();
  m.Result = 1;
}

void TCusPageWeaverPare::GetPlainText(AnsiString& text) {
  TMemoryStream stream;
  GetValue()->SaveTextToStream("", stream, 80, false, false, false, false);
  text = stream.Bytes();
}

void TCusPageWeaverPare::WMGetTextLength(TMessage& m) {
  m.Result = GetValue()->ItemCount() == 0 ? 0 : GetFlatTextLength(*this);
}

void TCusPageWeaverPare::DblClick() {
  TMyCustomControl::DblClick();
  if (style_) GetValue()->HandleDblClick();
}

void TCusPageWeaverPare::KeyDown(Word& Key, TShiftState Shift) {
  TMyCustomControl::KeyDown(Key, Shift);
  // Sent as a message so that it takes the same path as a copy from outside, which passes it on to
  // an open cell editor. Alt is excluded because AltGr is reported as Ctrl+Alt on many keyboards.
  if (Key == 'C' && (Shift & ssCtrl) && !(Shift & ssAlt)) Perform(WM_COPY);
  TRichEditValue* v = GetValue();
  if (v->TabNavigation != 0 && Key == VK_TAB && !(Shift & ssAlt)) {
    const bool ctrl = (Shift & ssCtrl) != 0;
    // Mode 1 moves the focus with plain Tab and mode 2 with Ctrl+Tab; the other combination is
    // left alone.
    if ((ctrl && v->TabNavigation == 2) || (!ctrl && v->TabNavigation == 1)) {
      // An earlier mouse click may have left this flag set, and it would hold back the move
      // requested here.
      v->State &= ~Cardinal(kxdsSkipFocusMove);
      v->FocusNextControl((Shift & ssShift) != 0, this);
    }
  }
  if (Key == VK_RETURN) v->ActivateFocusedItem();
}

// With Tab navigation this control comes again before each of its embedded controls and once
// more at the end, so that Tab passes through the document between them and cycles.
void TCusPageWeaverPare::GetTabOrderList(std::vector<TWinControl*>& list) {
  TMyCustomControl::GetTabOrderList(list);
  if (GetValue()->TabNavigation == 0) return;
  // Runs backwards so that an insertion does not shift entries still to be visited. From this, A,
  // B it makes this, A, this, B, and the line after the loop adds a final this. It stops at index
  // 2 because the first child already follows this control.
  for (Integer i = Integer(list.size()) - 1; i >= 2; --i)
    if (list[size_t(i)]->GetParent() == this) list.insert(list.begin() + i, this);
  if (list.size() > 1) list.push_back(this);
}

void TCusPageWeaverPare::DeselectInplaceValue(TkxCustomValue* value) {
  // Values that are not rich documents have no such selection and are left as they are.
  if (auto* doc = dynamic_cast<TkxCusRichValue*>(value)) doc->Deselect(nullptr, false);
}

TWinControl* TCusPageWeaverPare::GetCellEditorOf(TkxCustomValue* value) {
  auto* doc = dynamic_cast<TkxCusRichValue*>(value);
  return doc ? doc->GetCellEditor() : nullptr;
}

void TCusPageWeaverPare::StartAutoScrollTimer(bool slow) {
  // A second start keeps the running timer with its interval. Without a window there is nothing to
  // attach a timer to.
  if (autoScrollRunning_ || !HandleAllocated()) return;
  SetTimer(kAutoScrollTimer, slow ? 300 : 100);
  autoScrollRunning_ = true;
}

void TCusPageWeaverPare::StopAutoScrollTimer() {
  if (autoScrollRunning_ && HandleAllocated()) KillTimer(kAutoScrollTimer);
  // Cleared even when no window exists, or a window created later could never start the timer
  // again.
  autoScrollRunning_ = false;
}

void TCusPageWeaverPare::TimerTick() {
  // The speeds were left by the last mouse move, so scrolling continues while the pointer rests
  // outside the window and sends no further moves.
  if (autoScrollV_ != 0) VScrollTo(GetVScrollPos() + autoScrollV_);
  if (autoScrollH_ != 0) SetHScrollPos(GetHScrollPos() + autoScrollH_);
  if (autoScrollV_ != 0 || autoScrollH_ != 0) {
    GetValue()->AfterAutoScroll();
    ReplayMouseMove();
  }
}

void TCusPageWeaverPare::ReplayMouseMove() {
  if (!PlatformBackend() || destroying_) return;
  TPoint p = ScreenToClient(PlatformBackend()->CursorPos());
  TRect r = GetClientRect();
  // The right and bottom edges are exclusive. A pointer outside the client area is not replayed,
  // so the auto-scroll speeds from the last real move stay in force.
  if (p.X < r.Left || p.X >= r.Right || p.Y < r.Top || p.Y >= r.Bottom) return;
  MouseMove(GetKeyShiftState(), p.X, p.Y);
}

// The chain ---------------------------------------------------------------------------------------

void TCusPageWeaver::SetScrollBars(TScrollStyle value) {
  if (value == scrollBars_) return;
  scrollBars_ = value;
  // Each bar is set on its own: ssVertical, for example, hides the horizontal bar and shows the
  // vertical one.
  SetHScrollBarVisible(value == ssHorizontal || value == ssBoth);
  SetVScrollBarVisible(value == ssVertical || value == ssBoth);
}

TPageWeave::TPageWeave(TComponent* AOwner) : TCusPageWeaver(AOwner) {}

TClass TPageWeave::StaticClass() {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid
  // and is the same for each caller.
  static const TClassInfo info = [] {
    using C = TPageWeave;
    TClassBuilder<C> b("TPageWeave", TComponent::StaticClass());
    // The names are listed in the order of the enumeration's values; a change to the enumeration
    // must be repeated here, or names and values no longer match.
    b.Enum("BiDiMode", {"kxbdNoEffect", "kxbdLToR", "kxbdRToL"}, &C::GetBiDiMode, &C::SetBiDiMode);
    b.Enum("BorderStyle", {"bsNone", "bsSingle"}, &C::GetBorderStyle, &C::SetBorderStyle);
    b.ComponentRef<TPopupMenu>("CADPopupMenu", &C::GetCADPopupMenu, &C::SetCADPopupMenu);
    b.Ident("Cursor", CursorIdentMap(), &C::GetCursor, &C::SetCursor, crIBeam);
    b.ComponentRef<TPopupMenu>("PopupMenu", &C::GetPopupMenu, &C::SetPopupMenu);
    b.Enum("ScrollBars", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}, &C::GetScrollBars,
           &C::SetScrollBars, ssBoth);
    return b.Build();
  }();
  return &info;
}

}  // namespace kx
