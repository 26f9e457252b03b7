#pragma once
// Three further item kinds: the horizontal rule (TKxBreakElement, kind -1), a whole-line item
// drawn as a line, an outlined bar or a sunken 3D bar; the tab (TFormEle, kind -12), an inline
// gap whose width the layout takes from the paragraph's tab stops, painted in a text style with
// an optional leader; and the control item (TKxVisiObjectElement, kind -5), which embeds a window
// control (among them the in-place drawing) in a line.
#include "document/model/DocItem.h"
#include "platform/graphics/Graphics.h"

namespace kx {

class TWinControl;

class TKxBreakElement : public TKxwholeLineEle {
 public:
  TDocItemClass GetItemClass() const override;
  // Fields, in order.
  Byte LineWidth = 0;   // thickness in pixels
  Byte LineStyle = 0;   // 0 a line, 1 an outlined bar, 2 a sunken 3D bar
  TColor Color = 0;     // clNone: the colour of text style 0

  void Create(TkxCustomValue* document) override;
  void GetHeaderParam(TkxCustomValue* document, AnsiString& text) override;
  bool ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue* document) override;
  void AssignItem(const TCusDocElement& source) override;
  void FillRtfTables(TMyRGBs& colors, TkxIntList* listCounts, TkxCustomValue* document) override;
  void SaveRtf(TStream& stream, TkxCustomValue* document, const std::string& path,
               const AnsiString& text, Integer itemNo, double twipsPerPixel, Integer level,
               TRtfTables* tables) override;
  void SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames* imageNames,
                bool cssForm, Integer options, Integer pageColor, Integer& imageCounter,
                const std::string& imagesPrefix, const std::string& path, const AnsiString& text,
                Integer itemNo) override;
  void SaveText(AnsiString& text, Integer lineWidth, TkxCustomValue* document,
                const std::string& path, bool unicode, Integer itemNo) override;
  bool QueryFlag(Integer trait) const override;
  bool QueryFlagEx(Integer trait, TFormat* styleSheet) const override;
  void SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                    const AnsiString& text, Integer paraNo, Integer itemNo) override;
  void PaintFullWidth(Integer left, Integer right, Integer top, TCanvas* canvas, Integer drawState,
                      TFormat* styleSheet, TkxCustomValue* document) override;
  // Prints across Left .. X2 (the line's right edge) at Top = Y.
  void Print(TCanvas* canvas, Integer x, Integer y, Integer x2, bool preview, bool correctY,
             const TDeviceScale* scale, TkxCustomValue* document, TCanvasLine* drawItem,
             Integer colorMode) override;

  // The colour drawn: the rule's own, or text style 0's when it is clNone.
  TColor EffectiveColor(TFormat* styleSheet) const;
};

// Count lines of a 3D frame round Rect: top and left in TopLeft, bottom and right in BottomRight.
void Frame3D(TCanvas& canvas, TRect rect, TColor topLeft, Integer count, TColor bottomRight);

class TFormEle : public TSquareEle {
 public:
  TDocItemClass GetItemClass() const override;
  // Fields, in order.
  Integer TextStyleNo = 0;  // MaxInt: the paragraph style's default text style
  AnsiString Leader;        // set by the layout from the tab stop in use; not stored

  void Create(TkxCustomValue* document) override;
  Integer GetTextStyleNo() const override { return TextStyleNo; }
  void SetTextStyleNo(Integer value) override { TextStyleNo = value; }
  // The text style drawn: MaxInt resolved through the paragraph style (0 when negative).
  Integer GetTabStyleNo(TFormat* styleSheet) const;

  void GetHeaderParam(TkxCustomValue* document, AnsiString& text) override;
  bool ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue* document) override;
  void AssignItem(const TCusDocElement& source) override;
  void ApplyStyleConversion(TkxCustomValue* document, Integer command, bool active) override;
  void SaveRtf(TStream& stream, TkxCustomValue* document, const std::string& path,
               const AnsiString& text, Integer itemNo, double twipsPerPixel, Integer level,
               TRtfTables* tables) override;
  void SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames* imageNames,
                bool cssForm, Integer options, Integer pageColor, Integer& imageCounter,
                const std::string& imagesPrefix, const std::string& path, const AnsiString& text,
                Integer itemNo) override;
  void SaveText(AnsiString& text, Integer lineWidth, TkxCustomValue* document,
                const std::string& path, bool unicode, Integer itemNo) override;
  void MarkUsedStyles(TStyleUsageLists& usage) override;
  void RemapStyles(const TStyleUsageLists& usage) override;
  bool QueryFlag(Integer trait) const override;
  bool QueryFlagEx(Integer trait, TFormat* styleSheet) const override;
  void SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                    const AnsiString& text, Integer paraNo, Integer itemNo) override;
  void CalcSize(Integer availableWidth, TCanvasLine* drawLine, bool measureOnly, TCanvas* canvas,
                TkxCustomValue* document, const TDeviceScale* scale, Integer& xOffset,
                Integer& descent, Integer& lineHeight) override;
  void Paint(Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet, Integer drawState,
             TCanvas* canvas, TkxCustomValue* document) override;
  void Print(TCanvas* canvas, Integer x, Integer y, Integer x2, bool preview, bool correctY,
             const TDeviceScale* scale, TkxCustomValue* document, TCanvasLine* drawItem,
             Integer colorMode) override;

 private:
  void PaintTab(TCanvas& canvas, Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet,
                Word state, bool printing, Byte colorMode, bool collectionPpi,
                bool mark, bool markLeft);
};

