#pragma once
// The style sheet of a document: text styles, paragraph styles and list styles addressed by
// index, with the settings that item and document code read. Text and paragraph style indices out
// of range answer the collection's fallback style; list style indices have no fallback.
//
// This holds the members the document model reads; the style classes grow their full property
// sets, streaming, comparison and drawing on top of these names.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceScale.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

class TFormat;
class TkxCusRichValue;
class TControl;

// Drawing states handed to the colour and drawing operations of the style sheet.
using TDocOutDeviceStates = Word;
enum : Word {
  dosTarget = 1 << 0, dosOne = 1 << 1, dosBof = 1 << 2, dosLast = 1 << 3, dosMakingS = 1 << 4,
  dosMakingE = 1 << 5, dosSpare1 = 1 << 6, dosSpare2 = 1 << 7, dosSpare3 = 1 << 8,
};

class TCusData {
 public:
  virtual ~TCusData() = default;
  Integer BaseStyleNo = -1;
  std::string StyleName;
  bool Standard = true;
  Integer StyleTemplateId = -1;
};

enum TKxBiDiMode : Byte { kxbdNoEffect = 0, kxbdLToR = 1, kxbdRToL = 2 };

class TFontEx : public TCusData {
 public:
  TKxBiDiMode BiDiMode = kxbdNoEffect;
  bool Jump = false;
  Word JumpCursor = 101;
  AnsiString FontName = "\xcb\xce\xcc\xe5";  // "宋体" in GBK
  Integer FontHeight = -13;
  Integer Size = 10;
  Byte Charset = 1;  // DEFAULT_CHARSET
  bool Unicode = true;
  Integer NextStyleNo = -1;
  Integer Color = 0;                 // TColor
  Integer BackColor = 0x1FFFFFFF;    // clNone
  Integer HoverColor = 0x1FFFFFFF;   // clNone: the sheet's HoverColor
  Integer HoverBackColor = 0x1FFFFFFF;
  Byte DocuFormat = 0;               // bold, italic, underline, strike-out (bits 0 to 3)
  Integer VShift = 0;                // percent of the font height; above 0 raises the run
  Integer CharSpacing = 0;

  bool IsUnicode() const { return Unicode; }
  void ApplyToCanvas(TCanvas& canvas, Byte biDiMode, bool /*useCollectionPpi*/) const {
    TFont& f = *canvas.Font();
    f.SetStyle(DocuFormat);
    f.SetName(AnsiToUtf8(FontName));
    f.SetCharset(Charset);
    f.SetHeight(FontHeight);
    Byte mode = BiDiMode != kxbdNoEffect ? Byte(BiDiMode) : biDiMode;
    canvas.SetTextCharacterExtra(mode == kxbdRToL ? 0 : CharSpacing);
    canvas.SetTextAlign(mode == kxbdRToL ? Cardinal(TA_RTLREADING) : Cardinal(0));
  }
  void ApplyBiDiMode(TCanvas& canvas, Byte biDiMode) const {
    Byte mode = BiDiMode != kxbdNoEffect ? Byte(BiDiMode) : biDiMode;
    canvas.SetTextAlign(mode == kxbdRToL ? Cardinal(TA_RTLREADING) : Cardinal(0));
  }
};

class TSquare {
 public:
  Integer Top = 0;
  Integer Left = 0;
  Integer Right = 0;
  Integer Bottom = 0;
};

enum TTextBorder : Byte { tbZero, tbA1, tbB2, tbC3, tbD4, tbIA0, tbOA0 };

class TBorder {
 public:
  TColor Color = clWindowText;
  TTextBorder DocuFormat = tbZero;
  Integer Width = 1;
  Integer InternalWidth = 1;
  TSquare* BorderOffsets() const { return offsets_.get(); }
  void Draw(TRect r, TCanvas& canvas, Byte /*colourMode*/, const TDeviceScale& scale) const {
    if (DocuFormat == tbZero) return;
    r.Left -= ScreenToDeviceX(offsets_->Left, scale);
    r.Right += ScreenToDeviceX(offsets_->Right, scale);
    r.Top -= ScreenToDeviceY(offsets_->Top, scale);
    r.Bottom += ScreenToDeviceY(offsets_->Bottom, scale);
    canvas.Pen()->SetStyle(psInsideFrame);
    canvas.Pen()->SetColor(Color);
    canvas.Pen()->SetWidth(ScreenToDeviceY(Width, scale));
    canvas.MoveTo(r.Left, r.Top);
    canvas.LineTo(r.Right, r.Top);
    canvas.LineTo(r.Right, r.Bottom);
    canvas.LineTo(r.Left, r.Bottom);
    canvas.LineTo(r.Left, r.Top);
    canvas.Pen()->SetWidth(1);
  }

