#pragma once
// The editor control chain: TCusPageWeaverPare turns the scrolling control into a document view.
// It owns one document value (made through the class that GetDataClass answers), one background
// and the layout settings (margins and text widths) that the value reads back through its
// geometry operations. It forwards painting and the mouse to the value, runs the auto-scroll timer
// while a mouse selection is dragged past the window edge, draws page-break marks, and stores the
// document as a compressed document string or file. TCusPageWeaver is the editing control the main
// window, the cell editors and the preview drive; TPageWeave the main window's published form.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/model/LinkHint.h"
#include "document/stream/NativeStream.h"
#include "document/view/Background.h"
#include "editor/value/RichEditValue.h"
#include "editor/control/ScrollControl.h"
#include "editor/commands/TableAddress.h"

namespace kx {

class TDocValue;
class TEmbeddedDrawingControl;
class TFileToFile;
class TFindDialog;
class TFormat;
enum TInFormTextVA : Byte;
class TGraphic;
class TInForm;
class TKxVisiObjectElement;
class TReplaceDialog;
class TUndoInfor;
class TUndoInfos;
class TStream;
class TWordSOpener;
struct TDocItemClass;

// Editor state bits of the control word (GetStateFlags), besides those layout reads.
enum : Word {
  kxesDocumentText = 0x2000,  // WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETTEXT serve the document
};
// Document option bit: formatting and style changes end in Invalidate.
enum : Integer { kxoInvalidateAfterFormat = 0x2000 };
// Value state bit: the value is loading (a layout record is being applied).
enum : Cardinal { kxdsLoading = 0x10 };

constexpr Integer kDefaultDocOptions = 0x6EC75;
constexpr Integer kDefaultNativeOptions = 0xFF43;
constexpr Byte kDefaultRtfOptions = 0x1C;
constexpr Word kDefaultEditorState = 0x3404;
constexpr WPARAM kAutoScrollTimer = 1;

// Extra text of an export: HTML areas (0 end of head, 1 body tag, 2 start, 3 end of body), the
// text around paragraph Index (Opening before it opens, else after it closes), and RTF areas.
using TDocSaveHtmlExtraEvent =
    std::function<void(TObject* Sender, Integer area, bool css, AnsiString& text)>;
using TDocSaveHtmlParaExtraEvent =
    std::function<void(TObject* Sender, Integer index, AnsiString& text, bool opening)>;
using TDocSaveRtfExtraEvent =
    std::function<void(TObject* Sender, Integer area, TObject* item, AnsiString& text,
                       bool inStyleSheet, Integer column, Integer row)>;
// The file name under which a picture of an HTML export is referenced; the handler clears
// DoDefault when it supplies it.
using TDocHtmlSaveImageEvent =
    std::function<void(TObject* Sender, TkxCustomValue* value, Integer index, const std::string& path,
                       Integer backColor, std::string& fileName, bool& DoDefault)>;
using TDocSaveItemTextEvent =
    std::function<void(TObject* Sender, const std::string& path, TkxCustomValue* value,
                       AnsiString& text, bool unicode, Integer format, Integer index, bool& DoDefault)>;
using TDocItemActionEvent = std::function<void(TObject* Sender, Integer action, TCusDocElement* item,
                                               AnsiString& text)>;
using TDocQueryTextEvent =
    std::function<void(TObject* Sender, TControl* control, Integer format, AnsiString& text)>;
using TDocItemHintEvent = std::function<void(TObject* Sender, TkxCustomValue* value,
                                             AnsiString& hint, Integer itemNo)>;
using TDocControlActionEvent =
    std::function<void(TObject* Sender, Integer action, Integer itemNo, TControl* control)>;
using TDocItemMouseEvent = std::function<void(TObject* Sender, Integer button, Integer shift,
                                              Integer x, Integer y, Integer itemNo)>;
using TDocWordEvent =
    std::function<void(TObject* Sender, const AnsiString& word, Integer style)>;
using TDocRightClickEvent = std::function<void(TObject* Sender, const AnsiString& word,
                                               Integer style, Integer x, Integer y)>;
using TDocIdEvent = std::function<void(TObject* Sender, Integer id)>;
using TDocPaintEvent = std::function<void(TObject* Sender, TCanvas* canvas)>;
// The graphic (or control) of an item whose picture (or control) is not stored: asked with the
// item's name and tag; the handler gives a new object, which the item takes.
using TDocPictureNeededEvent = std::function<void(TObject* Sender, const AnsiString& name,
                                                  const TkxTag& tag, std::unique_ptr<TGraphic>& graphic)>;
using TDocControlNeededEvent = std::function<void(TObject* Sender, const AnsiString& name,
                                                  const TkxTag& tag, TControl*& control)>;
using TDocImageListEvent =
    std::function<void(TObject* Sender, Integer tag, TCustomImageList*& imageList)>;
// A hyperlink read from RTF (or a dropped address): the host may change the item kind, the
// target's tag and the text style of the item made for it. The target and the rest of the
// instruction come whole, every letter as it stands in the link.
using TDocAssignItemLinkEvent =
    std::function<void(TObject* Sender, const WideString& target, const WideString& rest,
                       Integer& kind, TkxTag& tag, Integer& textStyle)>;
// The link target of a jump number when a document is exported (format 3 HTML, 4 RTF); Title
// arrives holding the item's hint as an attribute of the format.
using TDocLinkTargetEvent =
    std::function<void(TObject* Sender, Integer jumpNo, Integer format, Integer itemNo,
                       AnsiString& target, AnsiString& title)>;
using TDocJumpTargetEvent =
    std::function<void(TObject* Sender, Integer jumpNo, AnsiString& target)>;
// The picture of a file named in RTF; the handler gives a new graphic (nil: the reader loads the
// file itself) and may set the editor's HyperlinkFlag to mark it a stand-in for a missing one.
using TDocReadHyperlinkEvent = std::function<void(TObject* Sender, const AnsiString& path,
                                                  std::unique_ptr<TGraphic>& graphic)>;
using TDocProgressEvent =
    std::function<void(TObject* Sender, Integer stage, Integer value, Integer percent)>;
// An exported picture: the handler may write it itself (DoDefault := False) and give the file
// name by which the export refers to it.
using TDocExportImageEvent =
    std::function<void(TObject* Sender, TGraphic* graphic, Integer kind, bool& DoDefault,
                       std::string& fileName, Integer& counter, const std::string& baseName,
                       const std::string& folder)>;

// What the native stream reads and writes of the editor's background.
class TEditorStreamBackground : public TStreamBackground {
 public:
  explicit TEditorStreamBackground(TBackground& bg) : bg_(bg) {}
  Integer GetStyle() const override;
  void SetStyle(Integer style) override;
  TGraphic* GetGraphic() const override;
  void SetGraphic(std::unique_ptr<TGraphic> graphic) override;

 private:
  TBackground& bg_;
};

class TCusPageWeaverPare : public TMyCustomControl {
 public:
  explicit TCusPageWeaverPare(TComponent* AOwner);
  ~TCusPageWeaverPare() override;
  // Made through a class factory, the control gets its document value at once.
  void AfterConstruction() override;

  // The class of the document value; the value is made from it on first use (a constructor
  // cannot reach the override).
  virtual TRichEditValueClass GetDataClass() const { return &TRichEditValue::Create; }
  TRichEditValue* GetValue();

  // Settings the value reads back.
  Integer Options = kDefaultDocOptions;
  Integer NativeOptions = kDefaultNativeOptions;
  Byte RtfOptions = kDefaultRtfOptions;
  Word ExtraOptions = 0;
  Byte StyleModeA = 2, StyleModeB = 2;
  Word StateFlags = kDefaultEditorState;
  Byte ViewFlag = 1;
  std::string HostPath;
  Integer HostValueSetting = 0;
  Byte HostByteSetting = 0;
  Integer MaxTextWidth = 0, MinTextWidth = 0;
  Integer LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  Byte VAlign = 0;  // 0 top, 1 centre, 2 bottom
  std::vector<AnsiString> DocProperties;
  TBackground& GetBackgroundObject() { return *background_; }
  TFormat* GetStyle() const { return style_; }
  virtual void SetStyle(TFormat* style);