// The tab mark of shown special characters in Rect, pointing left or right.
void DrawTabMark(TCanvas& canvas, const TRect& rect, TColor color, bool pointLeft);

// A control's Tag (its top in document coordinates) clamped to -10000..10000: the Top that keeps
// it inside the window system's range; PlaceControlByTag gives the control that Top.
Integer ControlTagTop(TControl* control);
void PlaceControlByTag(TControl* control);

class TKxVisiObjectElement : public TSquareEle {
 public:
  TKxVisiObjectElement() = default;
  ~TKxVisiObjectElement() override;
  TDocItemClass GetItemClass() const override;
  // A new control item (the constructor with a control): kind -5, visible, owning the control.
  static TKxVisiObjectElement* New(Byte vAlign, TControl* control,
                                   TkxCustomValue* document = nullptr);

  // Fields, in order.
  Byte Resizable = 0;
  Byte Visible = 1;

  void Create(TkxCustomValue* document) override;
  TControl* GetControl() const { return control_; }
  // Takes the control over (the former one is freed).
  void SetControl(TControl* control);

  Integer GetWidth(TFormat* styleSheet = nullptr) const override;
  Integer GetHeight(TFormat* styleSheet = nullptr) const override;
  Integer GetBoxWidth() const override { return GetWidth() + 2 * Spacing; }
  Integer GetBoxHeight() const override { return GetHeight() + 2 * Spacing; }
  Integer GetMinWidth(const TDeviceScale* scale, TkxCustomValue* document) override;
  void SetPosition(Integer x, Integer y, bool show) override;
  bool PlacesControl() const override { return true; }
  bool OwnsControl(const TControl* control) const override;
  void FocusControl() override;
  bool QueryFlag(Integer trait) const override;
  bool QueryFlagEx(Integer trait, TFormat* styleSheet) const override;
  TCanvasLine* CreateDrawItem(const TDeviceScale* scale,
                              TkxCustomValue* document = nullptr) override;

  void BeforeInsert(TkxCustomValue* document, AnsiString& text) override;
  void BeforeRemove(Integer itemNo, TkxCustomValue* document, void* record) override;
  void AfterRestore(Integer itemNo, TkxCustomValue* document) override;
  void AssignItem(const TCusDocElement& source) override;
  void CalcSize(Integer availableWidth, TCanvasLine* drawLine, bool measureOnly, TCanvas* canvas,
                TkxCustomValue* document, const TDeviceScale* scale, Integer& xOffset,
                Integer& descent, Integer& lineHeight) override;

  void GetHeaderParam(TkxCustomValue* document, AnsiString& text) override;
  bool ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue* document) override;
  Integer GetPropLineCount() const override;
  void WritePropLines(TStream& stream, TkxCustomValue* document) override;
  bool SetIntProp(Integer key, Integer value) override;
  bool GetIntProp(Integer key, Integer& value) const override;
  void SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                    const AnsiString& text, Integer paraNo, Integer itemNo) override;
  bool ReadData(const AnsiString& line, TkxCustomValue* document, TItemRecordRead& read) override;
  void SaveRtf(TStream& stream, TkxCustomValue* document, const std::string& path,
               const AnsiString& text, Integer itemNo, double twipsPerPixel, Integer level,
               TRtfTables* tables) override;
  void SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames* imageNames,
                bool cssForm, Integer options, Integer pageColor, Integer& imageCounter,
                const std::string& imagesPrefix, const std::string& path, const AnsiString& text,
                Integer itemNo) override;
  void SaveText(AnsiString& text, Integer lineWidth, TkxCustomValue* document,
                const std::string& path, bool unicode, Integer itemNo) override;

  // On the screen the control's own window shows it, the item paints only its frames; painted
  // as printed (kxpsAsPrinted) it is its picture (PaintAsPrinted).
  void Paint(Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet, Integer drawState,
             TCanvas* canvas, TkxCustomValue* document) override;
  bool PrintToBitmap(TBitmap* bitmap, bool useDisplayCopy, TkxCustomValue* document,
                     Integer sliceIndex, TCanvasLine* drawItem, TItemPrintHost* printer) override;
  // The control as the printed page shows it in rectangle R: an edit box as its frame and its
  // text, a drawing as its page, any other control as its window paints it.
  void PaintAsPrinted(TCanvas& canvas, const TRect& r);

 private:
  // Hidden and parented to the document's host control.
  void AdoptControl(TControl* control, TkxCustomValue* document);
  TControl* control_ = nullptr;  // owned
};

}  // namespace kx
