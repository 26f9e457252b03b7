#pragma once
// The items that show a picture inside a line: the picture (TKxPictureEle, kind -3) owning a
// graphic of any registered graphic class, the hot picture (TActivePictureEle, kind -10) that
// raises the document's jump, the bullet (TKxBulleElement, kind -6) showing one image of an image
// list the host owns, and the hotspot (TEnteredspotEle, kind -4), a bullet with a second image
// shown while it is hot.
#include <memory>

#include "document/model/DocItem.h"

namespace kx {

class TGraphic;
class TCustomImageList;

class TKxPictureEle : public TSquareEle {
 public:
  TKxPictureEle() = default;
  ~TKxPictureEle() override;
  TDocItemClass GetItemClass() const override;
  // A new picture item (the constructor with a graphic): kind -3, taking the graphic over.
  static TKxPictureEle* New(Byte vAlign, std::unique_ptr<TGraphic> graphic,
                            TkxCustomValue* document = nullptr);

  // Fields, in order.
  std::unique_ptr<TGraphic> Graphic;
  std::unique_ptr<TGraphic> DisplayCopy;  // the copy kept for palette display
  Integer WidthOverride = 0;              // "width"; 0 or less: the graphic's width
  Integer HeightOverride = 0;             // "height"
  Integer Interval = 0;                   // "ainterval", kept and stored only
  Byte NoHtmlSize = 0;
  AnsiString Alt;
  AnsiString FileName;

  void Create(TkxCustomValue* document) override;
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  void* GetGraphic() const override { return Graphic.get(); }
  TGraphic* GetPicture() const { return Graphic.get(); }
  bool HasOverride() const { return WidthOverride > 0 || HeightOverride > 0; }

  Integer GetWidth(TFormat* styleSheet = nullptr) const override;
  Integer GetHeight(TFormat* styleSheet = nullptr) const override;
  Integer GetBoxWidth() const override { return GetWidth() + 2 * Spacing; }
  Integer GetBoxHeight() const override { return GetHeight() + 2 * Spacing; }
  Integer GetMinWidth(const TDeviceScale* scale, TkxCustomValue* document) override;
  bool QueryFlag(Integer trait) const override;
  bool QueryFlagEx(Integer trait, TFormat* styleSheet) const override;
  TCanvasLine* CreateDrawItem(const TDeviceScale* scale,
                              TkxCustomValue* document = nullptr) override;

  void AssignItem(const TCusDocElement& source) override;
  void BeforeRemove(Integer itemNo, TkxCustomValue* document, void* record) override;
  void UpdatePalette(Integer mode, bool forceRecreate, void* palette, void* logPalette) override;
  void SaveRtf(TStream& stream, TkxCustomValue* document, const std::string& path,
               const AnsiString& text, Integer itemNo, double twipsPerPixel, Integer level,
               TRtfTables* tables) override;
  // A check-box picture (CheckBoxName.h) gives its box and caption as its text and as its
  // alternative text in HTML, where no other is set; any other picture gives no text.
  void SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames* imageNames,
                bool cssForm, Integer options, Integer pageColor, Integer& imageCounter,
                const std::string& imagesPrefix, const std::string& path, const AnsiString& text,
                Integer itemNo) override;
  void SaveText(AnsiString& text, Integer lineWidth, TkxCustomValue* document,
                const std::string& path, bool unicode, Integer itemNo) override;

