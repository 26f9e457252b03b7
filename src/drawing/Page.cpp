/*
 * Implements the drawing page: its zoom and bounds, its place in the file format, hit testing
 * across the layers, the grid, and undo and redo. An editing command passes its figures to
 * SaveUndo with a record kind. Undo and Redo both run ApplyNewest with the two stacks swapped,
 * which takes the newest record, applies it and pushes its reverse onto the other stack. The kind
 * decides which figures a record frees when it dies, so each figure passing between drawing and
 * record must end with exactly one owner.
 */
#include "drawing/Page.h"

#include <algorithm>
#include <cmath>

#include "drawing/Environment.h"
#include "drawing/dialogs/PropertyForms.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

// ---- TUndoRedoItem ----

bool TUndoRedoItem::Owns(Byte kind, size_t index, size_t count) {
  // For a grouping record with 3 figures, indexes 0 and 1 are owned and index 2, the block on the
  // page, is not. Writing index + 1 < count avoids the unsigned wrap that count - 1 would give for
  // an empty record. An unknown kind owns nothing, so nothing is freed by mistake.
  switch (kind) {
    case 0: return true;
    case 1: return false;
    case 2: return true;  // the copies
    case 3: return index + 1 < count;
    case 4: return index == 0;
    default: return false;
  }
}

TUndoRedoItem::~TUndoRedoItem() {
  // Ownership is judged by the Kind the record has at this moment, so Kind must match the order of
  // Figures by then.
  for (size_t i = 0; i < Figures.size(); ++i)
    if (Owns(Kind, i, Figures.size())) delete Figures[i];
}

void TUndoRedoItem::Add(TCustomFigure* f) {
  // The copy is pushed even when the cast gives null, so Figures and LiveFigures stay aligned by
  // index. The unique_ptr lets go only after the list holds the pointer; a clone that is not a
  // TCustomFigure is freed here.
  if (Kind == 2) {
    std::unique_ptr<TDocItem> copy(f->Clone());
    Figures.push_back(dynamic_cast<TCustomFigure*>(copy.get()));
    if (Figures.back()) copy.release();
    LiveFigures.push_back(f);
  } else {
    Figures.push_back(f);
  }
}

TCustomFigure* TUndoRedoItem::GetFigure(Integer index) const {
  return index >= 0 && index < GetCount() ? Figures[size_t(index)] : nullptr;
}

TCustomFigure* TUndoRedoItem::GetLiveFigure(Integer index) const {
  // Null for the kinds other than 2, since Add fills LiveFigures only for that kind.
  return index >= 0 && size_t(index) < LiveFigures.size() ? LiveFigures[size_t(index)] : nullptr;
}

// ---- TTxFigureSet ----

KX_DRAW_CLASS_INFO(TTxFigureSet, TCustomFigureSet)

TTxFigureSet::TTxFigureSet(TMyPersistent* owner) : TCustomFigureSet(owner) {
  FrameVisible = false;
  // Makes ReadData and WriteData include the paper fields at the end of the record.
  StoreKind = 2;
  GridPen.SetColor(0xE8E4E8);
  GridPen.SetStyle(psSolid);
}

TTxFigureSet::~TTxFigureSet() { ClearUndo(); }

void TTxFigureSet::ClearUndo() {
  UndoList.clear();
  RedoList.clear();
}

TFloatPoint TTxFigureSet::GetMemberAnchor() const {
  // With scale 2, BaseX 10 and Origin.X 5 the anchor's X is 2 * (10 + 5) = 30.
  double s = GetScale();
  return {s * (BaseX + Origin.X), s * (BaseY + Origin.Y)};
}

double TTxFigureSet::GetScale() const {
  // Modes 1 to 3 substitute their own factor and leave Scale untouched, so going back to mode 0
  // restores the user's zoom.
  switch (ScaleMode) {
    case 1: return ModeScale1;
    case 2: return ModeScale2;
    case 3: return ModeScale3;
    default: return Scale;
  }
}

