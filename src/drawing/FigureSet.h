#pragma once
// Figure sets and closed-outline figures.
//
// TCustomFigureSet holds figures in named layers inside a frame (Origin, Width, Height) that is
// scaled and rotated as a whole. Layers is a string list of lines "name=state" whose objects are
// the layers' figure lists (TTxCollectFigure); earlier lines are painted earlier (below). Inside
// a list index 0 is the front: figures are added there and drawn last. Layer states:
//   2 the current layer (its list is CurrentList; new figures go there), painted and hit
//   1 visible, painted and hit
//   3 visible and locked: painted, not hit
//   other hidden
// "S" of a set: Int32 layer count, then each layer list's "S" bytes in Layers order.
//
// TCustomWdbxFigure is a closed figure whose shape is an outline of lines and arcs; it keeps a
// closed polygon of world points for filling, clipping and regions, and fills its interior with
// the brush or with a tiled fill block.
#include <map>
#include <memory>
#include <vector>

#include "drawing/Figure.h"
#include "drawing/Outline.h"
#include "platform/rtl/StringList.h"

namespace kx {

// The figure list of a layer (and of a library document).
class TTxCollectFigure : public TUndoSaveComponentList {
  KX_CLASS(TTxCollectFigure)

 public:
  using TUndoSaveComponentList::TUndoSaveComponentList;
};

// The state of a layer line "name=state"; 0 (hidden) when the state is not a number.
Integer LayerLineState(const std::string& line);

class TCustomFigureSet : public TCustomFigure {
  KX_CLASS(TCustomFigureSet)

 public:
  explicit TCustomFigureSet(TMyPersistent* owner);
  ~TCustomFigureSet() override;

  double BaseX = 0, BaseY = 0;  // offset of the member-frame origin (page and child sets)
  double Width = 0, Height = 0;
  TFloatPoint Origin;  // frame corner in the owner set's member frame
  bool FrameVisible = true;
  TTxCollectFigure* CurrentList = nullptr;  // one of the layer lists
  TStringList Layers{false};                // "name=state", object: the layer's list
  // The whole "name=state" line of a layer whose name GBK cannot hold, by the layer's list
  // (platform/classes/WholeText.h): it counts while its GBK form is the layer's line.
  std::map<const TTxCollectFigure*, WideString> LayerLinesW;
  WideString WholeLayerLine(Integer index) const;
  // Sets layer Index's line from its whole form ("name=state").
  void SetLayerLine(Integer index, std::u16string_view line);
  // The name layer Index shows (its whole line's name part, UTF-8); every layer's, in order.
  std::string ShownLayerName(Integer index) const;
  std::vector<std::string> ShownLayerNames() const;

  virtual double GetWidth() const { return Width; }
  virtual double GetHeight() const { return Height; }
  virtual void SetWidth(double w);
  virtual void SetHeight(double h);
  virtual void SetOrigin(const TFloatPoint& p);
  // Inserts F at the front of CurrentList (which owns it) and makes this set its owner set.
  virtual void AddFigure(TCustomFigure* f);
  // Takes F out of its list without freeing it.
  virtual void RemoveFigure(TCustomFigure* f);
  virtual TCustomFigure* FindFigureAt(const TFloatPoint& p, TClass figureClass, double unitsPerPixel);
  virtual void Explode(TDocView* /*view*/) {}

  TFloatPoint GetMemberAnchor() const override { return Origin; }
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 8; }
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void SetDocument(TDocument* doc) override;
  void ReadBinary(TStream& stream) override;
  void WriteBinary(TStream& stream) override;

  Integer LayerCount() const { return Layers.Count(); }
  TTxCollectFigure* LayerList(Integer index) const;
  Integer LayerState(Integer index) const { return LayerLineState(Layers.Get(index)); }
  void MoveFigureToLayer(TCustomFigure* figure, Integer fromIndex, Integer toIndex);
  std::string GetCurrentLayerName() const;
  std::string GetLayerNameOf(const TCustomFigure* figure) const;
  // The layer count when no layer holds the figure.
  Integer GetLayerIndexOf(const TCustomFigure* figure) const;
  void CopyCurrentList(TUndoSaveComponentList* source);

