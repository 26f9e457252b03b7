/*
 * Implements a one-page figures document, the project tree that stores it, and the escaping that
 * turns the stored byte stream into text and back. The document owns its page and passes painting,
 * hit testing, undo and storage on to it, adding a version string and a scroll position of its own
 * to the record. Its tools are built in the constructor from a table of class names, so the figure
 * classes must be registered before a document is made. Figures enter through InsertItem and leave
 * through DeleteItem, which frees them, or DeleteFigure, which does not. Index 0 of a layer's list
 * is the front, which is why the collecting loops run downwards.
 */
#include "drawing/project/FiguresDoc.h"

#include <algorithm>
#include <cstdlib>

#include "drawing/CaptionTree.h"
#include "drawing/Environment.h"
#include "drawing/FigurePoint.h"
#include "drawing/tools/DrawTools.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The drawing tools of a figures document, in their order: the tool class and the figure class
// it serves (by name; "" is the mirror tool's nil class).
struct TToolEntry {
  TDrawTool* (*Make)(TClass figureClass);
  const char* FigureClass;
};

// A constructor has no address to store in a table, so each tool class gets its own instance of
// this function for the Make column. The caller owns the result.
template <class T>
TDrawTool* MakeTool(TClass figureClass) {
  return new T(figureClass);
}

// One row gives one tool object, so classes such as TTwoPointTool are built several times, each
// time for another figure class. The rows are walked from top to bottom, which makes their order
// the order of Tools; a skipped row leaves no gap there.
const TToolEntry kTools[] = {
    {MakeTool<TMirrorTool>, ""},
    {MakeTool<TSelectTool>, "TDocItem"},
    {MakeTool<TPenLineTool>, "TFreeLine"},
    {MakeTool<TOnePointTool>, "TmyLabel"},
    {MakeTool<TOnePointTool>, "TmyEdit"},
    {MakeTool<TOnePointTool>, "TmyMemo"},
    {MakeTool<TOnePointTool>, "TFigPoint"},
    {MakeTool<TOnePointTool>, "TmyTadiao"},
    {MakeTool<TBzLineTool>, "TArrowLine"},
    {MakeTool<TTwoPointTool>, "TmyRectangle"},
    {MakeTool<TTwoPointTool>, "TCircle"},
    {MakeTool<TTwoPointTool>, "TNormalLine"},
    {MakeTool<TTwoPointTool>, "TConstructionLine"},
    {MakeTool<TTwoPointTool>, "TPoleRect"},
    {MakeTool<TTwoPointTool>, "TTxOle"},
    {MakeTool<TTwoPointTool>, "TEllipse"},
    {MakeTool<TTwoPointTool>, "TmyRoundRect"},
    {MakeTool<TTwoPointTool>, "TTxBlock"},
    {MakeTool<TTwoPointTool>, "TmyRegularPolygon"},
    {MakeTool<TTwoPointTool>, "TTxPicture"},
    {MakeTool<TThreePointTool>, "TPartCir"},
    {MakeTool<TThreePointTool>, "TFigArcLine"},
    {MakeTool<TThreePointTool>, "TChord"},
    {MakeTool<TPolygonTool>, "TmyPolygon"},
    {MakeTool<TMultiPointTool>, "TDimension"},
    {MakeTool<TMultiLineTool>, "TTextedLine"},
    {MakeTool<TMultiLineTool>, "TMulLine"},
    {MakeTool<TMultiLineTool>, "TDoubleLine"},
    {MakeTool<TMultiLineTool>, "TDxLine"},
    {MakeTool<TMultiLineTool>, "TDLine"},
    {MakeTool<TMultiLineTool>, "TTrailLine"},
    {MakeTool<TBezierTool>, "TPolyBezier"},
};

// Restores the drawing stream version when a document record has been read (or failed).
struct TVersionGuard {
  ~TVersionGuard() { ReadingFileVersion = 3.01; }
};

}  // namespace

// ---- TFiguresDoc ----

KX_DRAW_CLASS_INFO(TFiguresDoc, TDocument)

