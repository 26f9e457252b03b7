#pragma once
// The two figure sets that are placed on a page as single figures: the block "图块" (a group of
// figures scaled and rotated as a whole; also the clipboard carrier and the fill pattern of
// closed figures) and the child set "子图形" (a set with its own layers, reaching a drawing from
// stored files and copies only).
//
// Both have a frame: Origin .. Origin + Scale * (Width, Height), rotated by Angle about Origin.
// Stored records ("P", after the figure part):
//   TTxBlock         Float Origin.X, Origin.Y, Width, Height; Boolean FrameVisible; the member
//                    list as a TUndoSaveComponentList "P"
//   TChildFigureSet  Float BaseX, BaseY, Width, Height, Origin.X, Origin.Y; Integer N; N times
//                    String layer line and that layer's list "P"
// "S" is the set form (layer count, then each list's bytes).
#include "drawing/FigureSet.h"

namespace kx {

class TTxCollectBxdy;

// The frame behaviour shared by blocks and child sets.
class TFramedFigureSet : public TCustomFigureSet {
  KX_CLASS(TFramedFigureSet)

 public:
  using TCustomFigureSet::TCustomFigureSet;

  // The corners C0 .. C4 (C4 = C0) in world coordinates.
  void GetCorners(TPoint corners[5]) const;
  // An outline of the four frame edges (world coordinates) with its regions.
  TOutline GetOutline() const;

  void GetBounds(TRect& r) override;
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void RotateByHandle(Integer index, const TPoint& p, TDocView* view) override;
  void MoveTo(TDocView* view, double x, double y) override;
  void SetScale(double s) override;
  void SetWidth(double w) override;
  void SetHeight(double h) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;
  TDocItem* Clone() override;
  // The form "定义图块属性" (a child set's "定义子图形属性"), applied on OK.
  void ShowProperties(TDocView* view) override;

 protected:
  // Blocks round each corner before converting it and scale to fit by their frame size; child
  // sets convert exact points and fit by their scaled frame.
  virtual bool IsBlockFrame() const = 0;
  // The layer lists whose members are mirrored, snapped and exploded.
  virtual std::vector<TTxCollectFigure*> MemberLists() const = 0;
  // Puts placed clones of the members (MemberLists, each from its last figure to its first) at
  // Index of List, selected in the view and announced to the document.
  void InsertPlacedClones(TUndoSaveComponentList* list, Integer index, TDocView* view);
  // Takes the set out of its owner list and puts the placed clones in its place; the set's
  // former index, or -1 when it has no owner list.
  Integer ReplaceByMembers(TDocView* view);
  TFloatPoint HandleOffset(Integer index) const;
  // The block record's frame: Float Origin.X, Origin.Y, Width, Height; Boolean FrameVisible.
  void ReadBlockFrame(TReader& reader);
  void WriteBlockFrame(TWriter& writer);
  // CurrentList's "P"; every member read gets this set as its owner set, then the list is
  // refreshed.
  void ReadMemberList(TReader& reader);
  // Explode: announced as removed, replaced in its owner list by its placed members, marked
  // modified and an undo step of kind 4 (UndoFirst: in that order the other way round),
  // deselected.
  void ExplodeMembers(TDocView* view, bool undoFirst = false);
  // Width or height set through the scale: the frame size itself stays.
  void ScaleToExtent(double value, double extent);
};

class TTxBlock : public TFramedFigureSet {
  KX_CLASS(TTxBlock)

 public:
  explicit TTxBlock(TMyPersistent* owner);

  // The horizontal and vertical gaps between the tiles of a fill pattern (before the block's
  // scale); edited in the fill libraries' galleries, not part of the stored record.
  double HorzFillGap = 0;
  double VertFillGap = 0;

  // Width and Height without notification (a block built from a selection).
  void SetFrameSize(double w, double h);
  void PaintFrame(TCanvas* canvas);
  // Paste: replaces Block in its owner list by placed copies of its members, selected, with an
  // undo step of kind 1; the block is neither announced as removed nor freed.
  static void ExplodeInto(TTxBlock* block, TDocView* view);

  void GetBounds(TRect& r) override;
  void Paint(TDrawContext ctx) override;
  void Recalculate() override;
  void Refresh() override;
  void Explode(TDocView* view) override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
  bool IsBlockFrame() const override { return true; }
  std::vector<TTxCollectFigure*> MemberLists() const override { return {CurrentList}; }
};

class TChildFigureSet : public TFramedFigureSet {
  KX_CLASS(TChildFigureSet)

 public:
  explicit TChildFigureSet(TMyPersistent* owner);

  void Explode(TDocView* view) override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  TFloatPoint GetMemberAnchor() const override;

 protected:
  void AssignTo(TPersistent* dest) const override;
  bool IsBlockFrame() const override { return false; }
  std::vector<TTxCollectFigure*> MemberLists() const override;
};

}  // namespace kx