  // Host events.
  TNotifyEvent OnDocSelecting;
  TDocSaveItemTextEvent OnSaveItemText;
  TDocItemActionEvent OnItemAction;
  TDocQueryTextEvent OnQueryText;
  TDocItemHintEvent OnItemHint;
  TDocControlActionEvent OnControlAction;
  TDocPaintEvent OnPaintDocument;
  TDocIdEvent OnJump;
  TDocIdEvent OnItemMouseOver;
  TDocWordEvent OnItemDblClick;
  TDocRightClickEvent OnItemRightClick;
  TDocItemMouseEvent OnItemClick;
  TDocItemMouseEvent OnItemMouse;
  TDocPictureNeededEvent OnPictureNeeded;
  TDocControlNeededEvent OnControlNeeded;
  TDocImageListEvent OnGetImageList;
  TDocAssignItemLinkEvent OnAssignItemLink;
  TDocLinkTargetEvent OnGetLinkTarget;
  TDocJumpTargetEvent OnGetJumpTarget;
  TDocReadHyperlinkEvent OnReadHyperlink;
  TDocProgressEvent OnProgress;
  TDocExportImageEvent OnExportImage;
  TDocHtmlSaveImageEvent OnHtmlSaveImage;
  TDocSaveHtmlExtraEvent OnSaveHtmlExtra;
  TDocSaveHtmlParaExtraEvent OnSaveHtmlParaExtra;
  TDocSaveRtfExtraEvent OnSaveRtfExtra;
  TNotifyEvent OnCopy;
  // A checkpoint came into view by scrolling (nil: none is in view any more); HostByteSetting
  // chooses the report (1 the checkpoint in effect at the top, 2 the first in view).
  std::function<void(TObject* Sender, TkxExamFlag* checkpoint)> OnItemNotify;
  // Set by an OnReadHyperlink handler for a stand-in picture; cleared around every call.
  Byte HyperlinkFlag = 0;
  // The picture files of the last HTML export: counter, base name, mode (bit 0: overwrite
  // files) and background colour.
  Integer ImageCounter = 0;
  std::string ImageBaseName;
  Integer ImageMode = 0;
  TColor ImageBackColor = clNone;

  // Copies the host hooks and the events the editors share from another editor.
  virtual void AssignEvents(const TCusPageWeaverPare& source);

  // The control's colour, else the style sheet's, else clWindow.
  TColor GetEffectiveColor() const;

  // Document operations.
  virtual bool ClearLayout();
  virtual void ClearDocument();
  virtual void FormatTail();
  virtual void Reformat();
  virtual void RefreshView(bool redraw);
  virtual Integer GetPageCount() const { return pageCount_; }
  virtual void SetViewFlag(Byte value) { ViewFlag = value; }
  Integer GetItemCount() { return GetValue()->ItemCount(); }
  // The document's items as the tables, the shell and the drawings ask for them.
  TCusDocElement* GetItem(Integer itemNo) { return GetValue()->GetItem(itemNo); }
  Integer GetItemStyle(Integer itemNo) { return GetValue()->GetItemStyle(itemNo); }
  Integer GetOffsetBeforeItem(Integer itemNo) { return GetValue()->IsTextItem(itemNo) ? 1 : 0; }
  Integer GetOffsetAfterItem(Integer itemNo) {
    return GetValue()->IsTextItem(itemNo) ? GetValue()->GetItemEndOffset(itemNo) : 1;
  }
  bool IsTextItem(Integer itemNo) { return GetValue()->IsTextItem(itemNo); }
  bool ItemStartsParagraph(Integer itemNo) { return GetValue()->ItemStartsParagraph(itemNo); }
  WideString GetItemTextW(Integer itemNo) { return GetValue()->GetItemTextW(itemNo); }
  Integer GetItemIntProp(Integer itemNo, Integer key, Integer defaultValue) {
    return GetValue()->GetItemIntProp(itemNo, key, defaultValue);
  }
  void* GetSelectedObject() { return GetValue()->GetSelectedObject(); }
  bool SelectItemOfControl(const TControl* control) {
    return GetValue()->SelectItemOfControl(control);
  }
  void FindHotLinkItem(Integer id, TkxCusRichValue*& document, Integer& itemNo) {
    GetValue()->FindHotLinkItem(id, document, itemNo);
  }
  Integer GetFirstHotLinkNo() { return GetValue()->FirstJumpNo; }
  void SetFirstHotLinkNo(Integer value) { GetValue()->FirstJumpNo = value; }
  virtual bool SelectionExists();
  virtual void SelectAll();
  // Copies the selection to the clipboard in the formats the document options allow.
  virtual void CopyDef();
  // CopyDef, answering whether the selection reached the clipboard (a selection existed, a
  // format was asked for and nothing failed).
  bool CopyDefChecked();
  void GetSelectionBounds(Integer& startItem, Integer& startOffset, Integer& endItem,
                          Integer& endOffset, bool ordered) {
    GetValue()->GetSelectionBounds(startItem, startOffset, endItem, endOffset, ordered);
  }
  virtual void SetSelectionBounds(Integer startItem, Integer startOffset, Integer endItem,
                                  Integer endOffset) {
    GetValue()->SetSelectionBounds(startItem, startOffset, endItem, endOffset);
  }
  Integer GetDocumentHeight() { return GetValue()->DocHeight; }

  // Plain text: the whole document as text, text added as lines, text files and streams.
  virtual void GetPlainText(AnsiString& text);
  void AddTextBlock(const AnsiString& text, Integer style, Integer firstPara, Integer nextPara,
                    const TkxTag& tag = TkxTag()) {
    GetValue()->AddTextBlock(text, style, firstPara, nextPara, tag);
  }
  bool LoadTextFromFile(const std::string& fileName, Integer style, Integer para,
                        bool asOneParagraph) {
    return GetValue()->LoadTextFromFile(fileName, style, para, asOneParagraph);
  }
  bool LoadTextWFromFile(const std::string& fileName, Integer style, Integer para,
                         bool asOneParagraph) {
    return GetValue()->LoadTextWFromFile(fileName, style, para, asOneParagraph);
  }
  bool SaveTextToFile(const std::string& fileName, Integer lineWidth, bool unicode,
                      std::string* error = nullptr) {
    return GetValue()->SaveTextToFile(fileName, lineWidth, unicode, error);
  }
  bool SaveTextToStream(const std::string& path, TStream& stream, Integer lineWidth,
                        bool selectionOnly, bool textOnly, bool unicode, bool byteOrderMark) {
    return GetValue()->SaveTextToStream(path, stream, lineWidth, selectionOnly, textOnly, unicode,
                                        byteOrderMark);
  }

  // HTML output: picture files are named from ImagesPrefix and numbered from 0; bit 0 of
  // Options lets them overwrite files. False without a style sheet or on an error (its reason in
  // Error when one is given); the picture files of a failed export are removed. Title: UTF-8.
  bool SaveHTMLToFile(const std::string& fileName, const std::string& title,
                      const std::string& imagesPrefix, Integer options,
                      std::string* error = nullptr);
  // Writes one more picture file of that export (kind 3 JPEG, else BMP) into Folder, named and
  // numbered as the export's; FileName is the name by which the HTML refers to it.
  virtual bool AddPictureItem(Integer kind, const std::string& folder, TGraphic* graphic,
                              std::string& fileName);

  // RTF input. The reading options are made on first use; every call sets their style and
  // Unicode modes to 2. Setting options copies them (nil drops the editor's own).
  virtual TWordSOpener* GetRtfReadOptions();
  void SetRtfReadOptions(const TWordSOpener* options);
  static bool CallHasRtfReadOptions(const TCusPageWeaverPare* control) {
    return control->HasRtfReadOptions();
  }
  // True when the reader reports no error.
  bool LoadRTFFromStream(TStream& stream);
  bool LoadRTFFromFile(const std::string& fileName);

  // Layout record: margins, text widths and reading order travel in the native stream.
  std::unique_ptr<TDocInfoEx> BuildLayoutRecord();
  virtual void ApplyLayout(const TDocInfoEx& record);
  // While the document is laid out for print (the preview, printing, the PDF export), Layout
  // puts into the record the editor's own layout, the one it takes again afterwards: what is
  // stored meanwhile (a timed write) holds what the person set, not the print's margins. Nil
  // outside such a run.
  void SetLayoutOutsidePrint(std::function<void(TDocInfoEx&)> layout) {
    layoutOutsidePrint_ = std::move(layout);
  }

  // The document string and file. Loading parses the whole string before changing anything: a
  // string that does not inflate, has a bad length field or a bad page-setup field raises
  // EDocStringError or EConvertError and leaves document and page settings as they were; a
  // native stream the reader refuses puts the previous document back and raises EDocStringError.
  virtual void SaveToString(std::string& text);
  std::string SaveToString();
  virtual void LoadFromString(std::string_view text);
  virtual void SaveToFile(const std::string& fileName);
  virtual void LoadFromFile(const std::string& fileName);
  void SaveNativeStream(TStream& stream);
  // False when the native reader reported a damaged stream.
  bool LoadNativeStream(TStream& stream);

  void SetBiDiMode(TKxBiDiMode value) override;
  void SetVScrollUnit(Integer unit) override;
  void GetTabOrderList(std::vector<TWinControl*>& list) override;

  // Auto-scroll while a mouse selection is dragged past the window edge.
  void StartAutoScroll(bool slow) { StartAutoScrollTimer(slow); }
  bool AutoScrollRunning() const { return autoScrollRunning_; }
  Integer GetAutoScrollStepV() const { return autoScrollV_; }
  Integer GetAutoScrollStepH() const { return autoScrollH_; }

