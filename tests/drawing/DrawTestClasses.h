#pragma once
// Figures and holders for the drawing tests: a bar figure that paints a stroke from its origin,
// a set that can act as the drawing page, and a component that carries drawing objects as
// published properties.
#include <memory>

#include "drawing/Block.h"
#include "drawing/DrawObjects.h"
#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "drawing/Page.h"

namespace kx::test {

// A bar of Length from local Start along its own Angle, scaled by its own Scale; stores Length
// in "P" and a tag in "S".
class TTestBar : public TCustomFigure {
  KX_CLASS(TTestBar)

 public:
  explicit TTestBar(TMyPersistent* owner) : TCustomFigure(owner) { KindName = "bar"; }
  TFloatPoint Start;
  double Length = 10;
  Integer Tag = 0;
  Integer Recalculated = 0;

  TFloatPoint EndPoint() const;
  void Paint(TDrawContext ctx) override;
  void GetBounds(TRect& r) override;
  // Handle 1 at the start, 2 at the end (world, rounded).
  Integer GetHandleCount() override { return 2; }
  void GetHandle(Integer index, TPoint& p) override;
  TDocItem* Clone() override { return CloneByClass(); }
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void Recalculate() override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void ReadBinary(TStream& stream) override;
  void WriteBinary(TStream& stream) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

// A set whose member anchor and page role are set by the test.
class TTestSet : public TCustomFigureSet {
  KX_CLASS(TTestSet)

 public:
  using TCustomFigureSet::TCustomFigureSet;
  bool Page = false;
  bool IsDrawingPage() const override { return Page; }
};

// A closed rectangle of W x H about (CX, CY), rotated by its own Angle; its outline is rebuilt
// by Recalculate.
class TTestBox : public TCustomWdbxFigure {
  KX_CLASS(TTestBox)

 public:
  explicit TTestBox(TMyPersistent* owner) : TCustomWdbxFigure(owner) { KindName = "box"; }
  double CX = 0, CY = 0, W = 10, H = 10;
  void Recalculate() override;
  TDocItem* Clone() override { return CloneByClass(); }
  void MoveTo(TDocView*, double x, double y) override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

// A view whose undo steps go to a page.
class TPageView : public TDocView {
 public:
  explicit TPageView(TTxFigureSet* page) : TDocView(nullptr), Page(page) {}
  TTxFigureSet* Page;
  void SaveUndo(Byte kind) override { Page->SaveUndo(GetSelection(), kind); }
};

// The "P" and "S" bytes of a drawing object.
std::string ObjectBytes(TMyPersistent* object);

// A component with a drawing object as a published class-typed property.
class TTestHolder : public TComponent {
  KX_CLASS(TTestHolder)

 public:
  explicit TTestHolder(TComponent* owner);
  std::unique_ptr<TMyPersistent> Items;
  TMyPersistent* GetItems() const { return Items.get(); }
};

void RegisterDrawTestClasses();

// The bytes of a component stream written for Root.
std::string StreamBytes(TComponent* root);
// Writes the holder, reads the bytes into a new holder whose Items is made by MakeItems, and
// returns the bytes of that holder written again.
std::string Rewritten(const std::string& bytes, std::unique_ptr<TMyPersistent> (*makeItems)());

}  // namespace kx::test