void TTxFigureSet::SetScale(double s) {
  // The negated test also rejects NaN, for which s > 0 is false; isfinite stops infinity.
  // GetBounds multiplies by the scale, so such values must not get in.
  if (s == Scale || !(s > 0) || !std::isfinite(s)) return;
  // Invalidate comes first, while GetBounds still gives the area at the old scale.
  Invalidate();
  Scale = s;
  Changed();
  if (Document) Document->UpdateAllViews(nullptr, uhPageChanged, nullptr);
}

void TTxFigureSet::GetBounds(TRect& r) {
  double s = GetScale();
  // Each edge is scaled and rounded by itself: with scale 2, Origin.X 10 and Width 100, Left is 20
  // and Right is 220.
  r = Rect(RoundToInt(s * Origin.X), RoundToInt(s * Origin.Y), RoundToInt(s * (Width + Origin.X)),
           RoundToInt(s * (Height + Origin.Y)));
}

void TTxFigureSet::ToDisplayPoint(const TFloatPoint& p, TFloatPoint& q) {
  q = {ToDisplayLength(p.X), ToDisplayLength(p.Y)};
}

void TTxFigureSet::FromDisplayPoint(const TFloatPoint& q, TFloatPoint& p) {
  p = {FromDisplayLength(q.X), FromDisplayLength(q.Y)};
}

TCustomFigure* TTxFigureSet::FindFigureAt(const TFloatPoint& p, TClass figureClass, double unitsPerPixel) {
  // Runs from the last layer to the first, so the later layer wins where figures overlap. Layers
  // in a state other than 1 or 2 are passed over.
  for (Integer i = LayerCount() - 1; i >= 0; --i) {
    Integer state = LayerState(i);
    if (state != 1 && state != 2) continue;
    if (TCustomFigure* f = FindFigureInList(LayerList(i), p, figureClass, unitsPerPixel)) return f;
  }
  // The page itself is an answer only for a caller that asks for exactly this class; other
  // searches end with null.
  if (figureClass == TTxFigureSet::StaticClass() && HitTest(p, unitsPerPixel)) return this;
  return nullptr;
}

void TTxFigureSet::ReadData(TReader& reader) {
  // The reads must keep the order and types of WriteData, because the fields carry no names and
  // one mismatch shifts everything after it.
  TCustomFigureSet::ReadData(reader);
  GridVisible = reader.ReadBoolean();
  GridX = reader.ReadFloat();
  GridY = reader.ReadFloat();
  PageColor = reader.ReadInteger();
  GridPen.SetColor(reader.ReadInteger());
  GridPen.SetStyle(ReadEnumByte<TPenStyle>(reader, psInsideFrame + 1));
  ReadFrameAndLayers(reader);
  for (Integer i = 0; i < LayerCount(); ++i) LayerList(i)->Refresh();
  // Older files do not hold these two integers; reading them anyway would consume the paper fields
  // that follow.
  if (ReadingFileVersion > 2.11) {
    SpareA = reader.ReadInteger();
    SpareB = reader.ReadInteger();
  }
  if (StoreKind == 2) {
    PaperType = reader.ReadInteger();
    Landscape = reader.ReadBoolean();
    ScaleDenominator = reader.ReadInteger();
  }
}

void TTxFigureSet::WriteData(TWriter& writer) {
  TCustomFigureSet::WriteData(writer);
  writer.WriteBoolean(GridVisible);
  writer.WriteFloat(GridX);
  writer.WriteFloat(GridY);
  writer.WriteInteger(PageColor);
  writer.WriteInteger(GridPen.GetColor());
  // Goes through a Byte so that exactly one raw byte is written, as ReadData expects, whatever the
  // size of the enumeration.
  Byte style = GridPen.GetStyle();
  writer.Write(&style, 1);
  WriteFrameAndLayers(writer);
  writer.WriteInteger(SpareA);
  writer.WriteInteger(SpareB);
  if (StoreKind == 2) {
    writer.WriteInteger(PaperType);
    writer.WriteBoolean(Landscape);
    writer.WriteInteger(ScaleDenominator);
  }
}

void TTxFigureSet::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TTxFigureSet*>(dest)) d->CopyAllLayers(*this);
  TCustomFigureSet::AssignTo(dest);
}

