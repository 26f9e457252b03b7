#pragma once
// Figures and holders for the drawing tests: a bar figure that paints a stroke from its origin,
// a set that can act as the drawing page, and a component that carries drawing objects as
// published properties.
#include <memory>

#include "drawing/DrawObjects.h"
#include "drawing/FigureSet.h"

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
