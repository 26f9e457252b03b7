#pragma once
// The list marker item TFlager (kind -11): it stands at the start of a list paragraph and shows
// the bullet, picture, image or number of one level of a list style. Its counter comes from the
// markers before it; a document keeps its markers in document order in a TFlagers list so that
// numbering is recomputed quickly. Also here: the numbering of a marker list, the marker text,
// and the binary record of a list of markers.
#include <string>
#include <vector>

#include "document/model/DocItem.h"

namespace kx {

class TNodeLevel;
class TCusDataList;
class TGraphic;
class TCustomImageList;
class TMemoryStream;

class TFlager : public TSquareEle {
 public:
  TFlager() = default;
  TDocItemClass GetItemClass() const override;

  // Sets the list values as the list commands and the RTF reader give them.
  void Init(TkxCustomValue* document, bool useStart, Integer startFrom, Integer level,
            Integer listNo);

  // Fields, in order.
  Integer MeasuredWidth = 0;
  Integer MeasuredHeight = 0;
  Integer MeasuredDescent = 0;
  Integer MeasuredMarkerOffset = 0;
  Integer CachedPosition = -1;
  Integer ListNo = -1;
  Integer Level = 0;
  Integer Counter = 1;
  Byte UseStart = 0;
  Integer StartFrom = 1;
  AnsiString MarkerText;
  Byte NoHtmlSize = 0;
  // The marker text in UTF-16 when its level's text has letters that the ANSI code page lacks
  // (MarkerText then shows each as "#"); empty otherwise. Not stored: made with MarkerText.
  WideString MarkerTextW;

  // The list style (nil for a negative or unknown number) and the level record: level
  // min(Level, levels - 1) of it; nil without a list, for a negative level, or for a list style
  // that has no levels.
  TCusDataList* GetListStyle(TFormat* styleSheet) const;
  TNodeLevel* GetLevelInfo(TFormat* styleSheet) const;
  // The level record of level number N of the marker's list style, clamped as above.
  TNodeLevel* GetLevelInfoAt(TFormat* styleSheet, Integer level) const;
  // Selects the font the marker's text is measured and painted with (its level's font) on a
  // canvas whose pixels are Zoom times the layout's, and gives the text; False for a marker
  // without a level or one that shows a picture.
  bool SelectTextFont(TCanvas& canvas, TFormat* styleSheet, double zoom, WideString& text) const;
  // The text the marker shows in UTF-16 when it has one (a Unicode bullet, a level text beyond the
  // ANSI code page), else nil: the marker shows MarkerText in its level font.
  const WideString* UnicodeMarkerText(const TNodeLevel& level) const;
  // The text the marker shows, in UTF-16 (MarkerText widened when it has no UTF-16 text).
  WideString MarkerTextWide(TFormat* styleSheet) const;

  void Create(TkxCustomValue* document) override;
  void GetHeaderParam(TkxCustomValue* document, AnsiString& text) override;
  bool ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue* document) override;
  Integer GetPropLineCount() const override;
  void WritePropLines(TStream& stream, TkxCustomValue* document) override;
  bool SetIntProp(Integer key, Integer value) override;
  bool GetIntProp(Integer key, Integer& value) const override;
  void SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                    const AnsiString& text, Integer paraNo, Integer itemNo) override;
  void AssignItem(const TCusDocElement& source) override;
  void BeforeRemove(Integer itemNo, TkxCustomValue* document, void* record) override;
  void AfterRestore(Integer itemNo, TkxCustomValue* document) override;
  void MarkUsedStyles(TStyleUsageLists& usage) override;
  void RemapStyles(const TStyleUsageLists& usage) override;
  bool QueryFlag(Integer trait) const override;
  bool QueryFlagEx(Integer trait, TFormat* styleSheet) const override;
  Integer GetWidth(TFormat* styleSheet) const override;
  Integer GetHeight(TFormat* styleSheet) const override;
  Integer GetBoxWidth() const override { return MeasuredWidth; }
  Integer GetBoxHeight() const override { return MeasuredHeight; }
  Integer GetDescent() const override { return MeasuredDescent; }
  Integer GetMarkerOffset() const override { return MeasuredMarkerOffset; }
  Integer GetMinWidth(const TDeviceScale* scale, TkxCustomValue* document) override;
  void CalcSize(Integer availableWidth, TCanvasLine* drawLine, bool measureOnly, TCanvas* canvas,
                TkxCustomValue* document, const TDeviceScale* scale, Integer& xOffset,
                Integer& descent, Integer& lineHeight) override;
  void Paint(Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet, Integer drawState,
             TCanvas* canvas, TkxCustomValue* document) override;
  void Print(TCanvas* canvas, Integer x, Integer y, Integer x2, bool preview, bool correctY,
             const TDeviceScale* scale, TkxCustomValue* document, TCanvasLine* drawItem,
             Integer colorMode) override;
  bool PrintToBitmap(TBitmap* bitmap, bool useDisplayCopy, TkxCustomValue* document,
                     Integer sliceIndex, TCanvasLine* drawItem, TItemPrintHost* printer) override;
  void SaveText(AnsiString& text, Integer lineWidth, TkxCustomValue* document,
                const std::string& path, bool unicode, Integer itemNo) override;
  void SaveRtf(TStream& stream, TkxCustomValue* document, const std::string& path,
               const AnsiString& text, Integer itemNo, double twipsPerPixel, Integer level,
               TRtfTables* tables) override;
  void SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames* imageNames,
                bool cssForm, Integer options, Integer pageColor, Integer& imageCounter,
                const std::string& imagesPrefix, const std::string& path, const AnsiString& text,
                Integer itemNo) override;
  void FillRtfTables(TMyRGBs& colors, TkxIntList* listCounts, TkxCustomValue* document) override;
  // The marker's part of its list item element in the HTML writer with style sheet classes:
  // " style=\"{ ... }\"" with the picture or image file of a picture marker as the list-style
  // image and a zero left margin when the paragraph style is indented; empty when neither.
  AnsiString GetMarkerCssStyle(TkxCustomValue* document, THtmlImageNames* imageNames,
                               Integer options, Integer pageColor, Integer& imageCounter,
                               const std::string& imagesPrefix, const std::string& path,
                               Integer itemNo) const;
  // The declarations inside those braces, for a list item whose element has a style already.
  AnsiString GetMarkerCssDeclarations(TkxCustomValue* document, THtmlImageNames* imageNames,
                                      Integer options, Integer pageColor, Integer& imageCounter,
                                      const std::string& imagesPrefix, const std::string& path,
                                      Integer itemNo) const;

  // Measures the marker: Width x Height and Descent, the x-offset and justification extra of its
  // draw line. In minimum-width mode only the minimum width is answered (in Width).
  struct TMeasure {
    Integer Width = 0, Height = 0, Descent = 0, XOffset = 0, JustifyExtra = 0;
  };
  TMeasure Measure(TCanvas& canvas, TkxCustomValue* document, const TDeviceScale* scale,
                   bool minWidthMode) const;

 private:
  // The picture file of a picture or image marker (found or written through the image-names
  // list), with the graphic or image list it shows; empty for the other kinds.
  std::string HtmlMarkerImage(TkxCustomValue* document, THtmlImageNames* imageNames,
                              Integer options, Integer pageColor, Integer& imageCounter,
                              const std::string& imagesPrefix, const std::string& path,
                              Integer itemNo, TGraphic*& graphic,
                              TCustomImageList*& imageList) const;
  void PaintAt(TCanvas& canvas, Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet,
               Integer colorMode, const TDeviceScale* scale);
};