 private:
  std::unique_ptr<TSquare> offsets_ = std::make_unique<TSquare>();
};

class TPBackground {
 public:
  TSquare* BorderOffsets() const { return offsets_.get(); }
  TColor Color = clNone;
  void InflateRect(TRect& r) const {
    r.Left -= offsets_->Left;
    r.Top -= offsets_->Top;
    r.Right += offsets_->Right;
    r.Bottom += offsets_->Bottom;
  }
  void Paint(const TRect& rect, TCanvas& canvas, Byte /*colourMode*/) const {
    if (Color == clNone) return;
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(Color);
    canvas.Pen()->SetStyle(psClear);
    canvas.FillRect(TRect{rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1});
    canvas.Pen()->SetStyle(psSolid);
    canvas.Brush()->SetStyle(bsClear);
  }

 private:
  std::unique_ptr<TSquare> offsets_ = std::make_unique<TSquare>();
};

enum TCharSpecialAlign : Byte { csaL, csaNoneL, csaOrigin, csaSelf };

class TKxCharEight {
 public:
  Integer GetPosition() const { return position_; }
  void SetPosition(Integer value) { position_ = value; }
  AnsiString Leader;
  TCharSpecialAlign Align = csaL;

 private:
  Integer position_ = 0;
};

class TKxCharEights {
 public:
  TKxCharEight* Add() {
    tabs_.push_back(std::make_unique<TKxCharEight>());
    return tabs_.back().get();
  }
  Integer Count() const { return Integer(tabs_.size()); }
  TKxCharEight* Tab(Integer index) const { return tabs_.at(size_t(index)).get(); }

 private:
  std::vector<std::unique_ptr<TKxCharEight>> tabs_;
};

enum TVSapceMode : Byte { vsmIndirec, vsmDirec, vsmBiggest, vsmDefault };
enum TPHAlignment : Byte { phaLeft, phaRight, phaCenter, phaDefault };
using TSegmentActions = Byte;
enum : Byte {
  saOneL = 1 << 0, saNoE = 1 << 1, saTurnOff = 1 << 2, saNoTwoL = 1 << 3, saAllSegment = 1 << 4,
  saSegments = 1 << 5, saSegmentBreak = 1 << 6,
};

class TParagra : public TCusData {
 public:
  TKxBiDiMode BiDiMode = kxbdNoEffect;
  Integer DefStyleNo = -1;
  Integer LineSpacing = 120;
  Integer FirstIndent = 0;
  Integer LeftIndent = 0;
  Integer RightIndent = 0;
  Integer kxGapBefore = 0;
  Integer SpaceAfter = 0;
  TVSapceMode LineSpacingType = vsmIndirec;
  TPHAlignment Alignment = phaLeft;
  TSegmentActions kxDocOptions = 0;
  TBorder* GetBorder() const { return border_.get(); }
  TPBackground* dbBackground() const { return background_.get(); }
  TKxCharEights* Tabs() const { return tabs_.get(); }

 private:
  std::unique_ptr<TBorder> border_ = std::make_unique<TBorder>();
  std::unique_ptr<TPBackground> background_ = std::make_unique<TPBackground>();
  std::unique_ptr<TKxCharEights> tabs_ = std::make_unique<TKxCharEights>();
};

class TCusDataList : public TCusData {};

// A collection of styles; GetItem answers the fallback style for an index out of range when the
// collection has one.
template <class T, bool HasFallback>
class TStyleCollection {
 public:
  Integer GetCount() const { return Integer(items_.size()); }
  T* Add() {
    items_.push_back(std::make_unique<T>());
    return items_.back().get();
  }
  T* GetItem(Integer index) const {
    if (index >= 0 && index < GetCount()) return items_[size_t(index)].get();
    if (!HasFallback) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (!fallback_) fallback_ = std::make_unique<T>();
    return fallback_.get();
  }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
  mutable std::unique_ptr<T> fallback_;
};

using TFontExs = TStyleCollection<TFontEx, true>;
using TParagras = TStyleCollection<TParagra, true>;
using TCusDataLists = TStyleCollection<TCusDataList, false>;

