#pragma once
// TRichEditValue: the document value that an editor control creates for its own document. The
// formatted document leaves geometry, scrolling, painting surface, options and host notifications
// abstract; this value answers all of them from its editor control, so that one layout and
// painting code serves the editor, table cells and print copies. It also chooses and owns the
// font metric cache.
//
// The decisions of its own: the scroll height of the page view, the vertical scroll unit that
// keeps the scroll range within 32000 units, the vertical alignment offset, the font cache kind,
// and the defaults when an editor event is not assigned.
#include <memory>

#include "document/view/CusRichEditValue.h"

namespace kx {

class TCusPageWeaverPare;
class TRichEditValue;

// Document state bit: while set, the scroll-position setters do nothing.
enum : Cardinal { kxdsScrollLocked = 0x8000, kxdsStoppingInplace = 0x4000 };
// General option bits read here.
enum : Integer { kxoNoDragOut = 0x10000, kxoOwnFontDCs = 0x40000 };

// The class reference of a document value: makes a value of one class for an editor.
using TRichEditValueClass = std::unique_ptr<TRichEditValue> (*)(TCusPageWeaverPare* editor);

class TRichEditValue : public TkxCusRichEditValue {
 public:
  // The class factory: a value of this class bound to Editor.
  static std::unique_ptr<TRichEditValue> Create(TCusPageWeaverPare* editor);
  explicit TRichEditValue(TCusPageWeaverPare* editor);
  ~TRichEditValue() override;

  TCusPageWeaverPare* GetEditor() const { return editor_; }
  TFontMemMap* GetOwnFontCache() const { return fontCache_.get(); }

  // Options and state words of the editor.
  Integer GetOptions() override;
  void SetOptions(Integer value) override;
  Integer GetNativeOptions() override;
  void SetNativeOptions(Integer value) override;
  Byte GetRtfOptions() override;
  void SetRtfOptions(Byte value) override;
  Word GetExtraOptions() override;
  void SetExtraOptions(Word value) override;
  Integer GetStyleModeB() override;
  Integer GetStyleModeA() override;
  Word GetStateFlags() override;
  void SetStateFlags(Word value) override;
  Integer GetRootSetting() override;
  TFormat* GetStyle() override;
  void* GetPalette() override;
  void* GetLogPalette() override;
  Integer GetPaletteMode() override;
  Integer GetDocBiDiMode() override { return 1; }
  std::vector<AnsiString>* GetDocProperties() override;
  TkxCustomValue* GetActiveSubValue() override;
  TCusDocElement* GetActiveSubItem() override;
  AnsiString GetHostPath() override;
  // The editor control.
  TWinControl* GetHostControl() override;
  // The editor's RTF reading options.
  TWordSOpener* GetRtfReader() override;
  // Its own load holders, owned while set; FreeLoadTargets frees what they hold.
  TLoadTargets* GetLoadTargets() override { return &loadTargets_; }
  void FreeLoadTargets() override { loadTargets_.Free(); }
  // The renumbering goes on to the document of the editor that edits an item of this one in
  // place.
  void NotifyItemsRenumbered(const TStyleUsageLists& usage) override;

  // Host notifications with their defaults.
  bool DoSaveItemText(const std::string& path, TkxCustomValue* value, AnsiString& text,
                      bool unicode, Integer format, Integer index) override;
  void DoItemAction(Integer action, TCusDocElement* item, AnsiString& text) override;
  AnsiString QueryHostText(TControl* control, Integer format) override;
  void DoSaveHtmlExtra(Integer area, bool css, AnsiString& text) override;
  void DoSaveHtmlParaExtra(Integer index, AnsiString& text, bool opening) override;
  void DoSaveRtfExtra(Integer area, TObject* item, AnsiString& text, bool inStyleSheet,
                      Integer column, Integer row) override;
  void DoHtmlSaveImage(TkxCustomValue* value, Integer index, bool& doDefault,
                       std::string& fileName, Integer backColor, const std::string& path) override;
  AnsiString GetItemHint(Integer itemNo, const AnsiString& defaultHint) override;
  void DoControlAction(Integer action, Integer itemNo, TControl* control) override;
  // A bullet in a hyperlink becomes a hotspot and a picture a hot picture, also without a
  // handler; then OnAssignItemLink.
  void DoAssignItemLink(const WideString& target, const WideString& rest, Integer& kind,
                        TkxTag& tag, Integer& textStyle) override;
  // Title := the item's hint as an attribute of Format; Target from OnGetLinkTarget, else from
  // DoGetJumpTarget. A value not bound to an editor answers as the document does.
  bool GetLinkTarget(Integer jumpNo, Integer format, Integer itemNo, AnsiString& target,
                     AnsiString& title) override;
  // The target of a jump number that OnGetJumpTarget gives; empty without a handler.
  AnsiString DoGetJumpTarget(Integer jumpNo);
  std::unique_ptr<TGraphic> DoReadHyperlink(const AnsiString& path, bool& invalid) override;
  bool HasProgressHandler() override;
  void DoProgress(Integer stage, Integer a, Integer percent) override;
  // OnExportImage may write the picture itself; by default the document writes it.
  bool SaveExportImage(Integer kind, const std::string& baseName, const std::string& folder,
                       Integer& counter, bool overwrite, Integer backColor, TGraphic* graphic,
                       std::string& fileName, TSize shown = TSize{}) override;