void TTxFigureSet::FreeFigures(const std::vector<TCustomFigure*>& figures) {
  for (TCustomFigure* f : figures) {
    // Every view drops the figure before it is deleted, so no selection keeps a dangling pointer.
    // The loop walks a copy of the view list, which stays valid even if Deselect leads to a change
    // of Document->Views.
    if (Document)
      for (TDocView* v : std::vector<TDocView*>(Document->Views)) v->Deselect(f);
    TakeFigureFromList(dynamic_cast<TUndoSaveComponentList*>(f->Owner), f);
    delete f;
  }
}

void TTxFigureSet::SaveUndo(TMyList* figures, Byte kind) {
  if (!figures || figures->GetCount() == 0) return;
  std::vector<TCustomFigure*> list;
  // Null entries and items that are not figures are left out; the ownership indexes below count
  // within this filtered list.
  for (TMyPersistent* p : figures->Items)
    if (auto* f = dynamic_cast<TCustomFigure*>(p)) list.push_back(f);
  Integer levels = Environment().UndoLevels;
  if (levels == 0) {
    // No record: what it would own is freed now, once nothing selects it any more.
    std::vector<TCustomFigure*> owned;
    // Kind 2 is excluded because there Owns speaks of the copies, while this list holds the live
    // figures, which stay on the page.
    for (size_t i = 0; i < list.size(); ++i)
      if (kind != 2 && TUndoRedoItem::Owns(kind, i, list.size())) owned.push_back(list[i]);
    // The caller's list must forget these figures before they are freed.
    for (TCustomFigure* f : owned) figures->Remove(f);
    FreeFigures(owned);
    return;
  }
  // A new step makes the redo records stale: they could name figures this step changes or frees.
  RedoList.clear();
  // Dropping the oldest record also frees the figures it owns. With 3 levels and 3 records, one
  // goes and the new one makes 3 again.
  if (!UndoList.empty() && Integer(UndoList.size()) >= levels) UndoList.erase(UndoList.begin());
  auto rec = std::make_unique<TUndoRedoItem>(kind);
  for (TCustomFigure* f : list) rec->Add(f);
  UndoList.push_back(std::move(rec));
}

void TTxFigureSet::Undo(TDocView* view) { ApplyNewest(UndoList, RedoList, view); }
void TTxFigureSet::Redo(TDocView* view) { ApplyNewest(RedoList, UndoList, view); }

void TTxFigureSet::PutBack(TCustomFigure* f, TDocView* view, bool select) {
  AddFigure(f);
  f->SetDocument(Document);
  f->Changed();
  if (Document) Document->NotifyFigureAdded(f);
  if (select && view) view->Select(f, true);
}

void TTxFigureSet::TakeOff(TCustomFigure* f) {
  // Invalidate and the notification come while the figure is still on the page. The figure
  // outlives its removal: ApplyNewest hands it to the inverse record afterwards.
  f->Invalidate();
  if (Document) Document->NotifyFigureRemoved(f);
  RemoveFigure(f);
}