TFiguresDoc::TFiguresDoc(TMyPersistent* owner) : TDocument(owner), Page(new TTxFigureSet(this)) {
  Page->SetDocument(this);
  // The figure kinds register their classes at start-up; a kind that is not registered has no tool.
  for (const TToolEntry& e : kTools) {
    TClass figureClass = nullptr;
    if (*e.FigureClass) {
      // TDocItem comes straight from its StaticClass, so the select tool exists whatever has been
      // registered.
      figureClass = std::string(e.FigureClass) == "TDocItem" ? TDocItem::StaticClass() : GetClass(e.FigureClass);
      if (!figureClass) continue;
    }
    Tools.emplace_back(e.Make(figureClass));
  }
}

// The loop ends only if SetDocument(nullptr) takes the view out of Views. Tools are cleared by
// hand because members are destroyed after this body, when Page is already gone and a tool may
// still hold one of its figures.
TFiguresDoc::~TFiguresDoc() {
  // Views and tools let go of the page's figures before the page goes.
  while (!Views.empty()) Views.front()->SetDocument(nullptr);
  Tools.clear();
  delete Page;
}

void TFiguresDoc::ReadData(TReader& reader) {
  // Declared before the first read, so that an exception from any of the reads below also puts the
  // global version back on unwinding.
  TVersionGuard restore;
  TDocument::ReadData(reader);
  // From here to the end of the method the global version is that of the record, so it has to be
  // set before the page is read.
  ReadingFileVersion = StrToFloat(reader.ReadString());
  // Older records hold no scroll integers, and reading them anyway would eat the first values of
  // the page record. Version 2.0 gives 0, 0; version 2.1 itself already reads both.
  if (ReadingFileVersion < 2.1) {
    SavedScrollX = 0;
    SavedScrollY = 0;
  } else {
    SavedScrollX = reader.ReadInteger();
    SavedScrollY = reader.ReadInteger();
  }
  Page->ReadData(reader);
  // Set after the page has been read, so that the document's value replaces whatever that read
  // left in the field.
  Page->ModeScale2 = AltScale;
}

// Must write in the order in which ReadData reads: base record, version, the two scroll values,
// page. The current format always includes the scroll values.
void TFiguresDoc::WriteData(TWriter& writer) {
  TDocument::WriteData(writer);
  writer.WriteString(DrawingFormatVersion);
  // The first view supplies the position. Without a view 0, 0 is stored, and a position read
  // earlier is overwritten as well.
  SavedScrollX = Views.empty() ? 0 : Views.front()->GetHorzPosition();
  SavedScrollY = Views.empty() ? 0 : Views.front()->GetVertPosition();
  writer.WriteInteger(SavedScrollX);
  writer.WriteInteger(SavedScrollY);
  Page->WriteData(writer);
}

// The page's bytes follow the base part with nothing in between, so this and WriteBinary must be
// changed together.
void TFiguresDoc::ReadBinary(TStream& stream) {
  TDocument::ReadBinary(stream);
  Page->ReadBinary(stream);
}

void TFiguresDoc::WriteBinary(TStream& stream) {
  TDocument::WriteBinary(stream);
  Page->WriteBinary(stream);
}

// The contents go into the page the target already has, so each document keeps its own Page
// object. A target of another class gets only the base part.
void TFiguresDoc::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TFiguresDoc*>(dest)) d->Page->Assign(Page);
  TDocument::AssignTo(dest);
}

void TFiguresDoc::Recalculate() {
  Page->Recalculate();
  TDocument::Recalculate();
}

// Clearing the flag also clears the page's undo steps; setting it leaves them alone.
void TFiguresDoc::SetModified(bool value) {
  TDocument::SetModified(value);
  if (!value) Page->ClearUndo();
}

Integer TFiguresDoc::GetUndoCount() { return Integer(Page->UndoList.size()); }

// The bounds may run in either direction, so the differences are made positive: Left 10, Right
// 110, Top 0, Bottom -50 gives 100 by 50.
void TFiguresDoc::GetPageSize(TPoint& size) {
  TRect r;
  Page->GetBounds(r);
  size = Point(std::abs(r.Right - r.Left), std::abs(r.Bottom - r.Top));
}

