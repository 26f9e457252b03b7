// The editing control: construction, options, the change protocol, the current styles, focus
// and the caret, the input method's committed text, undo and redo with their deferred messages,
// and the answers the tables ask of the editor (print flag, read-only, undo recorder).
#include <algorithm>

#include "core/TextRoutines.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "core/Similarity.h"
#include "editor/value/DocValue.h"
#include "editor/exchange/DragDrop.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/EmbeddedDrawing.h"
#include "editor/control/PostedEvents.h"
#include "editor/undo/TableUndo.h"
#include "platform/controls/Forms.h"

namespace kx {

namespace {

// The editing control whose document is Root (a table's document is its root's).
TCusPageWeaver* EditorOfRoot(TkxCustomValue* root) {
  auto* v = dynamic_cast<TDocValue*>(root);
  return v ? v->GetPageWeaver() : nullptr;
}

}  // namespace

void InstallEditorTableHooks() {
  TTableEditorHooks& hooks = TableEditorHooks();
  if (hooks.UndoRecorder) return;
  hooks.PrintInProgress = [](TkxCustomValue*) { return SharedSettings().Printing; };
  hooks.ReadOnly = [](TkxCustomValue* root) {
    TCusPageWeaver* e = EditorOfRoot(root);
    return e && e->GetReadOnly();
  };
  hooks.UndoRecorder = [](TkxCustomValue* root) -> TTableUndoRecorder* {
    auto* v = dynamic_cast<TDocValue*>(root);
    TCusPageWeaver* e = v ? v->GetPageWeaver() : nullptr;
    if (!v || !e || e->CellUndoLimit() == 0) return nullptr;
    return TableRecorderOf(*v);
  };
  hooks.CanChange = [](TkxCustomValue* root) {
    TCusPageWeaver* e = EditorOfRoot(root);
    return !e || e->CanChange(true);
  };
  hooks.NotifyChanged = [](TkxCustomValue* root, bool clearRedo) {
    if (TCusPageWeaver* e = EditorOfRoot(root)) e->DoChange(clearRedo);
  };
  hooks.ItemParaMinWidth = [](TkxCustomValue* root, Integer itemIndex) {
    auto* v = dynamic_cast<TDocValue*>(root);
    return v && itemIndex >= 0 && itemIndex < v->ItemCount() ? v->GetItemParaMinWidth(itemIndex) : 0;
  };
  hooks.ReformatAfterResize = [](TkxCustomValue* root, Integer itemIndex, Integer paraMinWidth) {
    auto* v = dynamic_cast<TDocValue*>(root);
    if (!v || itemIndex < 0 || itemIndex >= v->ItemCount()) return;
    const Integer after = v->GetItemParaMinWidth(itemIndex);
    v->ReformatRange(itemIndex, itemIndex, 0, v->WidthFlag(paraMinWidth, after));
    if (TCusPageWeaver* e = v->GetPageWeaver()) e->Invalidate();
  };
  hooks.ShowSizeHint = [](TkxCustomValue* root, const AnsiString& text) {
    if (TCusPageWeaver* e = EditorOfRoot(root)) ShowItemHintAtCursor(e, text);
  };
  hooks.FocusEditor = [](TkxCustomValue* root) {
    TCusPageWeaver* e = EditorOfRoot(root);
    if (e && e->GetVisible() && e->CanFocus()) e->SetFocus();
  };
}

// Construction ------------------------------------------------------------------------------------

TCusPageWeaver::TCusPageWeaver(TComponent* AOwner) : TCusPageWeaverPare(AOwner) {
  InstallEditorTableHooks();
  TextConversionHandler = [this](TCusPageWeaver*, Integer styleNo, Integer& newStyleNo,
                                 Integer command) { ConvertTextStyle(styleNo, newStyleNo, command); };
  ParaConversionHandler = [this](TCusPageWeaver*, Integer paraNo, Integer& newParaNo,
                                 Integer command) { ConvertParaStyle(paraNo, newParaNo, command); };
  ChartResizeHandler = [](TCusPageWeaver* e, Integer w, Integer h) { e->ResizeChart(e, w, h); };
  DrawingResizeHandler = [](TCusPageWeaver* e, Integer w, Integer h) { e->ResizeDrawing(e, w, h); };
  SetKeyboardScroll(false);
  StateFlags = kPageWeaverState;
  SetCursor(crIBeam);
  HandleMessage(WM_SETFOCUS, [this, inherited = InheritedHandler(WM_SETFOCUS)](TMessage& m) {
    TWinControl* had = TWinControl::FocusedControl();
    inherited(m);
    WMSetFocus(m, had);
  });
  HandleMessage(WM_KILLFOCUS, [this, inherited = InheritedHandler(WM_KILLFOCUS)](TMessage& m) {
    inherited(m);
    WMKillFocus(m);
  });
  HandleMessage(WM_GETDLGCODE, [this](TMessage& m) {
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (!(EditorOptions & kxeoSingleLine)) m.Result |= DLGC_WANTALLKEYS;
    if (EditorOptions & kxeoWantTab) m.Result |= DLGC_WANTTAB;
  });
  HandleMessage(WM_CHAR, [this, inherited = InheritedHandler(WM_CHAR)](TMessage& m) {
    if (m.WParam < 256) return inherited(m);
    TypeDoubleByteChar(Word(m.WParam));
    m.Result = 1;
  });
  HandleMessage(WM_INPUTLANGCHANGE, [this](TMessage& m) { WMInputLangChange(m); });
  HandleMessage(WM_IME_STARTCOMPOSITION,
                [this, inherited = InheritedHandler(WM_IME_STARTCOMPOSITION)](TMessage& m) {
                  inherited(m);
                  if (GetStyle()) WMImeStartComposition(m);
                });
  HandleMessage(WM_IME_COMPOSITION,
                [this, inherited = InheritedHandler(WM_IME_COMPOSITION)](TMessage& m) {
                  WMImeComposition(m);
                  if (m.Result != 0) inherited(m);
                });
  HandleMessage(WM_KX_DEFERREDUNDO, [this](TMessage&) {
    FreeInplaceEditor();
    Undo();
  });
  HandleMessage(WM_KX_DEFERREDREDO, [this](TMessage&) {
    FreeInplaceEditor();
    Redo();
  });
  HandleMessage(EM_CANUNDO, [this](TMessage& m) { m.Result = GetUndoKind() != 0; });
  HandleMessage(EM_CANREDO, [this](TMessage& m) { m.Result = GetRedoKind() != 0; });
  auto undoMessage = [this](TMessage& m) {
    m.Result = GetUndoKind() != 0;
    Undo();
  };
  HandleMessage(EM_UNDO, undoMessage);
  HandleMessage(WM_UNDO, undoMessage);
  HandleMessage(EM_REDO, [this](TMessage& m) {
    m.Result = GetRedoKind() != 0;
    if (m.Result) Redo();
  });
  // Alt+Backspace (the system's undo key) does not beep while undo is on.
  HandleMessage(WM_SYSCHAR, [this, inherited = InheritedHandler(WM_SYSCHAR)](TMessage& m) {
    if (m.WParam == VK_BACK && GetUndoLimit() != 0) m.Result = 0;
    else inherited(m);
  });
  HandleMessage(CM_MOUSELEAVE, [this, inherited = InheritedHandler(CM_MOUSELEAVE)](TMessage& m) {
    inherited(m);
    HideItemHint();
  });
  // A resize frame drag ends without a change when another control takes the mouse.
  HandleMessage(WM_CAPTURECHANGED,
                [this, inherited = InheritedHandler(WM_CAPTURECHANGED)](TMessage& m) {
                  if (GetCaptureControl() && GetCaptureControl() != this && GetStyle())
                    GetDocValue()->CancelZoomerDrag();
                  inherited(m);
                });
  // The drag of the selection starts once the mouse message that asked for it is handled.
  // The drag's loop may close this editor (a cell's, by a drop in the body): then it is left.
  HandleMessage(WM_KX_BEGINDRAG, [this](TMessage&) {
    TDocValue* v = GetDocValue();
    if (v->CanBeginDrag()) {
      if (!v->BeginOleDrag()) return;
      GetInnermostEditor()->GetDocValue()->UpdateCaret(false, true, false);
    }
    v->State &= ~Cardinal(kxdsDragPending);
  });
  // The hooks of links and check boxes. They act on the editor that raises them (a cell editor
  // copies them from its host); a cell editor toggles its check boxes itself.
  OnItemClick = [](TObject* sender, Integer button, Integer, Integer, Integer, Integer itemNo) {
    auto* e = dynamic_cast<TCusPageWeaver*>(sender);
    if (e && button == Integer(mbLeft) && !e->IsCellEditor()) e->ToggleCheckBox(itemNo);
  };
  OnJump = [](TObject* sender, Integer jumpNo) {
    if (auto* e = dynamic_cast<TCusPageWeaver*>(sender)) e->ShowLinkTarget(sender, jumpNo);
  };
  OnItemHint = [](TObject* sender, TkxCustomValue*, AnsiString& hint, Integer) {
    if (auto* e = dynamic_cast<TCusPageWeaver*>(sender)) e->ObjectHint(sender, hint);
  };
  // The clipboard messages.
  HandleMessage(WM_CUT, [this](TMessage&) { CutToClipboard(); });
  HandleMessage(WM_PASTE, [this](TMessage&) { Paste(); });
  HandleMessage(WM_CLEAR, [this](TMessage&) { DeleteSelection(); });
  HandleMessage(EM_CANPASTE, [this](TMessage& m) {
    const Word format = Word(m.WParam);
    if (GetReadOnly()) m.Result = 0;
    else if (format == 0) m.Result = CanPaste();
    else if (format == CF_TEXT || format == CF_BITMAP || format == CF_METAFILEPICT ||
             format == CF_UNICODETEXT)
      m.Result = Clipboard().HasFormat(format);
    else if (format == CF_RTF) m.Result = HasRtfFormat();
    else if (format == CF_RAF) m.Result = HasRafFormat();
    else m.Result = 0;
  });
}

TCusPageWeaver::~TCusPageWeaver() {
  FreeFindDialogs();
  if (dropTarget_) {
    if (HandleAllocated()) RevokeDragDrop(*this);
    dropTarget_->Forget();
  }
}

void TCusPageWeaver::CreateWnd() {
  TCusPageWeaverPare::CreateWnd();
  // The window takes drops from its creation on.
  if (!dropTarget_) dropTarget_ = std::make_unique<TKxDropTo>(this);
  RegisterDragDrop(*this, dropTarget_.get());
}

TRichEditValueClass TCusPageWeaver::GetDataClass() const { return &TDocValue::Create; }

TDocValue* TCusPageWeaver::GetDocValue() { return static_cast<TDocValue*>(GetValue()); }

// The chain ---------------------------------------------------------------------------------------

TCusPageWeaver* TCusPageWeaver::GetInnermostEditor() {
  TCusPageWeaver* e = this;
  while (auto* inner = dynamic_cast<TCusPageWeaver*>(e->GetInplaceEditor())) e = inner;
  return e;
}

TCusPageWeaver* TCusPageWeaver::GetRootEditor() {
  TkxCustomValue* root = GetValue()->GetRootValue();
  if (auto* v = dynamic_cast<TRichEditValue*>(root))
    if (auto* e = dynamic_cast<TCusPageWeaver*>(v->GetEditor())) return e;
  return this;
}

void TCusPageWeaver::AssignEvents(const TCusPageWeaverPare& source) {
  TCusPageWeaverPare::AssignEvents(source);
  auto* s = dynamic_cast<const TCusPageWeaver*>(&source);
  if (!s) return;
  OnBeforePaste = s->OnBeforePaste;
  OnCellEnter = s->OnCellEnter;
  OnCheckCellChange = s->OnCheckCellChange;
  OnCellPopup = s->OnCellPopup;
  OnCellMenuItemExecute = s->OnCellMenuItemExecute;
  OnBeforeCut = s->OnBeforeCut;
  OnAfterFontFormatChange = s->OnAfterFontFormatChange;
  OnCaretChange = s->OnCaretChange;
  OnDropFiles = s->OnDropFiles;
  OnOleDragEnter = s->OnOleDragEnter;
  OnOleDragOver = s->OnOleDragOver;
  OnOleDragDrop = s->OnOleDragDrop;
  OnOleDragLeave = s->OnOleDragLeave;
  TextConversionHandler = s->TextConversionHandler;
  ParaConversionHandler = s->ParaConversionHandler;
}

// The change protocol -----------------------------------------------------------------------------

bool TCusPageWeaver::CanChange(bool allowInTable) {
  TDocValue* v = GetDocValue();
  bool ok = !GetReadOnly() && GetStyle() && (allowInTable || !v->GetParentValue());
  if (ok && OnChanging) {
    TCusPageWeaver* root = GetRootEditor();
    if (root->UpdateCount <= 0) OnChanging(root, ok);
  }
  if (ok) {
    if (v->ItemCount() == 0) v->EnsureFirstItem();
  } else {
    v->Beep();
  }
  return ok;
}

void TCusPageWeaver::DoChange(bool clearRedo) {
  TDocValue* v = GetDocValue();
  v->UpdateZoomer();
  modified_ = true;
  Invalidate();
  v->DisableHotLinks();
  // A change ends every redo that could follow it: a cell's undo runs on the editors it lies on
  // too (the root's steps hold the cells' content), so their redo lists end with it.
  if (clearRedo)
    for (TWinControl* c = this; c; c = c->GetParent())
      if (auto* e = dynamic_cast<TCusPageWeaver*>(c)) e->GetDocValue()->RedoList->Clear();
  TCusPageWeaver* root = GetRootEditor();
  if (root->UpdateCount < 1 && OnChange) OnChange(this);
  PageGlobals().ContentHeight =
      root->GetDocumentHeight() - root->TopMargin - root->BottomMargin;
  // A drawing's control item that came back (undo, redo, a pasted stream) gets its drawing; a
  // table that came in (inserted, pasted, imported) follows the editor's row and column sizing.
  root->RebuildDrawings(true);
  root->WatchEditBoxes();
  root->ApplyTablesDragResize();
}

void TCusPageWeaver::ReportInnerChange() {
  TCusPageWeaver* root = GetRootEditor();
  root->modified_ = true;
  if (root->UpdateCount < 1 && root->OnChange) root->OnChange(root);
}

void TCusPageWeaver::DoCurTextStyleChange() {
  if (!GetStyle() || HasState(csDestroying)) return;
  if (OnAfterFontFormatChange) OnAfterFontFormatChange(GetRootEditor());
}

void TCusPageWeaver::DoCurParaStyleChange() {
  if (!GetStyle() || HasState(csDestroying)) return;
  if (OnAfterFontFormatChange) OnAfterFontFormatChange(GetRootEditor());
}

void TCusPageWeaver::DoCaretChange() {
  if (HasState(csDestroying)) return;
  // The caret moves in the middle of an edit: a failing handler is reported as at the message
  // loop, and the edit and the editor's own bookkeeping go on to their end.
  std::exception_ptr failed;
  if (OnCaretChange) {
    try {
      OnCaretChange(this);
    } catch (...) {
      failed = std::current_exception();
    }
  }
  // The drawing the caret stands on becomes the open one; the one it left is stored back.
  try {
    TrackOpenDrawing();
  } catch (const std::exception&) {
  }
  if (failed) HandleDispatchException(failed);
}

void TCusPageWeaver::SetCurTextStyle(Integer styleNo) {
  TCusPageWeaver* e = GetInnermostEditor();
  TDocValue* v = e->GetDocValue();
  const bool announce = (v->State & kxdsReformatAfterEdit) != 0;
  if (v->CurTextStyle == styleNo && !announce) return;
  v->State &= ~Cardinal(kxdsReformatAfterEdit);
  v->CurTextStyle = styleNo;
  e->DoCurTextStyleChange();
}

void TCusPageWeaver::SetCurParaStyle(Integer paraNo) {
  TCusPageWeaver* e = GetInnermostEditor();
  TDocValue* v = e->GetDocValue();
  if (v->CurParaStyle == paraNo && !(v->State & kxdsReformatAfterEdit)) return;
  v->CurParaStyle = paraNo;
  e->DoCurParaStyleChange();
}

Integer TCusPageWeaver::GetCurTextStyle() { return GetInnermostEditor()->GetDocValue()->CurTextStyle; }
Integer TCusPageWeaver::GetCurParaStyle() { return GetInnermostEditor()->GetDocValue()->CurParaStyle; }

Integer TCusPageWeaver::GetCurEffectiveTextStyle() {
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  return v->ResolveStyleNo(v->CurTextStyle, v->CurParaStyle);
}

Integer TCusPageWeaver::GetCurItemNo() { return GetDocValue()->GetCurItemNo(); }
Integer TCusPageWeaver::GetCurItemOffset() { return GetDocValue()->GetCurItemOffset(); }

Integer TCusPageWeaver::GetCurItemStyle() {
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  v->EnsureFirstItem();
  const Integer item = v->GetCurItemNo();
  return item < 0 ? -1 : v->GetItemStyle(item);
}

TCusDocElement* TCusPageWeaver::GetCurItem() {
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  const Integer item = v->GetCurItemNo();
  return item < 0 ? nullptr : v->GetItem(item);
}

// Focus, scrolling and the caret -------------------------------------------------------------------

void TCusPageWeaver::WMSetFocus(TMessage&, TWinControl* had) {
  if (HasState(csDestroying)) return;
  TDocValue* v = GetDocValue();
  if (!GetStyle()) return;
  v->EnsureFirstItem();
  if (v->Lines.Count() > 0) {
    v->UpdateCaret(false, true, false);
    Invalidate();
  }
  // A focus that arrived past the focus bookkeeping (another control still the focused one)
  // makes the editor the focused control of its form; a focus that the handling above passed on
  // (to the cell editor, to a control in the document, on to the form's next control) stays
  // where it went.
  if (had != this && TWinControl::FocusedControl() == had && GetVisible() && CanFocus())
    SetFocus();
}

void TCusPageWeaver::WMKillFocus(TMessage&) {
  if (HasState(csDestroying)) return;
  TDocValue* v = GetDocValue();
  if (auto* root = dynamic_cast<TkxCustomValue*>(v->GetRootValue()); root && (root->State & kxdsFocusToCell))
    return;
  v->DisableHotLinks();
  if (!GetReadOnly())
    if (auto* host = dynamic_cast<TDocValue*>(v->GetParentValue())) {
      host->ClearHotLinks();
      host->SetStateFlags(host->GetStateFlags() & ~Word(kxesHotLinks));
      host->State &= ~Cardinal(kxdsLinkHighlighted);
    }
  ReplayMouseMove();
  if (GetStyle() && v->Lines.Count() > 0 && v->CaretHeight != 0 && HandleAllocated() &&
      CaretState().Owner == GetHandle()) {
    HideCaret(GetHandle());
    DestroyCaret();
  }
}

void TCusPageWeaver::DoVScrolled() {
  TCusPageWeaverPare::DoVScrolled();
  if (GetStyle()) GetDocValue()->UpdateCaret(false, true, false);
}

void TCusPageWeaver::DoHScrolled() {
  TCusPageWeaverPare::DoHScrolled();
  if (GetStyle()) GetDocValue()->UpdateCaret(false, true, false);
}

// Input language and input method ----------------------------------------------------------------

void TCusPageWeaver::WMInputLangChange(TMessage& m) {
  TFormat* sheet = GetStyle();
  TDocValue* v = GetDocValue();
  m.Result = 0;
  if (!sheet || v->ItemCount() == 0 || !(EditorOptions & kxeoFollowInputLanguage)) return;
  const Integer cur = GetCurEffectiveTextStyle();
  if (cur < 0 || cur >= sheet->kxTextFormats.Count()) return;
  TFontEx* style = sheet->kxTextFormats.GetItem(cur);
  if (style->Unicode) return;
  const TFontCharset charset = TFontCharset(m.WParam);
  SetCurTextStyle(sheet->kxTextFormats.FindOrAddStyleWithCharset(cur, charset));
  m.Result = 1;
}

void TCusPageWeaver::WMImeStartComposition(TMessage& m) {
  m.Result = 1;
  SwitchToDefaultUnicodeStyle();
  // The platform places the composition window at the caret, which stands at the caret point.
}

void TCusPageWeaver::WMImeComposition(TMessage& m) {
  // Answer 1: the framework's default handling runs.
  m.Result = 1;
  if (!(m.LParam & GCS_RESULTSTR)) return;
  // A cell that takes no typing refuses the text audibly, once; nothing of it goes on as keys.
  if (IsCellEditor() && CellEditorLocked()) {
    GetDocValue()->Beep();
    m.Result = 0;
    return;
  }
  const WideString text = GetCompositionString(GCS_RESULTSTR);
  // Text committed over a block of cells goes into the block's first cell that takes typing.
  if (TCusPageWeaver* cell = EnterSelectedCellBlock()) {
    cell->ImeComposition(WideString(), text);
    m.Result = 0;
    return;
  }
  if (!CanChange(false)) return;
  InsertCommittedText(text);
  m.Result = 0;
}

void TCusPageWeaver::InsertCommittedText(const WideString& text) {
  if (IsCellEditor() && CellEditorLocked()) return;
  InsertUnicodeRaw(WideToRawString(text));
}

// Undo and redo -------------------------------------------------------------------------------

void TCusPageWeaver::Undo() { UndoOrRedo(false); }
void TCusPageWeaver::Redo() { UndoOrRedo(true); }

void TCusPageWeaver::UndoOrRedo(bool redo) {
  // An embedded drawing at the caret has its own undo, which takes precedence while it has a
  // step; a drawing without one leaves the document's undo (its insertion, for one) reachable.
  if (TEmbeddedDrawingControl* d = GetCaretDrawing();
      d && (redo ? d->DrawingCanRedo() : d->DrawingCanUndo())) {
    d->RunDrawingCommand(redo ? "Redo" : "Undo");
    return;
  }
  // Read-only: the system beep, whatever the style sheet's sound setting.
  if (GetReadOnly()) {
    MessageBeep(0);
    return;
  }
  // With a cell editor open its own steps come first; the host's arrive one message later, once
  // the cell editor is gone.
  TCusPageWeaver* inner = GetInnermostEditor();
  if (inner != this) {
    if (redo ? inner->RedoEnabled() : inner->UndoEnabled()) {
      if (redo)
        inner->Redo();
      else
        inner->Undo();
      return;
    }
    if ((redo ? RedoEnabled() : UndoEnabled()) && HandleAllocated())
      PostMessage(GetHandle(), redo ? WM_KX_DEFERREDREDO : WM_KX_DEFERREDUNDO, 0, 0);
    return;
  }
  TDocValue* v = GetDocValue();
  if ((redo ? v->RedoList : v->UndoList)->GetLastStepKind() == 0) {
    v->Beep();
  } else {
    if (redo)
      v->RedoStep();
    else
      v->UndoStep();
    DoChange(false);
  }
  if (GetVisible() && CanFocus()) FocusAndActivate();
}

// With the caret on an embedded drawing, undo and redo also reach the drawing's own steps.
bool TCusPageWeaver::UndoEnabled() {
  TEmbeddedDrawingControl* d = GetCaretDrawing();
  return (d && d->DrawingCanUndo()) || GetUndoKind() != 0;
}
bool TCusPageWeaver::RedoEnabled() {
  TEmbeddedDrawingControl* d = GetCaretDrawing();
  return (d && d->DrawingCanRedo()) || GetRedoKind() != 0;
}
Byte TCusPageWeaver::GetUndoKind() { return LastStepKind(false); }
Byte TCusPageWeaver::GetRedoKind() { return LastStepKind(true); }

// An active cell editor answers first; its own steps come before the host's.
Byte TCusPageWeaver::LastStepKind(bool redo) {
  auto kind = [redo](TCusPageWeaver& e) {
    TDocValue* v = e.GetDocValue();
    return (redo ? v->RedoList : v->UndoList)->GetLastStepKind();
  };
  TCusPageWeaver* inner = GetInnermostEditor();
  if (inner != this)
    if (const Byte k = kind(*inner)) return k;
  return kind(*this);
}
void TCusPageWeaver::SetUndoLimit(Integer limit) { GetDocValue()->UndoList->Limit = limit; }
Integer TCusPageWeaver::GetUndoLimit() { return GetDocValue()->UndoList->Limit; }

}  // namespace kx
