#pragma once
// A formatted document for layout and painting tests: its host sizes, margins and options are
// plain fields, its canvas draws into a memory surface, and it uses the fixed-metrics fonts
// (em height 13: ascent 10, descent 3, 7 pixels a Latin character, 13 a CJK character).
#include <memory>
#include <string>

#include "document/layout/RichValue.h"
#include "document/model/TextItem.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {

class TLayoutDoc : public TkxCusRichValue {
 public:
  // A document that is laid out but never painted (Paintable false) measures on a one-pixel
  // surface: filling a client-sized one would cost more than the layout.
  explicit TLayoutDoc(Integer clientWidth = 100, Integer clientHeight = 400, bool paintable = true)
      : ClientWidth(clientWidth), ClientHeight(clientHeight),
        Surface(paintable ? clientWidth : 1, paintable ? clientHeight : 1) {
    SetFixedMetricsFonts(true);
    Canvas = std::make_unique<TCanvas>(&Surface);
    // The sheet starts with one text style and two paragraph styles (the second centred).
    Sheet.kxSegFormats.GetItem(0)->LineSpacing = 100;
    Sheet.kxSegFormats.GetItem(1)->LineSpacing = 100;
    Sheet.kxSegFormats.GetItem(1)->Alignment = phaLeft;
  }
  ~TLayoutDoc() override { Destroy(); }

  Word GetStateFlags() override { return StateFlags; }
  void SetStateFlags(Word v) override { StateFlags = v; }
  Integer GetOptions() override { return Options; }
  TFormat* GetStyle() override { return &Sheet; }
  Integer GetAreaWidth() override { return ClientWidth; }
  Integer GetAreaHeight() override { return ClientHeight; }
  Integer GetLeftMargin() override { return Left; }
  Integer GetRightMargin() override { return Right; }
  Integer GetTopMargin() override { return Top; }
  Integer GetBottomMargin() override { return Bottom; }
  Integer GetMinTextWidth() override { return MinWidth; }
  Integer GetMaxTextWidth() override { return MaxWidth; }
  Integer GetClientWidth() override { return ClientWidth; }
  Integer GetClientHeight() override { return ClientHeight; }
  void UpdateScrollRange(Integer w, Integer h, bool) override {
    ScrollWidth = w;
    ScrollHeight = h;
  }
  void AdjustScrollStep() override {}
  void SetVScrollPos(Integer pos, bool) override { VPos = pos; }
  void SetHScrollPos(Integer pos) override { HPos = pos; }
  Integer GetVScrollPos() override { return VPos; }
  Integer GetHScrollPos() override { return HPos; }
  Integer GetVScrollUnit() override { return Unit; }
  TBackground* GetBackground() override { return Background.get(); }
  TCanvas* GetCanvas() override { return Canvas.get(); }
  TColor GetBackgroundColor() override { return clWhite; }
  bool HasFocus() override { return Focused; }

  // Adds ANSI text (UTF-8 source converted to GBK); Unicode styles get UTF-16 items.
  void Add(const std::string& utf8, Integer style = 0, Integer para = 0, bool newPara = true) {
    TFontEx* s = Sheet.kxTextFormats.GetItem(style);
    auto* item = new TDocStringEle();
    item->Create(this);
    item->StyleNo = style;
    item->ParaNo = newPara ? para : -1;  // -1: continues the line of the item before
    AnsiString text;
    if (s->Unicode) {
      item->ItemOptions |= kxioUnicode;
      WideString w = Utf8ToWide(utf8);
      for (char16_t c : w) {
        text.push_back(char(c & 0xFF));
        text.push_back(char(c >> 8));
      }
    } else {
      text = Utf8ToAnsi(utf8);
    }
    AddItem(text, item);
  }
  void AddItemAt(TCusDocElement* item, Integer para, bool newPara) {
    item->Create(this);
    item->ParaNo = newPara ? para : -1;
    AddItem("", item);
  }
  void Layout() { FormatAll(nullptr); }
  const TkxItemList& Items() const { return *items_; }

  TFormat Sheet;
  Integer ClientWidth, ClientHeight;
  Integer Left = 0, Right = 0, Top = 0, Bottom = 0, MinWidth = 0, MaxWidth = 0;
  Integer ScrollWidth = 0, ScrollHeight = 0;
  Integer VPos = 0, HPos = 0, Unit = 1;
  Integer Options = 0;
  Word StateFlags = 0;
  bool Focused = true;
  TMemorySurface Surface;
  std::unique_ptr<TCanvas> Canvas;
  std::unique_ptr<TBackground> Background;
};

// A tab item.
class TLayoutTab : public TKxNonStringEle {
 public:
  TLayoutTab() { StyleNo = kxsTab; }
  TDocItemClass GetItemClass() const override { return DocItemClassOf<TLayoutTab>("TLayoutTab"); }
  void Create(TkxCustomValue* doc) override {
    TKxNonStringEle::Create(doc);
    StyleNo = kxsTab;
  }
};

// A horizontal rule.
class TLayoutRule : public TKxwholeLineEle {
 public:
  TDocItemClass GetItemClass() const override { return DocItemClassOf<TLayoutRule>("TLayoutRule"); }
  void Create(TkxCustomValue* doc) override {
    TKxwholeLineEle::Create(doc);
    StyleNo = kxsBreak;
  }
};

// A box item of a fixed size that records where it was painted.
class TLayoutBox : public TSquareEle {
 public:
  Integer W = 20, H = 10;
  TDocItemClass GetItemClass() const override { return DocItemClassOf<TLayoutBox>("TLayoutBox"); }
  void Create(TkxCustomValue* doc) override {
    TSquareEle::Create(doc);
    StyleNo = kxsPicture;
    Spacing = 0;
  }
  Integer GetBoxWidth() const override { return W; }
  Integer GetWidth(TFormat*) const override { return W; }
  Integer GetHeight(TFormat*) const override { return H; }
  Integer GetBoxHeight() const override { return H; }
  void CalcSize(Integer, TCanvasLine*, bool, TCanvas*, TkxCustomValue*, const TDeviceScale*,
                Integer& xOffset, Integer& descent, Integer&) override {
    xOffset = 0;
    descent = 0;
  }
  void Paint(Integer x, Integer y, TCanvasLine* line, TFormat*, Integer state, TCanvas* canvas,
             TkxCustomValue*) override {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clGreen);
    canvas->FillRect(TRect{x, y, x + line->Width, y + line->Height});
    PaintState = state;
  }
  Integer PaintState = -1;
};

}  // namespace kx::test