void TFiguresDoc::GetPageBounds(TRect& r) { Page->GetBounds(r); }

// Scales the page origin and rounds it: scale 2 and origin (1.5, -3) give (3, -6).
void TFiguresDoc::GetOriginOffset(TPoint& p) {
  const double s = Page->GetScale();
  p = Point(RoundToInt(s * Page->Origin.X), RoundToInt(s * Page->Origin.Y));
}

TDocItem* TFiguresDoc::FindItemAt(const TPoint& p, TClass itemClass, double unitsPerPixel) {
  return Page->FindFigureAt(PointToFloat(p), itemClass, unitsPerPixel);
}

// On a raster display the page area is filled first, then comes the grid, then the figures. Other
// devices, such as printers, get the figures alone.
void TFiguresDoc::PaintTo(TCanvas* dc, TDocView* view, const TRect& r) {
  if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY) {
    TRect page;
    Page->GetBounds(page);
    NormalizeRect(page, 0);
    // A copy of the canvas brush, put back after the fill so that the caller's canvas is left as
    // it was.
    TBrush old;
    old.Assign(*dc->Brush());
    dc->Brush()->SetStyle(bsSolid);
    dc->Brush()->SetColor(Page->PageColor);
    dc->FillRect(page);
    dc->SetBrush(old);
    if (view && view->IsDrawingEditor() && !view->RenderingToBitmap()) Page->DrawGrid(dc);
  }
  Page->DrawToDC(dc, view, r);
}

// Only a TCustomFigure is taken; for anything else the call does nothing and the item stays with
// the caller.
void TFiguresDoc::InsertItem(TDocItem* item, const TPoint& p, TDocView* view) {
  auto* figure = dynamic_cast<TCustomFigure*>(item);
  if (!figure) return;
  Page->AddFigure(figure);
  item->SetDocument(this);
  item->Changed();
  // The point (0, 0) means that the figure stays where its own coordinates put it. Tools that set
  // the points themselves rely on this.
  if (p.X == 0 && p.Y == 0) return;
  const double s = Page->GetScale();
  // Turns the scaled point into page coordinates. With scale 2, Origin.X 10 and BaseX 5, a p.X of
  // 100 becomes 100 / 2 - 10 - 5 = 35.
  item->MoveTo(view, p.X / s - Page->Origin.X - Page->BaseX, p.Y / s - Page->Origin.Y - Page->BaseY);
}

// Covers the current layer only; without a current list nothing is added.
void TFiguresDoc::CollectItems(TMyList* list) {
  TTxCollectFigure* current = Page->CurrentList;
  for (Integer i = 0; current && i < current->GetCount(); ++i) list->Add(current->GetItem(i));
}

// Adds figures from layers of state 1 or 2, each layer from back to front. The environment setting
// decides whether a figure must lie inside the rectangle or need only meet it.
void TFiguresDoc::CollectItemsInRect(const TRect& rect, TMyList* list) {
  TRect r = rect;
  NormalizeRect(r, 0);
  const bool touching = Environment().SelectByIntersection != 0;
  for (Integer l = 0; l < Page->LayerCount(); ++l) {
    const Integer state = Page->LayerState(l);
    TTxCollectFigure* figures = Page->LayerList(l);
    if ((state != 1 && state != 2) || !figures) continue;
    for (Integer i = figures->GetCount() - 1; i >= 0; --i) {
      auto* f = dynamic_cast<TCustomFigure*>(figures->GetItem(i));
      if (!f) continue;
      TRect b;
      f->GetBounds(b);
      NormalizeRect(b, 0);
      // The containment test is strict: with a rectangle from 0 to 100, a figure whose left edge
      // is at 0 is left out.
      const bool in = touching ? f->IntersectsRect(r)
                               : r.Left < b.Left && r.Top < b.Top && b.Right < r.Right && b.Bottom < r.Bottom;
      if (in) list->Add(f);
    }
  }
}