  // Another control's mouse handling, for the table cell editors that forward to their host.
  static void CallMouseMove(TCusPageWeaverPare* control, TShiftState shift, Integer x, Integer y) {
    control->MouseMove(shift, x, y);
  }
  static void CallMouseUp(TCusPageWeaverPare* control, TMouseButton button, TShiftState shift,
                          Integer x, Integer y) {
    control->MouseUp(button, shift, x, y);
  }

 protected:
  void Paint() override;
  virtual bool HasRtfReadOptions() const { return rtfReadOptions_ != nullptr; }
  // Draws the page-break marks of the page view (document coordinates less the scroll offsets).
  void PaintPageMarks(TCanvas& canvas);
  void DoVScrolled() override;
  void DoHScrolled() override;
  void ResetScrollPositions() override;
  void InitScrollRanges() override;
  void Loaded() override;
  void UpdatePalette() override;
  void Notification(TComponent* component, TOperation operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DeselectInplaceValue(TkxCustomValue* value) override;
  // The in-place value's own editor control (a table cell's).
  TWinControl* GetCellEditorOf(TkxCustomValue* value) override;
  // Called by MouseUp with the click point before a context menu is shown.
  virtual void BeforeContextPopup(Integer /*x*/, Integer /*y*/) {}
  // The control that shows the root document (this control unless it edits a nested document).
  TWinControl* GetRootHostControl();
  void StartAutoScrollTimer(bool slow);
  void StopAutoScrollTimer();
  // Sends a mouse move at the cursor position so that a selection follows a scroll.
  void ReplayMouseMove();
  // The table cell editor draws no page marks and keeps no page count.
  virtual bool IsCellEditor() const { return false; }
  void InvalidateForSelectionColors();

 private:
  void TimerTick();
  void BackgroundChanged();
  void ShowContextMenu(Integer x, Integer y);
  void WMContextMenu(TMessage& m);
  void WMPostedEvent(TMessage& m);
  // The standard edit messages over the document's flat text.
  void EMGetSel(TMessage& m);
  void EMSetSel(TMessage& m);
  void EMGetTextRange(TMessage& m);
  void WMGetText(TMessage& m);
  void WMGetTextLength(TMessage& m);
  void WMSetText(TMessage& m);

  std::unique_ptr<TRichEditValue> value_;
  std::unique_ptr<TBackground> background_;
  std::unique_ptr<TWordSOpener> rtfReadOptions_;
  std::function<void(TDocInfoEx&)> layoutOutsidePrint_;
  TFormat* style_ = nullptr;
  bool autoScrollRunning_ = false;
  Integer pageCount_ = 0;
  // Where each page of the last Paint begins in the layout, and where the last page's body ends.
  std::vector<Integer> pageTops_;
  Integer pageEnd_ = 0;
  bool destroying_ = false;
  bool releaseShowedMenu_ = false;  // the right button's release showed the context menu

 protected:
  // Set by CopyDef when the copy put the selection on the clipboard.
  bool copyDone_ = false;
  // The auto-scroll steps (-1, 0, 1) of the timer.
  Integer autoScrollV_ = 0, autoScrollH_ = 0;
};

// Which scroll bars the editing control shows.
enum TScrollStyle : Byte { ssNone, ssHorizontal, ssVertical, ssBoth };

// Events of the editing control.
class TCusPageWeaver;
using TRichChangingEvent = std::function<void(TCusPageWeaver* Sender, bool& CanEdit)>;
using TKeyCaretMoveEvent = std::function<void(TObject* Sender, Integer kind)>;
using TCellEnterEvent =
    std::function<void(TObject* Sender, Integer formIndex, Integer col, Integer row)>;
using TCellExitEvent =
    std::function<void(TObject* Sender, const AnsiString& formCaption, Integer col, Integer row)>;
using TObjectHintEvent = std::function<void(TCusPageWeaverPare* Sender, AnsiString& hintText)>;
using TCellPopupEvent = std::function<void(TCusPageWeaver* Sender, AnsiString& menuItems)>;
using TCellMenuItemExecuteEvent =
    std::function<void(TCusPageWeaver* Sender, const AnsiString& caption)>;
using TPasteErrorEvent = std::function<void(TCusPageWeaver* Sender, const AnsiString& message)>;
// A paste or drop whose data was read only by dropping or changing parts of it: Warnings are the
// native reader's (kxrwLosses flags), Notice what the RTF reading left out (RtfReadNotice) and
// the tables left without a number row, in words (empty when nothing).
using TReadLossesEvent = std::function<void(TCusPageWeaver* Sender, Word warnings, const std::string& notice)>;
using TBeforePasteEvent = std::function<void(TObject* Sender, bool& doPaste)>;
// The drag-and-drop events. Effects are DROPEFFECT_ values; AllowedEffects a set of four flags
// none, copy, move, link in bits 0..3 (the OLE copy, move and link bits moved up one place); points
// are client coordinates of the root editor.
using TOleDragEnterEvent =
    std::function<void(TObject* Sender, const TDataObject& data, TShiftState shift, Integer x,
                       Integer y, Byte allowedEffects, Integer& effect)>;
using TOleDragOverEvent = std::function<void(TObject* Sender, TShiftState shift, Integer x,
                                             Integer y, Byte allowedEffects, Integer& effect)>;
using TOleDragDropEvent =
    std::function<void(TObject* Sender, const TDataObject& data, bool& doDefault, Integer& effect,
                       Byte allowedEffects, Integer x, Integer y, TShiftState shift)>;
using TDropFilesEvent = std::function<void(TObject* Sender, const std::vector<std::string>& files,
                                           bool& doDefault, bool& result)>;


// Editor option bits (GetEditorOptions).
enum : Word {
  kxeoCaretOption = 0x01,
  kxeoCtrlHotLinks = 0x02,
  kxeoSingleLine = 0x04,
  kxeoNoShiftEnter = 0x08,
  kxeoWantTab = 0x10,
  kxeoFollowInputLanguage = 0x20,
  kxeoCaretWhenReadOnly = 0x40,
  kxeoNoResizeFrame = 0x80,
  kxeoNoLinkHighlight = 0x100,
};
constexpr Word kDefaultEditorOptions = 0x52;
constexpr Word kPageWeaverState = 0x3600;

// The process-wide flag that limits a table cell editor to the four arrow keys (a read-only cell,
// the number row, a check-box cell): other keys, character input and input-method results are
// dropped, and paste, cut and pictures are refused in a single selected cell. The cell editor
// sets it when it opens, the selected-cells read-only command to its argument. It is the shared
// settings' ReadOnlyCells.
bool& CellEditorLocked();
// Ctrl+Z and Ctrl+Y: undo and redo are the document's history, no change of the cell the caret
// is in, and go on from a locked cell as from any other (as the tool bar's undo does).
bool IsUndoRedoKey(Word key, TShiftState shift);

// Installs the answers the tables ask of the editor that shows their document (print flag,
// read-only, undo recorder); the editing control calls it when it is created.
void InstallEditorTableHooks();
// Registers the control classes that a document's control items create by name (the edit box;
// the drawing editor registers itself).
void RegisterEditorClasses();

// The editing control: the text cursor over text, the editable document value and the commands.
class TCusPageWeaver : public TCusPageWeaverPare {
 public:
  explicit TCusPageWeaver(TComponent* AOwner);
  ~TCusPageWeaver() override;

  TRichEditValueClass GetDataClass() const override;
  class TDocValue* GetDocValue();

  // The menu shown over an embedded drawing; the main window fills it.
  TPopupMenu* CADPopupMenu = nullptr;
  TScrollStyle GetScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  TPopupMenu* GetCADPopupMenu() const { return CADPopupMenu; }
  void SetCADPopupMenu(TPopupMenu* menu) { CADPopupMenu = menu; }
  TPopupMenu* GetPopupMenu() const { return PopupMenu; }
  void SetPopupMenu(TPopupMenu* menu) { PopupMenu = menu; }

  // Reads the texts of the editor's dialogs and messages from a translation file into the shared
  // dialog texts and sets the texts-translated flag. A missing file is reported in a message box
  // and changes nothing.
  void LoadTranslation(const std::string& fileName);

  // Settings.
  Word EditorOptions = kDefaultEditorOptions;
  Word DropFormats = 0x3D;
  AnsiString ConversionArgument;
  Integer UpdateCount = 0;  // while above 0 (on the root editor) no OnChange nor OnChanging
  Word GetEditorOptions() const { return EditorOptions; }