void TTxFigureSet::ApplyNewest(std::vector<std::unique_ptr<TUndoRedoItem>>& from,
                               std::vector<std::unique_ptr<TUndoRedoItem>>& to, TDocView* view) {
  if (from.empty()) return;
  Integer levels = Environment().UndoLevels;
  if (!to.empty() && Integer(to.size()) >= levels) to.erase(to.begin());
  std::unique_ptr<TUndoRedoItem> rec = std::move(from.back());
  from.pop_back();
  // The kind given here is a placeholder. Each case sets the real one before its first Add,
  // because Add clones only for kind 2.
  auto inverse = std::make_unique<TUndoRedoItem>(0);
  std::vector<TCustomFigure*>& figs = rec->Figures;
  switch (rec->Kind) {
    case 0:
      inverse->Kind = 1;
      for (TCustomFigure* f : figs) {
        PutBack(f, view, true);
        inverse->Add(f);
      }
      break;
    case 1:
      inverse->Kind = 0;
      for (TCustomFigure* f : figs) {
        TakeOff(f);
        inverse->Add(f);
      }
      break;
    case 2:
      inverse->Kind = 2;
      for (Integer i = 0; i < rec->GetCount(); ++i) {
        TCustomFigure* live = rec->GetLiveFigure(i);
        if (!live) continue;
        // Must precede Assign: Add clones the figure's present state, which is what the reverse
        // step needs to restore. The copies in rec stay its own and are freed with it.
        inverse->Add(live);
        live->Invalidate();
        if (TCustomFigure* copy = rec->GetFigure(i)) live->Assign(copy);
        live->Changed();
        if (view) view->Select(live, true);
      }
      break;
    case 3: {
      inverse->Kind = 4;
      if (figs.empty()) break;
      // The block is last in a grouping record but must be first in an ungrouping one, since Owns
      // looks at the position: [a, b, block] becomes [block, a, b].
      TCustomFigure* block = figs.back();
      TakeOff(block);
      inverse->Add(block);
      for (size_t i = 0; i + 1 < figs.size(); ++i) {
        PutBack(figs[i], view, true);
        inverse->Add(figs[i]);
      }
      break;
    }
    case 4: {
      inverse->Kind = 3;
      if (figs.empty()) break;
      // The mirror of case 3: [set, a, b] becomes [a, b, set], so the parts now off the page are
      // owned and the set is not.
      for (size_t i = 1; i < figs.size(); ++i) {
        TakeOff(figs[i]);
        inverse->Add(figs[i]);
      }
      PutBack(figs.front(), view, false);
      inverse->Add(figs.front());
      if (view) view->Select(figs.front(), true);
      break;
    }
    default:
      break;
  }
  to.push_back(std::move(inverse));
  if (rec->Kind != 2) figs.clear();  // they belong to the inverse record or to the drawing now
}

void TTxFigureSet::DrawGrid(TCanvas* dc) {
  if (!GridVisible) return;
  TRect b;
  GetBounds(b);
  // Widened before subtracting, so a page with extreme edges cannot overflow the difference.
  Int64 w = std::abs(Int64(b.Right) - b.Left), h = std::abs(Int64(b.Bottom) - b.Top);
  TPen old;
  old.Assign(*dc->Pen());
  dc->SetPen(GridPen);
  Int64 x0 = RoundToInt(Origin.X), y0 = RoundToInt(Origin.Y);
  Int64 sx = RoundToInt(GridX * Scale), sy = RoundToInt(GridY * Scale);
  // A grid too dense to be useful is not drawn: a step of 30 shows at scale 1 but not at 0.5,
  // where it is 15. The test also keeps zero out of the divisions below.
  if (sx > 20 && sy > 20) {
    // Only the lines that can show: the clip box bounds the loops whatever the page size.
    TRect clip;
    dc->GetClipBox(clip);
    NormalizeRect(clip, 0);
    auto clampInt = [](Int64 v) { return Integer(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); };
    // The extra line on each side makes up for the truncating division. With x0 = 0, sx = 30 and a
    // clip from 100 to 200, i runs from 2 to 7, or to the page's last line if that comes sooner.
    Int64 i0 = std::max<Int64>(0, (clip.Left - x0) / sx - 1), i1 = std::min<Int64>(w / sx, (clip.Right - x0) / sx + 1);
    for (Int64 i = i0; i <= i1; ++i) {
      dc->MoveTo(clampInt(x0 + i * sx), clampInt(y0));
      dc->LineTo(clampInt(x0 + i * sx), clampInt(y0 + h));
    }
    Int64 j0 = std::max<Int64>(0, (clip.Top - y0) / sy - 1), j1 = std::min<Int64>(h / sy, (clip.Bottom - y0) / sy + 1);
    for (Int64 j = j0; j <= j1; ++j) {
      dc->MoveTo(clampInt(x0), clampInt(y0 + j * sy));
      dc->LineTo(clampInt(x0 + w), clampInt(y0 + j * sy));
    }
  }
  // The caller's pen was copied above because SetPen replaces it.
  dc->SetPen(old);
}

void TTxFigureSet::ShowProperties(TDocView*) { ShowPageProperties(this); }

}  // namespace kx