void TFiguresDoc::CollectItemsNear(const TPoint& p, TMyList* list) {
  const TRect box = Rect(p.X - 10, p.Y - 10, p.X + 10, p.Y + 10);
  for (Integer l = 0; l < Page->LayerCount(); ++l) {
    const Integer state = Page->LayerState(l);
    TTxCollectFigure* figures = Page->LayerList(l);
    // State 3 counts here, while CollectItemsInRect passes over such layers.
    if (state < 1 || state > 3 || !figures) continue;
    for (Integer i = figures->GetCount() - 1; i >= 0; --i)
      if (auto* f = dynamic_cast<TCustomFigure*>(figures->GetItem(i)); f && f->IntersectsRect(box)) list->Add(f);
  }
}

// Freeing comes last because each earlier step still uses the item. The loop runs over a copy of
// Views, so a change to that list during Deselect cannot upset it.
void TFiguresDoc::DeleteItem(TDocItem* item) {
  if (!item) return;
  TDocument::DeleteItem(item);
  // No view may keep a freed figure selected.
  for (TDocView* v : std::vector<TDocView*>(Views)) v->Deselect(item);
  if (auto* f = dynamic_cast<TCustomFigure*>(item)) Page->RemoveFigure(f);
  delete item;
}

// The caller owns the figure afterwards; the mirror tool, for one, frees its clones after this
// call. The notice goes out while the figure is still on the page.
void TFiguresDoc::DeleteFigure(TDocItem* figure) {
  NotifyFigureRemoved(figure);
  if (auto* f = dynamic_cast<TCustomFigure*>(figure)) Page->RemoveFigure(f);
}

// Works in the current layer only: an item that is not in its list gives index -1 and stays where
// it is.
void TFiguresDoc::SendToBack(TDocItem* item) {
  TTxCollectFigure* list = Page->CurrentList;
  const Integer i = list ? list->IndexOf(item) : -1;
  if (i < 0) return;
  list->Move(i, list->GetCount() - 1);
  item->Invalidate();
}

void TFiguresDoc::BringToFront(TDocItem* item) {
  TTxCollectFigure* list = Page->CurrentList;
  const Integer i = list ? list->IndexOf(item) : -1;
  if (i < 0) return;
  list->Move(i, 0);
  item->Invalidate();
}

TCustomNodeList* TFiguresDoc::BuildNavigatorTree() { return BuildCaptionTree(Page); }

void TFiguresDoc::SaveUndo(TMyList* selection, Byte kind) { Page->SaveUndo(selection, kind); }

void TFiguresDoc::Undo(TDocView* view) { Page->Undo(view); }

// ---- TTxCollectTxSpace ----

KX_DRAW_CLASS_INFO(TTxCollectTxSpace, TTxCollectFound)

TTxCollectTxSpace::TTxCollectTxSpace(TMyPersistent* owner) : TTxCollectFound(owner) {
  // Document() casts to this class and returns nullptr for an item of another one.
  ItemClass = TFiguresDoc::StaticClass();
}

// ---- TTxCustomProject ----

TClass TTxCustomProject::StaticClass() {
  // Built on the first call and kept for the whole run, so it does not depend on the order in
  // which static objects are set up. The name "TxSpaces" is part of the property path in stored
  // files and must not change.
  static const TClassInfo info = [] {
    TClassBuilder<TTxCustomProject> b("TTxCustomProject", TCapPersistent::StaticClass());
    b.Factory(DrawObjectFactory<TTxCustomProject>());
    b.Object("TxSpaces", &TTxCustomProject::GetTxSpaces);
    return b.Build();
  }();
  return &info;
}

TTxCustomProject::TTxCustomProject(TMyPersistent* owner)
    : TCapPersistent(owner), txSpaces_(new TTxCollectTxSpace(this)) {}

TTxCustomProject::~TTxCustomProject() { delete txSpaces_; }

// Copies the contents into the project's own collection; the pointer passed in is not kept.
void TTxCustomProject::SetTxSpaces(TTxCollectTxSpace* value) { txSpaces_->Assign(value); }

void TTxCustomProject::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TTxCustomProject*>(dest)) d->SetTxSpaces(txSpaces_);
  TCapPersistent::AssignTo(dest);
}