  void GetHeaderParam(TkxCustomValue* document, AnsiString& text) override;
  bool ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue* document) override;
  Integer GetPropLineCount() const override;
  void WritePropLines(TStream& stream, TkxCustomValue* document) override;
  bool SetIntProp(Integer key, Integer value) override;
  bool GetIntProp(Integer key, Integer& value) const override;
  bool SetStrProp(Integer key, const AnsiString& value) override;
  bool GetStrProp(Integer key, AnsiString& value) const override;
  void SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                    const AnsiString& text, Integer paraNo, Integer itemNo) override;
  bool ReadData(const AnsiString& line, TkxCustomValue* document, TItemRecordRead& read) override;

  void Paint(Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet, Integer drawState,
             TCanvas* canvas, TkxCustomValue* document) override;
  void Print(TCanvas* canvas, Integer x, Integer y, Integer x2, bool preview, bool correctY,
             const TDeviceScale* scale, TkxCustomValue* document, TCanvasLine* drawItem,
             Integer colorMode) override;
  bool PrintToBitmap(TBitmap* bitmap, bool useDisplayCopy, TkxCustomValue* document,
                     Integer sliceIndex, TCanvasLine* drawItem, TItemPrintHost* printer) override;

 private:
  // Draws a graphic into Rect, clipping a metafile to it; exceptions of the graphic are
  // swallowed.
  static void DrawGraphicIn(TCanvas& canvas, TGraphic& graphic, const TRect& rect);
  // Body mode 1: asks the document's picture-needed hook.
  void AskForPicture(TkxCustomValue* document, const AnsiString& name);
  TkxCustomValue* readingDocument_ = nullptr;  // set while a body-mode-1 record is read
};

class TActivePictureEle : public TKxPictureEle {
 public:
  TDocItemClass GetItemClass() const override;
  static TActivePictureEle* New(Byte vAlign, std::unique_ptr<TGraphic> graphic,
                                TkxCustomValue* document = nullptr);
  void Create(TkxCustomValue* document) override;
  bool QueryFlagEx(Integer trait, TFormat* styleSheet) const override;
  // In a formatted document: its jump with the first jump number plus the item's jump index.
  void ExecuteJump(TkxCustomValue* document) override;
};

class TKxBulleElement : public TSquareEle {
 public:
  TDocItemClass GetItemClass() const override;

  // Fields, in order.
  TCustomImageList* ImageList = nullptr;  // not owned; streams name it by its Tag
  Integer ImageIndex = 0;
  Byte NoHtmlSize = 0;
  AnsiString Alt;

  void Create(TkxCustomValue* document) override;
  virtual Integer GetImageIndex(bool /*hot*/) const { return ImageIndex; }
  Integer GetWidth(TFormat* styleSheet = nullptr) const override;
  Integer GetHeight(TFormat* styleSheet = nullptr) const override;
  Integer GetBoxWidth() const override { return GetWidth() + 2 * Spacing; }
  Integer GetBoxHeight() const override { return GetHeight() + 2 * Spacing; }
  Integer GetMinWidth(const TDeviceScale* scale, TkxCustomValue* document) override;
  bool QueryFlag(Integer trait) const override;

  void AssignItem(const TCusDocElement& source) override;
  void GetHeaderParam(TkxCustomValue* document, AnsiString& text) override;
  bool ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue* document) override;
  Integer GetPropLineCount() const override;
  void WritePropLines(TStream& stream, TkxCustomValue* document) override;
  bool SetIntProp(Integer key, Integer value) override;
  bool GetIntProp(Integer key, Integer& value) const override;
  bool SetStrProp(Integer key, const AnsiString& value) override;
  bool GetStrProp(Integer key, AnsiString& value) const override;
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

  void Paint(Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet, Integer drawState,
             TCanvas* canvas, TkxCustomValue* document) override;
  bool PrintToBitmap(TBitmap* bitmap, bool useDisplayCopy, TkxCustomValue* document,
                     Integer sliceIndex, TCanvasLine* drawItem, TItemPrintHost* printer) override;

 protected:
  // Checks an image index read from a stream against the image list (warning $08; 0 under
  // native option $20, else refused).
  bool CheckReadIndex(TkxCustomValue* document, Integer& index);
};

class TEnteredspotEle : public TKxBulleElement {
 public:
  TDocItemClass GetItemClass() const override;
  Integer HotImageIndex = 0;

  Integer GetImageIndex(bool hot) const override { return hot ? HotImageIndex : ImageIndex; }
  bool QueryFlagEx(Integer trait, TFormat* styleSheet) const override;
  void AssignItem(const TCusDocElement& source) override;
  void GetHeaderParam(TkxCustomValue* document, AnsiString& text) override;
  bool ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue* document) override;
  void SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                    const AnsiString& text, Integer paraNo, Integer itemNo) override;
  void ExecuteJump(TkxCustomValue* document) override;
};

}  // namespace kx