enum THeadTextMode : Byte { htmA, htmVA, htmHa, htmNone };
enum TDocSegSpace : Byte { dssA0, dssA1, dssA2 };

using TkxFake = TCanvas;
using TkxOutDrawChars = std::function<void(TFormat* sender, const std::string& s, TkxFake* view,
                                           Integer kxFormatIndex, Integer kxGapBefore, Integer left,
                                           Integer top, Integer width, Integer height,
                                           TDocOutDeviceStates viewType, bool& origin)>;
using TkxCharDown = std::function<void(TFormat* sender, TkxFake* view, Integer kxFormatIndex,
                                       Integer left, Integer top, Integer width, Integer height,
                                       TDocOutDeviceStates viewType, bool& origin)>;
using TkxOutSegBound = std::function<void(TFormat* sender, TkxFake* view, Integer kxSegIndex,
                                          const TRect& rect, bool& origin)>;

class TFormat {
 public:
  virtual ~TFormat() = default;
  TColor SelColor = clBlack;
  TColor SelTextColor = clHighlightText;
  TColor InactiveSelColor = clBlack;
  TColor InactiveSelTextColor = clHighlightText;
  TColor CheckpointColor = clGreen;
  TColor CheckpointEvColor = clLime;
  TColor PageBreakColor = clBtnShadow;
  TColor SoftPageBreakColor = clBtnFace;
  THeadTextMode SelectionStyle = htmA;
  TkxOutDrawChars OnDrawStyleText;
  TkxCharDown OnDrawTextBack;
  TkxOutSegBound OnDrawParaBack;
  TFontExs kxTextFormats;
  TParagras kxSegFormats;
  TCusDataLists kxListFormats;
  Word JumpCursor = 101;
  Integer HoverColor = 0x1FFFFFFF;
  Integer SpacesInTab = 0;
  Integer DefTabWidth = 48;
  Integer DefUnicodeStyle = -1;
  Integer DoOriginIndex = 0;  // code page for DEFAULT_CHARSET styles; 0 the system's ANSI page
  bool UseSound = true;

  // Whether a text style changes when hovered: its effective hover text colour is not clNone, or
  // its hover background differs from its background.
  virtual bool IsStyleHoverSensitive(Integer styleNo) {
    const TFontEx* s = kxTextFormats.GetItem(styleNo);
    Integer hover = s->HoverColor == 0x1FFFFFFF ? HoverColor : s->HoverColor;
    return hover != 0x1FFFFFFF || s->HoverBackColor != s->BackColor;
  }

