#pragma once
// The drawing page: the outermost figure set of a drawing, whose layers hold all its figures,
// with the grid, page colour, paper settings, zoom (its scale) and the undo and redo stacks.
//
// Stored record ("P"): the figure part; Boolean GridVisible; Float GridX, GridY; Integer
// PageColor; Integer grid pen colour, raw byte grid pen style; Float BaseX, BaseY; Float Width,
// Height; Float Origin.X, Origin.Y; Integer N and N times the layer line and its list's "P";
// Integer SpareA, SpareB (read only from files newer than 2.11); then, with StoreKind 2 (always
// for the page), Integer PaperType, Boolean Landscape, Integer ScaleDenominator.
//
// Undo records own figures by kind: 0 deleted (all), 1 added (none), 2 changed (the copies taken
// before the change; LiveFigures are the figures themselves), 3 grouped (all but the last, the
// new block), 4 ungrouped (the first, the exploded set). Applying a record produces the record
// that reverses it (0 <-> 1, 2 <-> 2, 3 <-> 4). A new step empties the redo stack.
#include <memory>
#include <vector>

#include "drawing/FigureSet.h"

namespace kx {

class TUndoRedoItem : public TObject {
 public:
  explicit TUndoRedoItem(Byte kind) : Kind(kind) {}
  ~TUndoRedoItem() override;
  TUndoRedoItem(const TUndoRedoItem&) = delete;
  TUndoRedoItem& operator=(const TUndoRedoItem&) = delete;

  Byte Kind;
  std::vector<TCustomFigure*> Figures;
  std::vector<TCustomFigure*> LiveFigures;

  // Kind 2 keeps a copy of F and F itself; the other kinds keep F.
  void Add(TCustomFigure* f);
  Integer GetCount() const { return Integer(Figures.size()); }
  TCustomFigure* GetFigure(Integer index) const;
  TCustomFigure* GetLiveFigure(Integer index) const;
  // The figures a record of Kind owns among Figures.
  static bool Owns(Byte kind, size_t index, size_t count);
};

class TTxFigureSet : public TCustomFigureSet {
  KX_CLASS(TTxFigureSet)

 public:
  explicit TTxFigureSet(TMyPersistent* owner);
  ~TTxFigureSet() override;

  bool GridVisible = true;
  double GridX = 30, GridY = 30;
  TColor PageColor = 0xFFFFFF;
  TPen GridPen;  // colour $E8E4E8, solid
  Integer ScaleDenominator = 0;
  bool Landscape = false;
  Integer PaperType = 0;
  std::vector<std::unique_ptr<TUndoRedoItem>> UndoList;  // newest last
  std::vector<std::unique_ptr<TUndoRedoItem>> RedoList;
  Byte ScaleMode = 0;
  double ModeScale1 = 1.0, ModeScale3 = 1.0, ModeScale2 = 1.0;
  Integer SpareA = 0, SpareB = 0;

  bool IsDrawingPage() const override { return true; }
  TFloatPoint GetMemberAnchor() const override;
  double GetScale() const override;
  void SetScale(double s) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 0; }
  void ToDisplayPoint(const TFloatPoint& p, TFloatPoint& q) override;
  void FromDisplayPoint(const TFloatPoint& q, TFloatPoint& p) override;
  TCustomFigure* FindFigureAt(const TFloatPoint& p, TClass figureClass, double unitsPerPixel) override;
  TDocItem* Clone() override { return CloneByClass(); }
  // The page form "定义图形属性", applied on OK.
  void ShowProperties(TDocView* view) override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;

  void SaveUndo(TMyList* figures, Byte kind);
  void Undo(TDocView* view);
  void Redo(TDocView* view);
  void DrawGrid(TCanvas* dc);
  // Frees every record of both stacks.
  void ClearUndo();

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  // Applies the newest record of From, pushing the record that reverses it onto To.
  void ApplyNewest(std::vector<std::unique_ptr<TUndoRedoItem>>& from,
                   std::vector<std::unique_ptr<TUndoRedoItem>>& to, TDocView* view);
  void PutBack(TCustomFigure* f, TDocView* view, bool select);
  void TakeOff(TCustomFigure* f);
  // Frees figures an undo step would have owned, after every view has let go of them.
  void FreeFigures(const std::vector<TCustomFigure*>& figures);
};

}  // namespace kx