  // Events.
  TNotifyEvent OnAfterFontFormatChange;
  TNotifyEvent OnChange;
  TNotifyEvent OnCaretChange;
  TRichChangingEvent OnChanging;
  TBeforePasteEvent OnBeforePaste;
  TNotifyEvent OnBeforeCut;
  TKeyCaretMoveEvent OnKeyCaretMove;
  TCellEnterEvent OnCellEnter;
  TObjectHintEvent OnObjectHint;
  TCellExitEvent OnCellExit;
  TCellExitEvent OnCheckCellChange;
  TCellPopupEvent OnCellPopup;
  TCellMenuItemExecuteEvent OnCellMenuItemExecute;
  TPasteErrorEvent OnPasteError;
  TReadLossesEvent OnReadLosses;
  TOleDragEnterEvent OnOleDragEnter;
  TOleDragOverEvent OnOleDragOver;
  TOleDragDropEvent OnOleDragDrop;
  TNotifyEvent OnOleDragLeave;
  TDropFilesEvent OnDropFiles;

  // The editor chain.
  TCusPageWeaver* GetInnermostEditor();
  TCusPageWeaver* GetRootEditor();
  void AssignEvents(const TCusPageWeaverPare& source) override;

  // The change protocol.
  virtual bool CanChange(bool allowInTable);
  virtual void Changing() {}
  virtual void DoChange(bool clearRedo);
  void Changed() { DoChange(true); }
  // A change made in an editor inside the document (a cell's) that reached the root editor by
  // no other way: the root's document is marked modified and reports the change (OnChange).
  virtual void ReportInnerChange();
  virtual void DoCurTextStyleChange();
  virtual void DoCurParaStyleChange();
  void NotifyCaretChange() { DoCaretChange(); }
  virtual void DoCaretChange();

  // Current styles (on the innermost editor).
  void SetCurTextStyle(Integer styleNo);
  void SetCurParaStyle(Integer paraNo);
  Integer GetCurTextStyle();
  Integer GetCurParaStyle();
  Integer GetCurEffectiveTextStyle();
  Integer GetCurItemNo();
  Integer GetCurItemOffset();
  Integer GetCurItemStyle();
  TCusDocElement* GetCurItem();

  // State and services the main window uses (EditorState.cpp).
  // Also True while a drawing is open for editing.
  bool GetModified() const;
  void SetModified(bool value) { modified_ = value; }
  virtual bool GetReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool value);
  // Stores the read-only byte only.
  virtual void SetReadOnlyFlag(bool value) { readOnly_ = value; }
  bool IsReadOnly() const { return GetReadOnly(); }
  void ChangeReadOnly(bool value);
  void SetCaretLineColumn(Integer line, Integer column);
  void UpdatePageGeometry(bool showMargin);
  // Lays a document shown with its margins out again on the page of the page record when the
  // layout it was stored with placed it otherwise (an older program rounded the margins to whole
  // millimetres), so that the screen cuts the pages the printer cuts.
  void FitLayoutToPage();
  bool GetShowPageMargin() const { return showPageMargin_; }

  // Typing: text typed at the caret (replacing the selection), as one undo step per call.
  void InsertUnicodeText(const WideString& text);

  // --- Insertion, style and item commands (EditCommands.cpp). Each runs on the innermost
  // editor, asks CanChange, opens an undo step of its kind inside the undo group and ends with
  // Changed.
  // The insertion bracket: False (nothing changed) while an item is active in place, when the
  // selection may not be overwritten (the value beeps) or when CanChange refuses; else an undo
  // step of kind 2 is open with the group raised and the selection deleted.
  bool BeginInsert();
  void EndInsert();
  // Insert between BeginInsert and EndInsert, which closes the step and group also when Insert
  // throws; Refused is the answer when the bracket refuses.
  bool Inserting(const std::function<bool()>& insert, bool refused);
  // The item with Name as its text; the item is freed when the insertion is refused.
  bool InsertItem(const AnsiString& name, TCusDocElement* item);
  void InsertText(const AnsiString& text, bool caretAtStart = false);
  // A text file at the caret, read as the text import reads it; LastImportNotice says which code
  // page it took when characters could not be read.
  bool InsertTextFile(const std::string& fileName);
  void InsertUnicodeRaw(const AnsiString& rawText);
  void InsertWideText(const WideString& text, bool caretAtStart = false);
  bool InsertTextItem(const AnsiString& text, const TkxTag& tag);
  bool InsertTab();
  // Control is hidden and parented to this editor, then held by a control item.
  bool InsertControl(const AnsiString& name, TControl* control, Byte vAlign);
  // With FitRoom (a picture file inserted or dropped) a picture larger than the room at the caret
  // is shown scaled down into it, its proportions kept; its graphic stays as it came.
  bool InsertPicture(const AnsiString& name, std::unique_ptr<TGraphic> graphic, Byte vAlign,
                     bool fitRoom = false);
  // The room a picture has at the caret of the innermost editor, in layout pixels: the width of
  // the text there (the page's body, or the cell's, less the paragraph's indents) and the page
  // body's height (0 when the page setup leaves it none).
  TSize PictureRoom();
  // A native document stream or RTF at the caret, replacing the selection.
  bool InsertNativeStream(TStream& stream);
  bool InsertRtfStream(TStream& stream);
  // A native document stream of whole paragraphs (an imported document) at the caret, replacing
  // the selection: the caret's paragraph is split around it first, so that the stream's
  // paragraphs and the caret's keep each their own formats.
  bool InsertParagraphsStream(TStream& stream);
  // The insertion bracket around an insertion of the value on the innermost editor; Refused is
  // the answer when the bracket refuses.
  bool RunInsertion(const std::function<bool(TDocValue& value)>& insert, bool refused);
  // Style commands.
  virtual void ApplyTextStyle(Integer styleNo);
  virtual void ApplyStyleConversion(Integer command);
  void ApplyParaStyleConversion(Integer command);
  void ApplyParaStyle(Integer paraNo);
  void ApplyParaTemplate(Integer templateNo);
  void ApplyTextTemplate(Integer templateNo, Integer paraNo);
  void ApplyListStyle(Integer listNo, Integer level, bool useStart, Integer startFrom);
  void RemoveList(bool flag);
  void RemovePageBreak();
  // Item commands. ReplacePicture takes Graphic over (a copy is made when it is the item's own).
  void ReplacePicture(Integer itemNo, const AnsiString& name, const TkxTag& tag, Byte vAlign,
                      TGraphic* graphic);
  virtual void SetCurrentPictureInfo(const AnsiString& name, TGraphic* graphic, const TkxTag& tag,
                                     Byte vAlign);
  void SetItemTextCmd(Integer itemNo, const AnsiString& text);
  void SetItemTextAnsi(Integer itemNo, const AnsiString& text);
  void SetItemTextWide(Integer itemNo, const WideString& text);
  void SetItemIntPropCmd(Integer itemNo, Integer key, Integer value, bool reformat);
  void SetCurItemIntProp(Integer key, Integer value, bool reformat);
  void GetCurItemText(AnsiString& text);
  // The caret item when it is of the class (an inner editor's match wins), with its editor.
  bool FindCaretItemOfClass(const TDocItemClass& cls, TCusPageWeaver*& editor,
                            TCusDocElement*& item);
  void GetCaretLineColumn(Integer& line, Integer& column);
  Integer GetItemParaMinWidth(Integer itemNo);
  void ReformatAfterResize(Integer itemNo, Integer oldWidth);
  Integer GetCurItemParaMinWidth();
  void ReformatAfterCurItemResize(Integer oldWidth);
  void Backspace(bool ctrl);
  void DeleteKey(bool ctrl);
  void Enter(bool lineBreak);
  // Flags: 1 match case, 2 downwards, 8 whole words. An ANSI text is in the system code page.
  bool Find(const WideString& text, Integer flags);
  bool Find(const AnsiString& text, Integer flags);

  // --- Pictures, check boxes, index boxes, symbols and screen snaps (PictureCommands.cpp).
  // Each works in the innermost editor as one undo step and gives the focus back to it.
  // A picture file (an icon becomes a bitmap of its size). A file that cannot be read as a
  // picture shows "can not open the picture file: " with its name and inserts nothing (False).
  bool InsertPictureFile(const std::string& fileName);
  // A ticked check box: the picture of the box and the caption, named Caption + "tickmkT" (the
  // caption kept whole, document/model/CheckBoxName.h), with tag 1 and the vertical shift -15.
  void InsertCheckBox(const WideString& caption);
  // The same for a caption in GBK.
  void InsertCheckBox(const AnsiString& caption);
  // The item-click handler: check-box picture ItemNo of this editor's document is drawn again
  // with the other state and name (one undo step); the caret then moves past it. Other items and
  // numbers do nothing.
  void ToggleCheckBox(Integer itemNo);
  // Count edit boxes of Width x 21 pixels, not resizable, with the vertical shift 20.
  void InsertIndexBoxes(Integer width, Integer count);
  // The symbol picker on this editor.
  void InsertSymbol();
  // The vertical shift (item property 2) of the caret's picture or control.
  void SetCurrentItemVShift(Integer value);
  // Waits for the screen to repaint, lets the person drag a rectangle of it and inserts that
  // region as a picture (the clipboard keeps what it held). Escape or a click without a drag
  // inserts nothing.
  void InsertScreenSnap();