  void ApplyStyle(TCanvas& canvas, Integer styleNo, Byte biDiMode, bool useCollectionPpi) {
    kxTextFormats.GetItem(styleNo)->ApplyToCanvas(canvas, biDiMode, useCollectionPpi);
  }
  void ApplyStyleColor(TCanvas& canvas, Integer styleNo, TDocOutDeviceStates state,
                       bool /*printing*/, Byte /*colourMode*/) {
    const TFontEx* s = kxTextFormats.GetItem(styleNo);
    TColor text = s->Color, back = s->BackColor;
    if (state & dosTarget) {
      bool focused = state & dosSpare1;
      back = focused ? SelColor : InactiveSelColor;
      text = focused ? SelTextColor : InactiveSelTextColor;
      if (text == clNone) text = s->Color;
    } else if (state & dosOne) {
      text = s->HoverColor == clNone ? HoverColor : s->HoverColor;
      if (text == clNone) text = s->Color;
      back = s->HoverBackColor;
    }
    canvas.Font()->SetColor(text);
    canvas.Brush()->SetColor(back);
    canvas.Brush()->SetStyle(back == clNone ? bsClear : bsSolid);
  }
  void DrawStyleText(const std::string& text, TCanvas& canvas, Integer /*itemNo*/,
                     Integer /*itemOffset*/, Integer styleNo, TkxCusRichValue* /*document*/,
                     Integer gap, Integer left, Integer top, Integer width, Integer height,
                     TDocOutDeviceStates state, bool /*printing*/, bool /*justify*/,
                     Byte /*colourMode*/, Byte /*biDiMode*/, const AnsiString& /*hint*/,
                     bool /*showSpecialChars*/) {
    if (OnDrawStyleText) {
      bool origin = true;
      OnDrawStyleText(this, text, &canvas, styleNo, gap, left, top, width, height, state, origin);
      if (!origin) return;
    }
    if (kxTextFormats.GetItem(styleNo)->IsUnicode()) {
      std::u16string w(text.size() / 2, u'\0');
      for (size_t i = 0; i < w.size(); ++i)
        w[i] = char16_t(Byte(text[2 * i]) | (Byte(text[2 * i + 1]) << 8));
      canvas.TextOut(left + gap, top, w);
    } else {
      canvas.TextOut(left + gap, top, AnsiString(text));
    }
    if (gap != 0 && canvas.Brush()->GetStyle() != bsClear)
      canvas.FillRect(TRect{left, top, left + gap, top + height});
    canvas.Brush()->SetStyle(bsClear);
  }
  void DrawTextBack(TCanvas& canvas, Integer /*itemNo*/, Integer styleNo,
                    TkxCusRichValue* /*document*/, Integer left, Integer top, Integer width,
                    Integer height, TDocOutDeviceStates state) {
    if (!OnDrawTextBack) return;
    bool origin = true;
    OnDrawTextBack(this, &canvas, styleNo, left, top, width, height, state, origin);
  }
  void DrawCheckpoint(TCanvas& canvas, Integer x, Integer y, Integer left, Integer width,
                      TkxCusRichValue* /*document*/, Integer itemNo, Integer xShift,
                      bool raisesEvent, TControl* /*control*/) {
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetColor(raisesEvent ? CheckpointEvColor : CheckpointColor);
    canvas.Brush()->SetStyle(bsClear);
    if (itemNo != -1) canvas.Ellipse(x - 2, y - 2, x + 2, y + 2);
    canvas.Pen()->SetStyle(psDot);
    canvas.MoveTo(left - xShift, y);
    canvas.LineTo(left + width - xShift, y);
    canvas.Pen()->SetStyle(psSolid);
  }
  void DrawPageBreak(TCanvas& canvas, Integer y, TControl* /*control*/, Integer clientWidth,
                     TDocSegSpace pageBreakType, Integer xShift) {
    canvas.Pen()->SetColor(pageBreakType == dssA1 ? PageBreakColor : SoftPageBreakColor);
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Brush()->SetColor(clWindow);
    canvas.Brush()->SetStyle(bsSolid);
    Integer r = clientWidth - xShift - 8;
    canvas.MoveTo(-xShift, y);
    canvas.LineTo(r, y);
    const TPoint corners[3] = {TPoint{r, y}, TPoint{clientWidth - xShift, y + 8},
                               TPoint{r, y + 8}};
    canvas.Polygon(corners, 3);
    canvas.Brush()->SetStyle(bsClear);
  }
  void DrawParaBack(TCanvas& canvas, Integer paraNo, Byte colourMode, const TRect& rect) {
    if (OnDrawParaBack) {
      bool origin = true;
      OnDrawParaBack(this, &canvas, paraNo, rect, origin);
      if (!origin) return;
    }
    kxSegFormats.GetItem(paraNo)->dbBackground()->Paint(rect, canvas, colourMode);
  }
  // The next tab stop right of X (device pixels, LeftMargin included): the paragraph's stops,
  // the indent, or the next multiple of DefTabWidth.
  void GetNextTabStop(Integer paraNo, Integer x, const TDeviceScale& scale, Integer leftMargin,
                      Integer& pos, AnsiString& leader, Byte& align, Byte /*biDiMode*/,
                      Integer leftIndent, Integer /*rightIndent*/) const {
    const TParagra* para = kxSegFormats.GetItem(paraNo);
    x -= leftMargin;
    Integer answer = 0;
    bool found = false;
    leader.clear();
    align = 0;
    const TKxCharEights& tabs = *para->Tabs();
    for (Integer i = 0; i < tabs.Count() && !found; ++i) {
      Integer t = ScreenToDeviceX(tabs.Tab(i)->GetPosition(), scale);
      if (leftIndent > x && t > leftIndent) {
        answer = leftIndent;
        found = true;
      } else if (t > x) {
        answer = t;
        leader = tabs.Tab(i)->Leader;
        align = tabs.Tab(i)->Align;
        found = true;
      }
    }
    if (!found) {
      if (leftIndent > x) {
        answer = leftIndent;
      } else {
        Integer step = DefTabWidth > 0 ? ScreenToDeviceX(DefTabWidth, scale) : 1;
        if (step <= 0) step = 1;
        answer = (x / step + 1) * step;
      }
    }
    pos = answer + leftMargin;
  }
};

}  // namespace kx