// The markers of one document in document order (not owned), and the marker list of the
// enclosing document, which searches continue into (nil for a top-level document).
class TFlagers {
 public:
  std::vector<TFlager*> Items;
  TFlagers* Outer = nullptr;

  Integer Count() const { return Integer(Items.size()); }
  TFlager* Get(Integer index) const { return Items.at(size_t(index)); }
  Integer IndexOf(const TFlager* marker) const;
  void Delete(Integer index) { Items.erase(Items.begin() + index); }
  // Frees the markers (for lists read from a record, which own their markers).
  void FreeAll();
};

// -1 without a list; the cached position when it still points at the marker, else the marker's
// index found by search (then cached).
Integer IndexInList(TFlager* marker, TFlagers* list);
// Inserts the marker right after After (at 0 when After is nil), caches its position, answers it.
Integer InsertMarker(TFlagers& list, TFlager* marker, TFlager* after);
// From Index - 1 down to 0, a marker of the same list with a lower level than Marker (the marker
// at Index when Marker is nil); when none, the search goes on from the end of the enclosing
// list. Answers the index (-1 when none) and the list it is in (nil when none).
Integer FindOuterMarker(TFlagers* list, Integer index, const TFlager* marker,
                        TFlagers*& foundList);
// Recomputes the counters and texts of the markers from FromIndex on that share the list of the
// marker there.
void RenumberMarkers(TFlagers& list, Integer fromIndex, TFormat* styleSheet);
// The marker text of the marker at Index (its counter must be up to date); Wide, when given,
// receives its UTF-16 form when the level's text has one beyond the ANSI code page (else empty).
AnsiString BuildMarkerText(TFlagers& list, Integer index, TFormat* styleSheet,
                           WideString* wide = nullptr);

// Number text of a value by list type: decimal (3, 8), bijective base-26 letters (4 lower,
// 5 upper; empty for N <= 0), Roman numerals (6 lower, 7 upper; "?" for N <= 0, decimal above
// kMaxRomanValue), else empty.
constexpr Integer kMaxRomanValue = 3999;
AnsiString ListNumberText(Integer value, Integer listType);
// A list level's format string applied to the level texts (index specifiers "%0:s" ... pick
// them). The pattern comes from documents: anything that is not a valid string specifier for
// one of the texts is shown as text, so a stray "%" never breaks numbering.
AnsiString FormatListPattern(const AnsiString& pattern, const std::vector<AnsiString>& texts);

// The record of a list of markers: [Int32 size,] Int32 0, Int32 count, 17 bytes a marker.
void WriteMarkerList(const TFlagers& list, TStream& stream, bool withSize);
// Clears the list (freeing its markers) and reads new markers; False on a damaged record (the
// markers read before the damage stay).
bool ReadMarkerList(TFlagers& list, TStream& stream, TkxCustomValue* document, bool withSize);
AnsiString WriteMarkerListHex(const TFlagers& list);
bool ReadMarkerListHex(TFlagers& list, const AnsiString& hex, TkxCustomValue* document);
bool ReadMarkerListBytes(TFlagers& list, const std::string& bytes, TkxCustomValue* document);

// The image list of a list level (nil when none).
TCustomImageList* LevelImageList(const TNodeLevel* level);
// The marker picture of a list level (nil when the level has none).
TGraphic* LevelGraphic(const TNodeLevel* level);

}  // namespace kx