// ---- TTxProjectFile ----

TClass TTxProjectFile::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TTxProjectFile> b("TTxProjectFile", TComponent::StaticClass());
    b.Object("TxProject", &TTxProjectFile::GetTxProject);
    return b.Build();
  }();
  return &info;
}

TTxProjectFile::TTxProjectFile(TComponent* owner)
    : TComponent(owner), project_(std::make_unique<TTxCustomProject>(nullptr)) {}

TTxProjectFile::~TTxProjectFile() = default;

void TTxProjectFile::SetTxProject(TTxCustomProject* value) { project_->Assign(value); }

// The base is called only for a target that is not a project file.
void TTxProjectFile::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TTxProjectFile*>(dest);
  if (!d) return TComponent::AssignTo(dest);
  d->SetTxProject(project_.get());
}

// ---- the drawing stream ----

void WriteProjectStream(TStream& stream, TTxProjectFile* file) {
  WriteComponentRes(stream, TTxProjectFile::StaticClass()->ClassName, file);
}

void ReadProjectStream(TStream& stream, TTxProjectFile* file) { ReadComponentRes(stream, file); }

namespace {

// At the start of a text this byte marks the extended form; further on in such a text it opens a
// two-byte escape.
constexpr char kExtendedMark = char(0xFC);

bool HasAmbiguousByte(const std::string& raw) {
  // The cast matters where char is signed: there 0xFB would compare as -5 and never match.
  return std::any_of(raw.begin(), raw.end(), [](char c) { return Byte(c) >= 0xFB && Byte(c) <= 0xFE; });
}

}  // namespace

// For example 00 41 becomes FE 41, while 00 41 FD becomes FC FE 41 FC 'D': the leading mark, the
// mapped zero, the plain byte, and the escape for FD, which is 'B' plus 2.
std::string EscapeDrawingStream(const std::string& raw) {
  const bool extended = HasAmbiguousByte(raw);
  std::string out;
  out.reserve(raw.size() + (extended ? 16 : 0));
  if (extended) out += kExtendedMark;
  for (char c : raw) {
    switch (Byte(c)) {
      case 0x00: out += char(0xFE); break;
      case 0x0A: out += char(0xFD); break;
      case 0x0D: out += char(0xFB); break;
      case 0xFB: case 0xFC: case 0xFD: case 0xFE:
        if (extended) {
          out += kExtendedMark;
          out += char('B' + (Byte(c) - 0xFB));
          break;
        }
        [[fallthrough]];
      default: out += c; break;
    }
  }
  return out;
}

// The first byte alone decides the form, so in a plain text a later FC is copied as it is. Empty
// text gives an empty stream.
std::string UnescapeDrawingStream(const std::string& text) {
  const bool extended = !text.empty() && text[0] == kExtendedMark;
  std::string out;
  out.reserve(text.size());
  for (size_t i = extended ? 1 : 0; i < text.size(); ++i) {
    const Byte b = Byte(text[i]);
    switch (b) {
      case 0xFE: out += char(0x00); break;
      case 0xFD: out += char(0x0A); break;
      case 0xFB: out += char(0x0D); break;
      case 0xFC:
        if (extended) {
          // The length is tested before the second byte is looked at. A letter outside 'B' to 'E'
          // is refused in the same way as a missing one.
          if (i + 1 >= text.size() || text[i + 1] < 'B' || text[i + 1] > 'E') throw EReadError(SErrorFormat);
          out += char(0xFB + (text[++i] - 'B'));
          break;
        }
        [[fallthrough]];
      default: out += char(b); break;
    }
  }
  return out;
}

// Has to run before the first document is made, because the TFiguresDoc constructor finds the
// figure classes by name and leaves out the tools of those it cannot find.
void RegisterProjectClasses() {
  RegisterFigureUnitClasses();
  RegisterClasses({TTxCollectTxSpace::StaticClass(), TTxCustomProject::StaticClass(), TFiguresDoc::StaticClass(),
                   TTxProjectFile::StaticClass()});
}

}  // namespace kx
