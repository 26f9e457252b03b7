#pragma once
// What the item tests share: a registered control class, a document value that answers the
// item readers' host hooks (an image list with Tag 7, pictures and controls by name), and a style
// sheet with a numbered and a bulleted list style.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StreamTestValue.h"
#include "platform/classes/TypInfo.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ImgList.h"
#include "platform/graphics/GraphicClasses.h"

namespace kx::test {

// A control class registered by name, so that control items can store and re-create it.
class TTestPanel : public TCustomControl {
  KX_CLASS(TTestPanel)

 public:
  explicit TTestPanel(TComponent* owner) : TCustomControl(owner) {}
};

inline TClass TTestPanel::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TTestPanel> b("TTestPanel", TComponent::StaticClass());
    b.Int("Width", &TTestPanel::GetWidth, &TTestPanel::SetWidth);
    b.Int("Height", &TTestPanel::GetHeight, &TTestPanel::SetHeight);
    return b.Build();
  }();
  return &info;
}

inline void RegisterTestPanel() {
  if (!GetClass("TTestPanel")) RegisterClass(TTestPanel::StaticClass());
}

class TItemsValue : public TStreamValue {
 public:
  explicit TItemsValue(TFormat* sheet, Integer nativeOptions = 0xF343)
      : TStreamValue(sheet, nativeOptions), Images(nullptr, 8, 8) {
    Images.SetTag(7);
    TBitmap strip(24, 8);
    Images.Add(&strip, nullptr);
  }
  ~TItemsValue() override { Destroy(); }

  TCustomImageList* DoGetImageList(Integer tag) override { return tag == 7 ? &Images : nullptr; }
  std::unique_ptr<TGraphic> DoPictureNeeded(const AnsiString& name, const TkxTag&) override {
    Asked.push_back(name);
    auto it = Pictures.find(name);
    if (it == Pictures.end()) return nullptr;
    std::unique_ptr<TGraphic> g = CreateGraphicByName(
        it->second.compare(0, 2, "BM") == 0 ? "TBitmap" : "TJPEGImage");
    TMemoryStream ms(it->second);
    ms.SetPosition(0);
    g->LoadFromStream(ms);
    return g;
  }
  TControl* DoControlNeeded(const AnsiString& name, const TkxTag&) override {
    Asked.push_back(name);
    auto* panel = new TTestPanel(nullptr);
    panel->SetWidth(30);
    panel->SetHeight(20);
    return panel;
  }

  TKxList<TCusDocElement>* GetCarriedMarkerList() override { return &Carried; }

  TCustomImageList Images;
  TKxList<TCusDocElement> Carried;
  std::map<AnsiString, std::string> Pictures;
  std::vector<AnsiString> Asked;
};

// Text style 0, two paragraph styles; list style 0 numbered ("1.", "1.1"), list style 1 a bullet.
inline void FillItemsSheet(TFormat& sheet) {
  sheet.kxTextFormats.Clear();
  sheet.kxSegFormats.Clear();
  sheet.kxListFormats.Clear();
  TFontEx* body = sheet.kxTextFormats.Add();
  body->StyleName = "Body";
  body->Unicode = false;
  sheet.kxSegFormats.Add()->StyleName = "Normal";
  sheet.kxSegFormats.Add()->StyleName = "Other";
  TCusDataList* numbered = sheet.kxListFormats.Add();
  TNodeLevel* l0 = numbered->Levels()->Add();
  l0->ListType = rtOne;
  l0->FormatString = "%0:s.";
  TNodeLevel* l1 = numbered->Levels()->Add();
  l1->ListType = rtOne;
  l1->FormatString = "%0:s.%1:s";
  TNodeLevel* b0 = sheet.kxListFormats.Add()->Levels()->Add();
  b0->ListType = rtTwo;
  b0->FormatString = "\xb7";
}

}  // namespace kx::test