 protected:
  void AssignTo(TPersistent* dest) const override;
  // Frees every layer list and empties Layers (CurrentList becomes nil).
  void FreeLayers();
  // Replaces this set's layers by copies of Source's layers, every copy placed in this set; the
  // layer lists are assigned as ReadLayers assigns them.
  void CopyAllLayers(const TCustomFigureSet& source);
  // Reads N layer lines with their lists ("name=state", then the list's "P"): the first state-2
  // line takes CurrentList, every other line a new list; a set left without a current layer
  // gets one. Every figure gets this set as its owner set and the set's document.
  void ReadLayers(TReader& reader);
  void WriteLayers(TWriter& writer);
  // Frees every layer list but CurrentList and empties Layers.
  void ClearLayersKeepingCurrentList();
  // Appends a layer line with its list: CurrentList for the first line of state 2, else a new list.
  TTxCollectFigure* AddLayerLine(const std::string& line, Integer state);
  // Adds a current layer line for CurrentList when no line holds it.
  void EnsureCurrentLayer();
  // The frame and layers part of the page and child-set records: Float BaseX, BaseY, Width,
  // Height, Origin.X, Origin.Y, then the layers.
  void ReadFrameAndLayers(TReader& reader);
  void WriteFrameAndLayers(TWriter& writer);
  // Every figure of every layer, front to back within each layer, layers in order.
  template <class F>
  void ForEachMember(F f) const {
    for (Integer i = 0; i < LayerCount(); ++i)
      if (TTxCollectFigure* l = LayerList(i))
        for (Integer j = 0; j < l->GetCount(); ++j)
          if (auto* fig = dynamic_cast<TCustomFigure*>(l->GetItem(j))) f(fig);
  }
};

// Draw(Ctx) of every figure from the last index down to 0.
void DrawFigureList(TUndoSaveComponentList* list, const TDrawContext& ctx);
// The first figure from index 0 up of FigureClass (any when nil) that HitTest finds; nil if none.
TCustomFigure* FindFigureInList(TUndoSaveComponentList* list, const TFloatPoint& p, TClass figureClass,
                                double unitsPerPixel);
// Tiles Block (a fill pattern of Owner) from the corner of Box (world units) over Box, clipped to
// the device region Clip: drawn tile by tile on a raster printer, else through one tile bitmap.
// The tiles are laid in Owner's set; Block keeps its owner set.
void PaintFillTiles(TCustomFigure& owner, TDrawContext ctx, TCustomFigureSet* block, const TRegion& clip,
                    const TRect& box);
// List.Remove(Figure) and, when it was there, Figure.EndEdit(nil); errors are swallowed.
void TakeFigureFromList(TUndoSaveComponentList* list, TCustomFigure* figure);

class TCustomWdbxFigure : public TCustomFigure {
  KX_CLASS(TCustomWdbxFigure)

 public:
  explicit TCustomWdbxFigure(TMyPersistent* owner) : TCustomFigure(owner) {}

  TOutline Outline;
  std::vector<TPoint> DevicePolygon;  // world points, the last repeating the first

  void GetBounds(TRect& r) override;
  void Paint(TDrawContext ctx) override;
  std::unique_ptr<TRegion> GetRegion() override;
  std::unique_ptr<TRegion> GetDeviceRegion(TCanvas* dc) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;

  // Rebuilds DevicePolygon from the outline; empty when a point lies beyond the device range.
  void UpdateDevicePolygon();
  void PaintDevicePolygon(TCanvas* canvas, bool fillToo);

 private:
  void PaintFillBlock(TDrawContext ctx);
};

// A closed polygon (the last point repeating the first) filled as a path with the selected brush
// when FillToo and the brush style is not clear, then stroked as a path, dashed for the pen
// styles 1-4; nothing stroked for psClear.
void PaintClosedPolygon(TCanvas* canvas, const std::vector<TPoint>& points, TBrushStyle brush, TPenStyle pen,
                        bool fillToo);

}  // namespace kx