  // --- Hyperlinks (Hyperlinks.cpp).
  // Creates, edits or removes the link of the selection, of the link at the caret, or a new
  // link text at the caret, through the hyperlink dialog: one undo step (style and hints).
  void EditHyperlink();
  // The jump hook: opens the target of hot link JumpNo (see OpenLinkTarget).
  void ShowLinkTarget(TObject* sender, Integer jumpNo);
  // The object-hint hook: the part of an item's hint after "HinB" (empty without one), then the
  // root editor's OnObjectHint.
  void ObjectHint(TObject* sender, AnsiString& hint);

  // The style conversions: the two handlers the commands use (the font and paragraph commands
  // install theirs), and the callback the value asks while a conversion runs.
  using TStyleConversionHandler =
      std::function<void(TCusPageWeaver* editor, Integer styleNo, Integer& newStyleNo,
                         Integer command)>;
  TStyleConversionHandler TextConversionHandler;
  TStyleConversionHandler ParaConversionHandler;
  TStyleConversionHandler PendingConversion;
  TCusPageWeaver* PendingConversionTarget = nullptr;
  void CallPendingConversion(Integer styleNo, Integer& newStyleNo, Integer command);
  // The style sheet's default Unicode style becomes current when the current one is not Unicode.
  void SwitchToDefaultUnicodeStyle();
  // Text from outside keeps every letter: when the current text style's code page lacks one of
  // Text's characters, the style that holds them becomes current (StyleHoldingText).
  void SwitchToStyleHolding(std::u16string_view text);
  // Called with (editor, width, height) after the user resized a picture or a control.
  using TItemResizedHandler = std::function<void(TCusPageWeaver* editor, Integer width, Integer height)>;
  TItemResizedHandler ChartResizeHandler;
  TItemResizedHandler DrawingResizeHandler;
  // Hides the hint of an item (a table cell's) that the pointer showed.
  void HideItemHint();

  // --- Font and paragraph commands (FontCommands.cpp). A text command stores its value in
  // ConversionArgument ("1"/"0" for on and off, decimal text for numbers, the name itself for a
  // font or size name) and converts the selection, the selected cells or the tables in the
  // selection through TextConversionHandler; a paragraph command the same through
  // ParaConversionHandler.
  enum : Integer {
    fcBold = 1, fcItalic = 2, fcUnderline = 3, fcFontName = 4, fcFontSize = 6, fcColor = 7,
    fcBackColor = 8, fcCharSpacing = 9, fcStrikeOut = 10, fcTopLine = 11, fcGrow = 12,
    fcShrink = 13, fcSuperscript = 14, fcSubscript = 15, fcHyperlink = 16, fcDoubleLine = 17,
    fcCircle = 18, fcTriangle = 19, fcRectangle = 20, fcProtection = 21,
  };
  enum : Integer { pcAlignment = 1, pcNoIndents = 3, pcNoBorder = 5, pcLineSpacing = 6, pcLeftRule = 7 };
  // The conversion handlers the constructor installs: the new style of an old one for Command.
  void ConvertTextStyle(Integer styleNo, Integer& newStyleNo, Integer command);
  void ConvertParaStyle(Integer paraNo, Integer& newParaNo, Integer command);
  void SetFontBold(bool on) { RunFontCommand(fcBold, on); }
  void SetFontItalic(bool on) { RunFontCommand(fcItalic, on); }
  void SetFontUnderline(bool on) { RunFontCommand(fcUnderline, on); }
  void SetFontStrikeOut(bool on) { RunFontCommand(fcStrikeOut, on); }
  void SetFontTopLine(bool on) { RunFontCommand(fcTopLine, on); }
  void SetFontSuperscript(bool on) { RunFontCommand(fcSuperscript, on); }
  void SetFontSubscript(bool on) { RunFontCommand(fcSubscript, on); }
  void SetFontDoubleLine(bool on) { RunFontCommand(fcDoubleLine, on); }
  void SetFontCircle(bool on) { RunFontCommand(fcCircle, on); }
  void SetFontTriangle(bool on) { RunFontCommand(fcTriangle, on); }
  void SetFontRectangle(bool on) { RunFontCommand(fcRectangle, on); }
  void SetFontName(const std::string& name);  // UTF-8
  // A point number ("12") or a size name ("五号" in GBK).
  void SetFontSize(const AnsiString& sizeName);
  void SetFontColor(TColor color);
  void SetTextBackColor(TColor color);
  void GrowFont();
  void ShrinkFont();
  // The selection only: no cells, no tables.
  void SetTextProtection(bool protect);
  // 0 left, 1 right, 2 centre, 3 justified.
  void SetParaAlignment(Integer alignment);
  void SetLineSpacing(Integer percent);
  void SetBullets(bool on);
  void SetNumbering(bool on);
  // The caret's paragraph starts a list item: of a numbered list (its level counts), or of a
  // bullet list (any other marker).
  bool GetNumbering();
  bool GetBullets();
  // The caret stands in protected text.
  bool GetTextProtection();
  Integer GetBulletListNo();
  Integer GetNumberListNo();
  // The text command on the selection, the cells of a selected block or the tables of the
  // selection; then the runs between tables (the selection's own conversion stops at a table).
  void ApplyFontCommand(Integer command);
  void ApplyFontCommandBetweenTables(Integer command);
  void ApplyLineSpacingCommand();
  void ApplyLineSpacingBetweenTables();
  // The caret's text and paragraph style as the innermost editor reports them.
  bool GetFontBold();
  bool GetFontItalic();
  bool GetFontUnderline();
  bool GetFontStrikeOut();
  bool GetFontTopLine();
  bool GetFontDoubleLine();
  bool GetFontCircle();
  bool GetFontTriangle();
  bool GetFontRectangle();
  bool GetFontSuperscript();
  bool GetFontSubscript();
  bool GetFontHyperlink();
  void GetFontName(std::string& name);  // UTF-8
  void GetFontSizeName(AnsiString& name);
  Integer GetParaAlignment();
  bool GetShowParaMarks() const { return (Options & 0x40) != 0; }
  void SetShowParaMarks(bool value);
  // Text in a copy of the caret's style with FontName and the default character set.
  void InsertTextInFont(const WideString& text, const std::string& fontName);  // face: UTF-8
  // False when the selection holds both a table and text.
  bool CanAlignSelection();

  // --- Table commands (TableCommands.cpp). The current table holds the caret (the table whose
  // cell the innermost editor edits, or the active table with a block of cells); commands by
  // number address the TableNo-th table of the document, counted from 0 in item order.
  TInForm* GetCurrentTable();
  // The selected block of the current table and the number of its positions that hold a cell of
  // their own; 0 without a table or a block.
  Integer GetSelCellBlock(Integer& leftCol, Integer& topRow, Integer& rightCol, Integer& bottomRow);
  Integer SelectedCellCount();
  // Opens the in-place editor of the cell with the caret in it; False when it did not open.
  // With ShowCaret the view scrolls to that caret.
  bool EnterTableCell(TInForm* table, Integer row, Integer col, bool showCaret = false);
  Integer GetSelTopRow();
  Integer GetSelLeftCol();
  Integer GetSelBottomRow();
  Integer GetSelRightCol();

  // Creating and naming tables. A new table keeps its column numbers in row 0, which the
  // column commands number again; a row height below 6 pixels gives the cells the least inner
  // height (1 pixel).
  void InsertTable(TRowCount rows, TColCount cols, TRowHeight rowHeight, TColWidth colWidth,
                   const AnsiString& name);
  Integer GetTableCount();
  void SetTableName(TTableNo tableNo, const AnsiString& name);
  // The number of the first table whose trimmed name equals Name, -1 when none does.
  Integer FindTableByName(const AnsiString& name);
  // The number of the table item at the caret (by the item, not its name), -1 when none.
  Integer GetCurTableNo();
  Integer GetCurTableRowCount();
  Integer GetCurTableColCount();