  // Geometry and scrolling from the editor.
  Integer GetVAlignOffset() override;
  void GetOriginInRoot(Integer& x, Integer& y) override;
  Integer GetAreaWidth() override;
  Integer GetAreaHeight() override;
  Integer GetLeftMargin() override;
  Integer GetRightMargin() override;
  Integer GetTopMargin() override;
  Integer GetBottomMargin() override;
  Integer GetMinTextWidth() override;
  Integer GetMaxTextWidth() override;
  Integer GetClientWidth() override;
  Integer GetClientHeight() override;
  void UpdateScrollRange(Integer width, Integer height, bool setHorizontal) override;
  void AdjustScrollStep() override;
  Integer GetHScrollPos() override;
  Integer GetVScrollPos() override;
  void SetVScrollPos(Integer pos, bool redraw) override;
  void SetHScrollPos(Integer pos) override;
  Integer GetVScrollUnit() override;
  TBackground* GetBackground() override;
  TCanvas* GetCanvas() override;
  TColor GetBackgroundColor() override;
  bool HasFocus() override;
  // A tracker drawn outside painting goes on the image the window shows, on screen at once.
  void DoXorDraw() override;

  // The font cache of the editor's passes.
  void CreateFontCache(TCanvas* canvas) override;
  void ReleaseFontCache(TFontMemMap*& cache) override;
  TFontMemMap* GetFontCache(TCanvas* canvas, TkxCusRichValue* requester) override;
  // Services of the editor control.
  void ResetHostState() override;
  // The editor keeps the nested document edited in place in its in-place slot: starting puts it
  // there, refreshing repaints the in-place editor (or the editor when none is open), stopping
  // releases it (guarded against re-entry).
  void StartInplaceEditing(TkxCustomValue* value, TCusDocElement* item) override;
  void RefreshInplaceEditing(TkxCustomValue* value) override;
  void StopInplaceEditing(TkxCustomValue* value) override;
  void FocusHost() override;
  void DoSelectionChanged() override;
  void RefreshHost() override;
  void InvalidateHostRect(const TRect& rect) override;
  void UpdateHost() override;
  void PostHostMessage(Cardinal message) override;
  TControl* GetParentEditor() override;
  std::unique_ptr<TGraphic> DoPictureNeeded(const AnsiString& name, const TkxTag& tag) override;
  TControl* DoControlNeeded(const AnsiString& name, const TkxTag& tag) override;
  TCustomImageList* DoGetImageList(Integer tag) override;
  void SetHostCursor(Integer cursor) override;
  Integer GetHostDefaultCursor() override;
  TPoint GetMouseClientPos() override;
  TPoint ClientToScreen(TPoint p) override;
  bool HasItemMouseHandler() override;
  void DoItemMouse(Integer button, Integer shift, Integer y, Integer x, Integer item) override;
  bool HasItemClickHandler() override;
  void DoItemClick(Integer button, Integer shift, Integer y, Integer x, Integer item) override;
  bool HasDblClickHandler() override;
  void DoDblClick(const AnsiString& word, Integer style) override;
  bool HasRightClickHandler() override;
  void DoRightClick(const AnsiString& word, Integer style, Integer x, Integer y) override;
  bool HasJumpHandler() override;
  bool HasCopyHandler() override;
  void DoCopy() override;
  bool HasItemNotifyHandler() override;
  void DoItemNotify(TkxExamFlag* checkpoint) override;
  Byte GetHostByteSetting() override;
  void DoJump(Integer id) override;
  void DoMouseOverItem(Integer id) override;

  void GetOriginInParent(Integer& x, Integer& y) override {
    x = 0;
    y = GetVAlignOffset();
  }
  bool IsHostBound() const override { return true; }

 protected:
  // A cache owned by Owner (this value when none is given): the owner frees it.
  std::unique_ptr<TFontMemMap> MakeFontCache(TCanvas* canvas, TkxCusRichValue* owner = nullptr);

 private:
  TCusPageWeaverPare* editor_;
  std::unique_ptr<TFontMemMap> fontCache_;
  TLoadTargets loadTargets_;
};

}  // namespace kx
