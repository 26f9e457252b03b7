/*
 * Folds the regions of the member figures into one, then fills and frames the result. Paint works
 * on a freshly combined world region and, in a TkxCAD view, keeps a copy in CachedRegion. HitTest
 * and Snap read only that copy, so they answer for the shape as last painted there, not for
 * members changed since.
 */
#include "figures/ComboFigure.h"

#include "drawing/DrawObjects.h"
#include "drawing/view/KxCAD.h"
#include "figures/FigureKind.h"
#include "figures/forms/ComboFigureForm.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TComboFigure, TFramedFigureSet)

TComboFigure::TComboFigure(TMyPersistent* owner) : TFramedFigureSet(owner) { KindName = Utf8ToAnsi("图块"); }

void TComboFigure::SetSize(double w, double h) {
  Width = w;
  Height = h;
}

void TComboFigure::Recalculate() {
  CurrentList->Recalculate();
  TFramedFigureSet::Recalculate();
}

void TComboFigure::Refresh() {
  Changed();
  CurrentList->Refresh();
}

void TComboFigure::SetWidth(double w) { SetPositiveSize(*this, Width, w); }

void TComboFigure::SetHeight(double h) { SetPositiveSize(*this, Height, h); }

void TComboFigure::GetBounds(TRect& r) {
  TFramedFigureSet::GetBounds(r);
  // The second argument widens the ordered rectangle, here by 2 on each side.
  NormalizeRect(r, 2);
}

template <class F>
std::unique_ptr<TRegion> TComboFigure::CombinedRegion(F regionOf) {
  std::unique_ptr<TRegion> result;
  // Entries that are not figures, or that give no region, are skipped without ending the fold. The
  // first region found is taken as it is, so under mode 4 with regions A, none, C the result is A
  // minus C. With no region at all the result is null, and callers must test for that.
  for (Integer i = 0; i < CurrentList->GetCount(); ++i) {
    auto* member = dynamic_cast<TCustomFigure*>(CurrentList->GetItem(i));
    if (!member) continue;
    std::unique_ptr<TRegion> r = regionOf(member);
    if (!r) continue;
    if (!result)
      result = std::move(r);
    else
      *result = TRegion::Combine(*result, *r, CombineMode);
  }
  return result;
}

std::unique_ptr<TRegion> TComboFigure::GetRegion() {
  return CombinedRegion([](TCustomFigure* m) { return m->GetRegion(); });
}

std::unique_ptr<TRegion> TComboFigure::GetDeviceRegion(TCanvas* dc) {
  return CombinedRegion([dc](TCustomFigure* m) { return m->GetDeviceRegion(dc); });
}

void TComboFigure::Paint(TDrawContext ctx) {
  std::unique_ptr<TRegion> region = GetRegion();
  if (!region) return;
  if (dynamic_cast<TkxCAD*>(ctx.View)) CachedRegion = std::make_unique<TRegion>(*region);
  TCanvas* c = ctx.Canvas;
  if (auto* block = dynamic_cast<TCustomFigureSet*>(FillBlock)) {
    TRect box = region->GetRgnBox();
    NormalizeRect(box, 0);
    PaintFillTiles(*this, ctx, block, c->RegionToDevice(*region), box);
  } else {
    c->PaintRgn(*region);
  }
  Integer w = Pen.GetWidth();
  if (c->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER) {
    const Integer printer = c->GetDeviceCaps(LOGPIXELSX);
    // A printer has finer pixels, so the frame width grows by the ratio of the resolutions: width
    // 4 at 96 screen and 600 printer pixels per inch gives 4 / 0.16 = 25.
    if (printer > 0 && ScreenPixelsPerInch > 0) w = Integer(Round(w / (double(ScreenPixelsPerInch) / printer)));
  }
  c->FrameRgn(*region, Pen.GetColor(), w, w);
}

bool TComboFigure::HitTest(const TFloatPoint& p, double) {
  TPoint q;
  return CachedRegion && CheckedWorldPoint(p, q) && CachedRegion->PtInRegion(q.X, q.Y);
}

bool TComboFigure::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte) {
  if (SnapRefused(this, view) || !CachedRegion || !CachedRegion->PtInRegion(p.X, p.Y)) return false;
  // The caller's flags are not passed on: members are asked with 0x20 alone, and the first in list
  // order to accept supplies the point and its kind.
  for (Integer i = 0; i < CurrentList->GetCount(); ++i)
    if (auto* m = dynamic_cast<TCustomFigure*>(CurrentList->GetItem(i)))
      if (m->Snap(snapPt, kind, view, p, 0x20)) return true;
  return false;
}

void TComboFigure::Explode(TDocView* view) { ExplodeMembers(view); }

void TComboFigure::ShowProperties(TDocView* view) { ShowComboFigureProperties(this, view); }

void TComboFigure::ReadData(TReader& reader) {
  // The reading order must stay that of WriteData: base part, frame, combine mode, members.
  TFramedFigureSet::ReadData(reader);
  ReadBlockFrame(reader);
  CombineMode = reader.ReadInteger();
  ReadMemberList(reader);
}

void TComboFigure::WriteData(TWriter& writer) {
  TFramedFigureSet::WriteData(writer);
  WriteBlockFrame(writer);
  writer.WriteInteger(CombineMode);
  CurrentList->WriteData(writer);
}

void TComboFigure::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TComboFigure*>(dest);
  if (!d) return TFramedFigureSet::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->CombineMode = CombineMode;
    TFramedFigureSet::AssignTo(d);
  });
}

}  // namespace kx