  // Cells by number. Every change asks CanChange, is one undo step (kind 13) and ends with a
  // change signal.
  // 0 a cell of its own, 1 covered by a merged cell, 2 outside the table (0 with no such table).
  Integer CheckTableCell(TTableNo tableNo, TColNo col, TRowNo row);
  void GetCellText(TTableNo tableNo, TColNo col, TRowNo row, AnsiString& text);
  void SetCellText(TTableNo tableNo, TColNo col, TRowNo row, const AnsiString& text);
  void SetCellColor(TTableNo tableNo, TColNo col, TRowNo row, TColor color);
  void SetCellVAlign(TTableNo tableNo, TColNo col, TRowNo row, TInFormTextVA vAlign);
  void SelectTableCell(TTableNo tableNo, TColNo col, TRowNo row);
  bool IsCellReadOnly(TTableNo tableNo, TColNo col, TRowNo row);
  Integer GetCellLastCol(TTableNo tableNo, TColNo col, TRowNo row);
  Integer GetCellLastRow(TTableNo tableNo, TColNo col, TRowNo row);
  // An empty (trimmed) file name takes the picture away.
  void SetCellBackgroundPicture(TTableNo tableNo, TColNo col, TRowNo row,
                                const std::string& fileName);
  void SetTableColWidth(TTableNo tableNo, TColNo col, TColWidth width, bool flag);
  Integer GetTableColWidth(TTableNo tableNo, TColNo col);
  Integer GetTableRowHeight(TTableNo tableNo, TRowNo row);
  void MergeCells(TTableNo tableNo, TColNo leftCol, TRowNo topRow, TColNo rightCol,
                  TRowNo bottomRow);
  // Each row (each column) of the block merged on its own.
  void MergeCellsInRows(TTableNo tableNo, TColNo leftCol, TRowNo firstRow, TColNo rightCol,
                        TRowNo lastRow);
  void MergeCellsInCols(TTableNo tableNo, TColNo firstCol, TRowNo topRow, TColNo lastCol,
                        TRowNo bottomRow);

  // Commands on the current table and its selected block.
  void MergeSelectedCells();
  void InsertRows(Integer count, bool above);
  void InsertRowsAt(TRowNo row, Integer count);
  void InsertCols(Integer count, bool left);
  void DeleteSelectedRows();
  void DeleteSelectedCols();
  void SplitSelectedCells(Integer rows, Integer cols);
  void SplitRowZeroCell(TRowNo row, TColNo col, Integer count);
  void SetSelCellColor(TColor color);
  void SetSelCellVAlign(TInFormTextVA vAlign);
  void SetSelCellsReadOnly(bool readOnly);
  // Side 0 left, 1 top, 2 right, 3 bottom, 4-6 the diagonal rules, 7 and 8 the marks.
  void SetSelCellBorder(Integer side, bool visible);
  void SetSelCellAllBorders(bool visible);
  // The outer edges of the block (all four of a single cell).
  void SetSelOutlineBorder(bool visible);
  Integer GetSelCellVAlign();
  void SetSelRowsHeight(Integer height);
  // Mouse sizing of rows and columns in every table of the document. The setting stays with
  // the editor: the tables that come in later (a loaded contract, an inserted, pasted or
  // imported table) follow it.
  void SetTablesDragResize(bool allow);
  void EditCellType();
  void ShowRowColSizeDialog(bool isRow);

  // --- Find and replace (FindReplace.cpp): the platform's modeless dialogs, made once.
  void ShowFindDialog();
  void ShowReplaceDialog();
  void FindDialogFind(TObject* sender);
  void ReplaceDialogFind(TObject* sender);
  void ReplaceDialogReplace(TObject* sender);
  void FreeFindDialogs();
  TFindDialog* GetFindDialog() const { return findDialog_.get(); }
  TReplaceDialog* GetReplaceDialog() const { return replaceDialog_.get(); }

  // --- Queries and services for the main window and the table engine (EditorState.cpp).
  Integer GetCaretLine();
  Integer GetCaretColumn();
  // 1 for the first page; 0 for an empty document.
  Integer GetCaretPage();
  // 0 text, 1 table, 2 picture, 3 named picture (a chart), 4 drawing, 5 edit box.
  Integer GetCurrentObjectKind();
  void InsertString(const AnsiString& text);
  void SetCurParaStyleOf(Integer paraNo) { SetCurParaStyle(paraNo); }
  void SetCurTextStyleOf(Integer styleNo) { SetCurTextStyle(styleNo); }
  void SetModifiedFlag(bool value) { modified_ = value; }
  bool HasPendingConversion() const { return PendingConversion != nullptr; }
  void CallChanging() { Changing(); }
  void CallDoChange(bool clearRedo) { DoChange(clearRedo); }
  Integer GetChangeLockCount() { return GetRootEditor()->UpdateCount; }
  void CellApplyParaStyle(Integer paraNo) { ApplyParaStyle(paraNo); }
  void CellApplyParaConversion(Integer command) { ApplyParaStyleConversion(command); }
  void CellApplyParaTemplate(Integer templateNo) { ApplyParaTemplate(templateNo); }
  void CellApplyTextTemplate(Integer templateNo, Integer flag) { ApplyTextTemplate(templateNo, flag); }
  void GetTextConversionHandler(TStyleConversionHandler& handler) { handler = TextConversionHandler; }
  void GetParaConversionHandler(TStyleConversionHandler& handler) { handler = ParaConversionHandler; }
  bool GetCurrentItemOfClass(const TDocItemClass& cls, TCusPageWeaver*& editor,
                             TCusDocElement*& item) {
    return FindCaretItemOfClass(cls, editor, item);
  }
  // With undo step kind 13 when the property differs and the document may change.
  void SetItemIntPropUndoable(Integer itemNo, Integer key, bool reformat, Integer value) {
    SetItemIntPropCmd(itemNo, key, value, reformat);
  }
  void CellSetItemText(Integer itemNo, const WideString& text) { SetItemTextWide(itemNo, text); }
  // The text of the document's first item.
  void GetAllText(Integer ignored, AnsiString& text);
  void ClearUndoHistory();
  // --- Clipboard (Clipboard.cpp). Each runs on the innermost editor where it changes the
  // document. Paste tries "RAF", then "Rich Text Format", then the text and picture formats; a
  // damaged format is skipped and the next one tried.
  bool CanPaste();
  bool HasRafFormat();
  bool HasRtfFormat();
  void Paste();
  void CutToClipboard();
  void DeleteSelection();
  // True when the block was pasted (or its insertion refused); False when it is damaged or
  // nothing of it came in.
  bool PasteRaf();
  bool PasteRtf();
  // Another program's HTML page, alone on the clipboard, inserted as its import would be; False
  // with the reason when nothing came in.
  bool PasteHtml(std::string& why);
  void PasteOther();
  void PasteText();
  void PasteUnicodeText();
  bool PasteBitmap(bool withText);
  bool PasteMetafile(bool withText);
  // The folder of the page a browser's RTF came from ("HURL"), empty when there is none.
  void GetPasteBaseFolder(std::string& folder);
  // A native document stream or RTF at the caret (paste, drop and import): False only when the
  // change was allowed and the insertion failed.
  bool InsertStream(TStream& stream);
  bool InsertNativeFile(const std::string& fileName);
  // What the native insertions of the paste or drop under way lost (kept by the root editor),
  // and its report to the editor that handles OnReadLosses (the last thing a paste or drop does).
  Word readLosses_ = 0;
  std::string readNotice_;
  // Adds a line to the notice of the paste or drop under way.
  void AddReadNotice(const std::string& line);
  TReadLossesEvent TakeReadLossesReport(Word& warnings, std::string& notice);
  // Why the native block or RTF of the paste or drop under way came in only in part (its reading
  // stopped after a part had gone in), kept by the root editor; empty when it came in whole.
  std::string readInPart_;
  void NoteReadInPart(bool whole, bool rtf);
  bool InsertRtf(TStream& stream);
  bool InsertRtfFile(const std::string& fileName);
  // Tables marked as just pasted get fresh names "Form" + number (as item name and hint), counting
  // on from the largest such number among the document's other tables.
  void RenamePastedTables();
  // Before a copy: a block of several cells of the current table is copied as its text (each
  // cell's text and a TAB, each row ended by CR LF; the clipboard writer takes it, and a paste
  // into a cell knows the block by it while the clipboard holds it). FinishCopiedCells clears
  // the block flag after the copy.
  void PrepareCopiedCells();
  void FinishCopiedCells();

  // --- Drag and drop (DragDrop.cpp). The drop formats (DropFormats): 0x01 "RAF", 0x02 "Rich
  // Text Format", 0x04 CF_TEXT, 0x08 CF_UNICODETEXT, 0x10 CF_BITMAP and CF_DIB, 0x20
  // CF_ENHMETAFILE, 0x40 "URL", 0x100 CF_HDROP.
  bool AcceptsFormat(Word format) override;
  void DragEnterNotify(const TDataObject& data, Cardinal keyState, Integer& effect,
                       Integer allowedEffects, TPoint pt) override;
  bool DragEnterAt(Integer x, Integer y) override;
  bool DragOverAt(Integer x, Integer y) override;
  void DragOverNotify(Cardinal keyState, TPoint pt, Integer& effect,
                      Integer allowedEffects) override;
  void DragLeaveNotify() override;
  Integer DropData(const TDataObject& data, bool move, Integer allowedEffects, TPoint pt,
                   Cardinal keyState) override;
  void ReleaseDropTarget() override;

