/*
 * Implements the figures and the holder that the drawing tests stream, and the helpers that turn
 * them into bytes. A figure writes its base class data first and its own fields after it, and
 * reads them in the same order, so the two methods must change together. TTestHolder publishes
 * Items through a getter, so a stream fills an object that the caller has put there beforehand.
 * StreamBytes writes a component, and Rewritten adds a read and a second write to compare with the
 * first.
 */
#include "DrawTestClasses.h"

#include <cmath>

#include "platform/rtl/Arithmetic.h"

namespace kx::test {

KX_DRAW_CLASS_INFO(TTestBar, TCustomFigure)
KX_DRAW_CLASS_INFO(TTestSet, TCustomFigureSet)
KX_DRAW_CLASS_INFO(TTestBox, TCustomWdbxFigure)

void TTestBox::Recalculate() {
  // The outline is emptied before the rectangle is added, so repeated calls do not pile up
  // segments. The device polygon is updated from the new outline, hence the order.
  Outline.Segments.clear();
  MakeRectOutline(Outline, CX, CY, W, H, Angle * kPi / 180);
  UpdateDevicePolygon();
  TCustomWdbxFigure::Recalculate();
}

void TTestBox::MoveTo(TDocView*, double x, double y) {
  // Called while the old centre is still set, so the area the box leaves is marked too.
  Invalidate();
  CX = x;
  CY = y;
  Changed();
}

void TTestBox::ReadData(TReader& reader) {
  TCustomWdbxFigure::ReadData(reader);
  CX = reader.ReadFloat();
  CY = reader.ReadFloat();
  W = reader.ReadFloat();
  H = reader.ReadFloat();
}

void TTestBox::WriteData(TWriter& writer) {
  TCustomWdbxFigure::WriteData(writer);
  writer.WriteFloat(CX);
  writer.WriteFloat(CY);
  writer.WriteFloat(W);
  writer.WriteFloat(H);
}

void TTestBox::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TTestBox*>(dest)) {
    d->CX = CX, d->CY = CY, d->W = W, d->H = H;
  }
  TCustomWdbxFigure::AssignTo(dest);
}

std::string ObjectBytes(TMyPersistent* object) {
  TMemoryStream m;
  {
    // The writer's scope closes before WriteBinary uses the same stream, which keeps the P bytes
    // ahead of the S bytes.
    TWriter w(m);
    object->WriteData(w);
  }
  object->WriteBinary(m);
  return m.Bytes();
}

TFloatPoint TTestBar::EndPoint() const {
  TFloatPoint d = RotateVector({Length * Scale, 0}, Angle * kPi / 180);
  return {Start.X + d.X, Start.Y + d.Y};
}

void TTestBar::Paint(TDrawContext ctx) { DrawSegment(Start, EndPoint(), ctx.Canvas); }

void TTestBar::GetBounds(TRect& r) {
  TFloatPoint a, b;
  LocalToWorld(Start.X, Start.Y, a);
  TFloatPoint e = EndPoint();
  LocalToWorld(e.X, e.Y, b);
  // Right and bottom get one more because a rectangle excludes those edges: a level bar at y = 5
  // gives 5 to 6 instead of an empty height.
  r = Rect(RoundToInt(std::min(a.X, b.X)), RoundToInt(std::min(a.Y, b.Y)), RoundToInt(std::max(a.X, b.X)) + 1,
           RoundToInt(std::max(a.Y, b.Y)) + 1);
}

void TTestBar::GetHandle(Integer index, TPoint& p) {
  // Any index other than 1 gives the end point; there is no range check.
  TFloatPoint w, e = index == 1 ? Start : EndPoint();
  LocalToWorld(e.X, e.Y, w);
  p = FloatToPoint(w);
}

bool TTestBar::HitTest(const TFloatPoint& p, double) {
  TFloatPoint a, b, e = EndPoint();
  LocalToWorld(Start.X, Start.Y, a);
  LocalToWorld(e.X, e.Y, b);
  // The tolerance is a fixed 1 in world units, whatever the view's scale, so hits do not depend on
  // zoom.
  return PointNearLine(p, MakeLine(a, b), 1);
}

void TTestBar::Recalculate() {
  // Lets a test count how often the figure was recalculated.
  ++Recalculated;
  TCustomFigure::Recalculate();
}

void TTestBar::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  Length = reader.ReadFloat();
}

void TTestBar::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  writer.WriteFloat(Length);
}

// The tag is copied as four raw bytes in the machine's own byte order.
void TTestBar::ReadBinary(TStream& stream) { stream.ReadBuffer(&Tag, 4); }
void TTestBar::WriteBinary(TStream& stream) { stream.WriteBuffer(&Tag, 4); }

void TTestBar::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TTestBar*>(dest)) {
    d->Start = Start;
    d->Length = Length;
  }
  TCustomFigure::AssignTo(dest);
}

TClass TTestHolder::StaticClass() {
  // Built on the first call and kept for the whole run, so the returned pointer stays valid and is
  // the same each time.
  static const TClassInfo info = [] {
    TClassBuilder<TTestHolder> b("TTestHolder", TComponent::StaticClass());
    b.Object("Items", &TTestHolder::GetItems);
    return b.Build();
  }();
  return &info;
}

TTestHolder::TTestHolder(TComponent* owner) : TComponent(owner) {}

void RegisterDrawTestClasses() {
  RegisterFigureUnitClasses();
  // The flag guards the list below only; the figure unit's registration above runs on every call.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClasses({TTestBar::StaticClass(), TTestSet::StaticClass(), TTestBox::StaticClass(), TTestHolder::StaticClass(),
                   TUndoSaveComponentList::StaticClass(), TSameComponentList::StaticClass()});
}

std::string StreamBytes(TComponent* root) {
  TMemoryStream m;
  WriteComponent(m, root);
  return m.Bytes();
}

std::string Rewritten(const std::string& bytes, std::unique_ptr<TMyPersistent> (*makeItems)()) {
  TTestHolder again(nullptr);
  again.Items = makeItems();
  TMemoryStream m(bytes);
  ReadComponent(m, &again);
  return StreamBytes(&again);
}

}  // namespace kx::test