  // Undo and redo.
  virtual void Undo();
  virtual void Redo();
  bool UndoEnabled();
  bool RedoEnabled();
  Byte GetUndoKind();
  Byte GetRedoKind();
  void SetUndoLimit(Integer limit);
  Integer GetUndoLimit();
  // The editor's undo limit as its table cells take it: 0 (no undo in the editor) and cell edits
  // record nothing either.
  Integer CellUndoLimit() { return GetUndoLimit(); }

  // Printing, preview, PDF export and page setup (Printing.cpp). The page forms belong to the
  // application, which installs them in EditorPrintHooks at start; without them these do
  // nothing (ExecutePageSetup answers False).
  // The shared print-in-progress flag: while it is on, the number row of every table has no
  // height.
  void SetPrintingFlag(bool value);
  // Switch the flag on and lay the document out on the page of the page setup, run the form,
  // then switch the flag off and lay it out again with the editor's own margins and text widths
  // (also when the form fails). The PDF export paginates the editor's own layout as it stands,
  // with the flag off.
  void PrintPreview();
  void Print(bool showDialog);
  void ExportToPdf(const std::string& fileName, bool showAfter);
  bool ExecutePageSetup();
  // The name of the document (UTF-8; the contract's name that its window shows): the title of
  // its print jobs, in the print queue and in a file that a printer writes. Empty for none.
  std::string DocumentTitle;

  // --- Charts and drawings in the document (Drawings.cpp).
  // A style sheet owned by the editor when it has none (paragraph style 0 at line spacing 120).
  void EnsureStyleSheet();
  // Charts: pictures whose name keeps the wizard's inputs (ChartName). Insert and edit run the
  // wizard; ResizeChart redraws the caret's chart at a new size (the picture-resize hook).
  void InsertChart();
  void EditChart();
  void ResizeChart(TObject* sender, Integer width, Integer height);
  // A new 200 x 200 drawing at the caret ("rich" in the body, "form" in a table cell).
  bool InsertCADDrawing();
  // The control-resize hook: the page of the caret's drawing takes the new size.
  void ResizeDrawing(TObject* sender, Integer width, Integer height);
  // The drawing at the caret (in the innermost editor), nil when the caret is not on one.
  TEmbeddedDrawingControl* GetCaretDrawing();
  // The drawing at the caret that copy and cut act on: none while the document's selection
  // reaches beyond that drawing (select-all leaves the caret on a drawing that ends the document).
  TEmbeddedDrawingControl* GetCaretDrawingToCopy();
  // The main window's drawing commands, run on the drawing at the caret; nothing elsewhere.
  void CADSelectFigureTool(TObject* sender, Integer kind);
  void CADSetMode(Integer mode);
  void CADSetSelectMode(TObject* sender, Integer mode);
  void CADCombineFigures(TObject* sender, Integer mode);
  void CADInsertPicture(TObject* sender, const std::string& fileName);
  void CADGroupFigures();
  void CADUngroupFigures();
  void CADCopyObject();
  void CADMoveCopy();
  void CADMoveObject();
  void CADZoomObject();
  void CADArrayObjects();
  void CADMirrorObject();
  void CADSetAddPointMode();
  void CADSetPenStyle();
  void CADSetPenWidth();
  void CADSetBrushStyle();
  void CADSetFont();
  void CADAlignFigures();
  // The drawing being edited (on the root editor): the caret stands on it. Its item's hint is
  // brought up to date after every input the drawing handled, before the document is saved
  // (the drawing stays open) and when the caret leaves it (StoreOpenDrawing: it is open no
  // longer). A hint that changes is a change of the document (modified, OnChange).
  TControl* GetOpenDrawing() const { return openDrawing_; }
  void StoreOpenDrawing();
  void UpdateOpenDrawing();
  // Rebuilds the drawings of the document (table cells included) from their items' hints; with
  // OnlyEmpty, those whose control holds no drawing yet (a control item that came back).
  void RebuildDrawings(bool onlyEmpty);
  // The edit boxes of the document (index boxes, table cells included) that came in since the
  // last look report what is typed into them as a change of the document.
  void WatchEditBoxes();
  // The documents' string form: an open drawing is stored first; loading rebuilds the drawings.
  using TCusPageWeaverPare::SaveToString;
  void SaveToString(std::string& text) override;
  void LoadFromString(std::string_view text) override;
  void FormatTail() override;
  void SelectAll() override;
  void CopyDef() override;
  // Whether copying (and cutting) has something to take where the commands act: the figures
  // selected in the site plan at the caret, else the selection of the cell edited in place or of
  // the document (a block of cells counts). The menu "编辑" and the tool buttons show it.
  bool HasSelectionToCopy();
  void SetViewFlag(Byte value) override;

  // Import and export (ImportExport.cpp). An import reads the file into a document of its own
  // (with a copy of this editor's styles and settings), brings that document into the shape of a
  // contract there, and only then replaces this document with it or, with Append, inserts it at
  // the caret as one undo step; the existing contract is never normalised. Every command answers
  // False on failure with the reason in LastFileError; a failed import leaves the document as
  // it was, a failed export leaves the document as it was and no partial file under the name.
  // RTF, else a foreign document through the text converter that takes its extension.
  bool OpenFile(const std::string& fileName, bool append);
  // Through the text converter that takes the file's extension.
  bool ImportForeignFile(const std::string& fileName, bool append);
  // Passes the converter's progress on to OnConvertProgress.
  void ReportConversion(TFileToFile& converter);
  // UTF-16 or 8-bit text by detection, in the current text and paragraph styles.
  bool LoadTextFile(const std::string& fileName, bool append);
  // One table per sheet with a used range (through the application's XLS hooks).
  bool ImportXls(const std::string& fileName, bool append);
  bool ExportToHtml(const std::string& fileName, const std::string& title);  // title: UTF-8
  bool ExportToText(const std::string& fileName);
  bool ExportToRtf(const std::string& fileName);
  // A BMP picture of the whole document.
  bool ExportToBmp(const std::string& fileName);
  // Every table to a sheet of its own (through the application's XLS hooks).
  bool ExportToXls(const std::string& fileName);
  std::string LastFileError;
  // A table goes into a table cell only nested in it, where the layout widens the outer table
  // past the margin and the printed pages leave it blank: paste, drop and file insertion refuse
  // content with a table while the caret stands in a cell. InTableCell: the innermost editor,
  // where insertions go, edits a table cell. TablesRefusedAtCaret: in a cell and Content holds a
  // table; the second form reads Bytes (RTF, else a native stream as the clipboard and drops
  // carry it) into a document of its own to see.
  bool InTableCell();
  bool TablesRefusedAtCaret(TkxCustomValue& content);
  bool TablesRefusedAtCaret(const std::string& bytes, bool rtf);
  // After a successful import of RTF or a foreign document: what it could not show as it was
  // (text boxes read as paragraphs, shapes and pictures left out), or after a text file's, the
  // code page it took when characters could not be read, or after a workbook's, its damaged
  // records and cells left out, in words for the person; empty when nothing was left out.
  std::string LastImportNotice;
  // Shows LastImportNotice, when there is one, in a message box that names the file.
  void ShowImportNotice(const std::string& fileName) const;
  // After a successful export: what the file could not hold as it was (an XLS cell's text cut
  // to the most the format holds, an HTML picture that could not be drawn and stands as its
  // alternative text), in words for the person; empty when nothing.
  std::string LastExportNotice;
  // The time limit of a text converter run.
  Integer ConverterTimeoutMs = 120000;
  // The text converter's progress while OpenFile or ImportForeignFile converts a file (its
  // DoMak): the percent complete, reported repeatedly while the converter runs.
  std::function<void(TObject* Sender, Integer percent)> OnConvertProgress;

  // The import normalisation, over the whole document (an import runs it on its own document).
  // Every table gets the plain look: white, no outline, thin cell borders, no spacing.
  void NormalizeTableLook();
  // The tables are named "form" + 0, 1, ... in item order, skipping names in Taken.
  void NumberImportedTables(const std::vector<AnsiString>& taken = {});
  // Every table without a number row (TInForm::NumberRow) gets a new row 0 holding its column
  // numbers; a table that has one keeps it. True when a table got one: the document has then
  // been laid out again. A table the row would make larger than a table may be (TableSize.h)
  // stays without one, every row of its own kept: LeftWithout, when given, counts those
  // (TablesWithoutNumberRowNotice says it).
  bool AddTableNumberRows(Integer* leftWithout = nullptr);
  // The same for the given tables of this editor's document, each without a number row (those
  // of TablesWithoutNumberRow, or some of them).
  bool AddNumberRows(const std::vector<TInForm*>& tables, Integer* leftWithout = nullptr);
  std::vector<TInForm*> TablesWithoutNumberRow();

  // The key handling of this editor itself, reached by the cell editor it holds open: the cell
  // editor passes its keys here.
  void KeyDownFromCell(Word& Key, TShiftState Shift) { TCusPageWeaver::KeyDown(Key, Shift); }

 protected:
  void CreateWnd() override;
  void DoVScrolled() override;
  void DoHScrolled() override;
  // The input method's committed text, inserted as typed Unicode text.
  virtual void InsertCommittedText(const WideString& text);
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  // Had: the focused control when the message arrived.
  void WMSetFocus(TMessage& m, TWinControl* had);
  void WMKillFocus(TMessage& m);
  void WMImeStartComposition(TMessage& m);
  void WMImeComposition(TMessage& m);
  // A double-byte character in one WM_CHAR: low byte lead, high byte trail.
  void TypeDoubleByteChar(Word code);
  void WMInputLangChange(TMessage& m);
  // Undo (Redo: redo) one step of the drawing at the caret, of the open cell editor or of this
  // editor's document; the kind of the step it would take.
  void UndoOrRedo(bool redo);
  Byte LastStepKind(bool redo);
  // A key that moves the caret: the move, with Shift selection and the edge event.
  void MoveKey(Word key, TShiftState shift, bool deselected);
  // What a key does to this editor's document: selection handling, then typing, deleting, the
  // paragraph break or a caret move.
  void KeyAction(Word& Key, TShiftState Shift);
  // Ctrl+Up and Ctrl+Down: the root editor scrolls one unit (True); other keys are not these.
  bool ScrollRootByKey(Word Key, TShiftState Shift);
  // The open cell editor of a table of this document (the in-place editor when it is one).
  TCusPageWeaver* ActiveCellEditor();
  // With a block of cells selected (no cell editor open): the editor opens on the block's first
  // cell that takes typing (else its first cell); the cell editor, or nullptr when none opened.
  TCusPageWeaver* EnterSelectedCellBlock();
  // A key of the open cell editor Cell: this editor's undo, redo, key event and scrolling; the
  // editing itself in the cell.
  void CellKeyDown(TCusPageWeaver& cell, Word& Key, TShiftState Shift);
  // A picture at the caret of the innermost editor, with a vertical shift when not 0, as one
  // undo step of kind 2.
  bool InsertPictureAsOneStep(const AnsiString& name, std::unique_ptr<TGraphic> graphic,
                              Integer vShift, bool fitRoom = false);
  void FocusInnermostEditor();
  // One text command with its value, and one with an on/off value.
  void RunTextCommand(Integer command, const AnsiString& value);
  void RunFontCommand(Integer command, bool on);
  void RunPasses(const std::function<void()>& passes);
  // Converts the whole content of the cells of a table's selected block (or of all its cells)
  // with the text or paragraph conversion, as one undo step.
  void ApplyCommandToCells(TInForm* table, bool wholeTable, Integer command, bool paragraph);
  // The passes of a command: Command runs on an editor's selection; Number and Paragraph name
  // the conversion for whole cells.
  void ApplyCommandBetweenTables(const std::function<void(TCusPageWeaver*)>& command);
  void ApplyCommandAcross(const std::function<void(TCusPageWeaver*)>& command, Integer number,
                          bool paragraph);
  void FindFrom(TFindDialog& dialog);
  // Gives every table of the document the last SetTablesDragResize (none before the first).
  void ApplyTablesDragResize();
  // Takes the column highlight out of the cell colours of a loaded document (see the source).
  void ClearStoredColumnHighlights();
  Integer tablesDragResize_ = -1;  // -1 never set, else 0 or 1
  // The selection snapshot of the text commands: first item and offset, last offset and item.
  Integer snapFirstItem_ = -1, snapFirstOffset_ = 0, snapLastOffset_ = 0, snapLastItem_ = -1;
  std::unique_ptr<TFindDialog> findDialog_;
  std::unique_ptr<TReplaceDialog> replaceDialog_;
  // Drag and drop: the drop position, the insertion of dropped data and its bracket.
  friend class TKxDropTo;
  struct TDropInsertion;
  bool InsertDroppedData(const TDataObject& data, Word transfer, TDropInsertion& ins, bool move,
                         Integer allowedEffects, TPoint pt, Cardinal keyState, Integer& effect);
  bool InsertDroppedFormat(const TDataObject& data, Word format, TDropInsertion& ins);
  // The formats a drop tries, in order (only Transfer when it is set), for Target's caret.
  std::vector<Word> DropOrder(const TDataObject& data, Word transfer, TCusPageWeaver* target);
  // Whether the format that a drop would take into Target holds a table that Target refuses.
  bool DropTablesRefused(const TDataObject& data, Word transfer, TCusPageWeaver* target);
  bool InsertDroppedFile(const std::string& fileName);
  // InsertTextFile's insertion, in this editor.
  bool InsertTextBytes(const std::string& bytes);
  void RefreshEditorChain();
  std::unique_ptr<class TKxDropTo> dropTarget_;
  bool canDrop_ = false;
  TScrollStyle scrollBars_ = ssBoth;
  // The lead byte of a double-byte character typed byte by byte (counter 1), then the trail.
  Integer dbcsCount_ = 0;
  char dbcsLead_ = 0;
  // The undo step in which a typing key took the selection out (KeyAction): the character of
  // the same key (KeyPress) joins it, so that typing over a selection is one step. Which step of
  // which stack, and how many records it held then: any other change makes it stale.
  const TUndoInfos* replacedStep_ = nullptr;
  const TUndoInfor* replacedStack_ = nullptr;
  Integer replacedRecords_ = 0;
  // Whether the newest step of Value's undo stack is still the one a typing key's deletion made;
  // forgets it either way.
  bool TakeReplacedStep(TDocValue& value);
  bool modified_ = false;
  bool readOnly_ = false;
  bool showPageMargin_ = false;
  // Drawing bookkeeping (Drawings.cpp): the open drawing and the controls whose stored drawing
  // could not be read (never stored over, so the hint stays as it was).
  void TrackOpenDrawing();
  // Makes Control's drawing the open one (the one open before is stored first) and stores it
  // into its item at once, so that a change made before it was open counts too.
  void OpenDrawing(TControl* control);
  void DrawingClick(TObject* sender);
  void DrawingMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                      Integer y);
  void HookDrawing(TControl* control);
  bool RebuildDrawing(TKxVisiObjectElement* item);
  TControl* openDrawing_ = nullptr;
  std::vector<const TControl*> unreadableDrawings_;
};

// Opens a link target taken from a document (UTF-8): http, https and mailto addresses through the
// desktop's opener; an existing local file (a file: URL or an absolute path) that is not a
// program after the person confirms; nothing else. True when the desktop was asked. A relative
// target is opened against Folder, the folder (or web address) of the file the link was read
// from; without one the person is told that it cannot be opened (never the working folder).
bool OpenLinkTarget(const std::string& target, const std::string& folder = std::string());

// An editor's virtual read-only getter and setter and its change check, for the table engine.
inline bool EditorIsReadOnly(TCusPageWeaver& editor) { return editor.GetReadOnly(); }
inline void EditorSetReadOnly(TCusPageWeaver& editor, bool value) { editor.SetReadOnly(value); }
inline bool EditorCanChange(TCusPageWeaver& editor, bool allowInTable) {
  return editor.CanChange(allowInTable);
}

// The page forms of the application, installed at start.
struct TEditorPrintHooks {
  std::function<void(TCusPageWeaver* editor)> Preview;
  std::function<void(TCusPageWeaver* editor, bool showDialog)> Print;
  std::function<void(TCusPageWeaver* editor, const std::string& fileName, bool showAfter)> ExportToPdf;
  std::function<bool(TCusPageWeaver* editor)> PageSetup;
};
TEditorPrintHooks& EditorPrintHooks();

// The XLS import and export of the application, installed at start. Import fills the given
// editor (an import's own document) with one table per sheet, with what the workbook's damage
// left out in Notice; Export writes the editor's tables, with what the file written could not
// hold as it was in Notice (empty when nothing). Both answer False with the reason in Error.
struct TEditorXlsHooks {
  std::function<bool(TCusPageWeaver& target, const std::string& fileName, std::string& error,
                     std::string& notice)>
      Import;
  std::function<bool(TCusPageWeaver& editor, const std::string& fileName, std::string& error,
                     std::string& notice)>
      Export;
};
TEditorXlsHooks& EditorXlsHooks();

// The main window's editor: the editing control with its published properties.
class TPageWeave : public TCusPageWeaver {
  KX_CLASS(TPageWeave)
 public:
  explicit TPageWeave(TComponent* AOwner);
};

// Reads a document string as opening it in the main window's editor does (LoadFromString: the
// inflated block within its cap, the page-setup text, the native stream), into an editor and a
// style sheet of its own that are then dropped. Raises what LoadFromString raises for the same
// string (EDocStringError, EConvertError for a bad page-setup field); the page settings and the
// documents of the program stay as they are.
void CheckDocString(std::string_view text);

}  // namespace kx
