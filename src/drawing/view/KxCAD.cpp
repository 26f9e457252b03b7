/*
 * Implements the drawing editor's view control, which shows one page of figures, tracks the mouse
 * with a snap marker and a crosshair, and edits the selected figures. Commands arrive by name
 * through RunDrawingCommand, act on the selection and document, and end in a notice to the host.
 * Snap marker and crosshair are drawn in an inverting pen mode, so drawing the same shape again
 * erases it, which ties their code to remembered positions. Saving and loading pass the whole
 * project through an escaped text form in the caller's stream. Dialogs that depend on figure kinds
 * are reached through hooks, and a command whose hook is unset does nothing.
 */
#include "drawing/view/KxCAD.h"

#include <algorithm>
#include <cmath>

#include "drawing/Block.h"
#include "drawing/Environment.h"
#include "drawing/FigureDialogHooks.h"
#include "drawing/FigurePoint.h"
#include "drawing/dialogs/DrawDialogs.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TClass TkxCAD::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TkxCAD> b("TkxCAD", TComponent::StaticClass());
    // The control's place and size travel with the document's control item.
    PublishControlBounds(b);
    return b.Build();
  }();
  return &info;
}

namespace {

// The figure classes of the tool kinds 0-26.
const char* const kFigureKinds[27] = {
    "TFigPoint",    "TMulLine",     "TNormalLine",   "TPolyBezier",       "TFigArcLine", "TFreeLine",
    "TDoubleLine",  "TPoleRect",    "TmyEdit",       "TmyMemo",           "TmyLabel",    "TmyRectangle",
    "TmyRoundRect", "TmyPolygon",   "TmyRegularPolygon", "TEllipse",      "TCircle",     "TPartCir",
    "TChord",       "TConstructionLine", "TDxLine",  "TDLine",            "TTextedLine", "TTrailLine",
    "TArrowLine",   "TDimension",   "TmyTadiao"};

// The editor's screen cursors 1-8, drawn as 32 x 32 pictures with their hot spot at the centre:
// pan (four arrows), real-time zoom (a magnifier with arrows), pick box, cross, cross with "+",
// cross with "-", magnifier with "+", magnifier with "-".
void LoadDrawingCursors() {
  // Both the class registration and each view's constructor call this; the flag lets the first
  // call do the work and makes later ones return at once.
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  for (TCursor id = 1; id <= 8; ++id) {
    TMemorySurface surface(32, 32, 0x00000000u);
    TCanvas c(&surface);
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetStyle(bsClear);
    auto line = [&](Integer x1, Integer y1, Integer x2, Integer y2) {
      c.MoveTo(x1, y1);
      c.LineTo(x2, y2);
    };
    auto cross = [&] {
      line(16, 2, 16, 31);
      line(2, 16, 31, 16);
    };
    auto magnifier = [&] {
      c.Ellipse(4, 4, 20, 20);
      line(18, 18, 28, 28);
    };
    switch (id) {
      case 1:
        cross();
        // Each pass draws two arrowheads, one on the vertical and one on the horizontal line. With
        // d = 1 the vertical tip is (16, 30) and its barbs end at (12, 26) and (20, 26); d = -1
        // mirrors this to a tip at (16, 2).
        for (Integer d : {-1, 1}) {
          line(16, 16 + 14 * d, 12, 16 + 10 * d);
          line(16, 16 + 14 * d, 20, 16 + 10 * d);
          line(16 + 14 * d, 16, 16 + 10 * d, 12);
          line(16 + 14 * d, 16, 16 + 10 * d, 20);
        }
        break;
      case 2:
        magnifier();
        line(26, 4, 26, 14);
        line(23, 7, 26, 4);
        line(29, 7, 26, 4);
        break;
      case 3: c.Rectangle(12, 12, 21, 21); break;
      case 4: cross(); break;
      case 5: cross(); line(22, 6, 29, 6); line(25, 3, 25, 10); break;
      case 6: cross(); line(22, 6, 29, 6); break;
      case 7: magnifier(); line(8, 12, 17, 12); line(12, 8, 12, 17); break;
      default: magnifier(); line(8, 12, 17, 12); break;
    }
    TCursorImage image;
    image.Width = image.Height = 32;
    // For the three magnifiers (2, 7 and 8) the hot spot is the middle of the lens, not of the
    // picture: the ellipse runs from 4 to 20, so its centre is 12. The other cursors are built
    // around 16.
    image.HotSpot = id == 2 || id >= 7 ? Point(12, 12) : Point(16, 16);
    // Rows are appended from top to bottom, 32 pixels each, which gives the 1024 values that match
    // Width and Height.
    for (Integer y = 0; y < 32; ++y) image.Pixels.insert(image.Pixels.end(), surface.ScanLine(y), surface.ScanLine(y) + 32);
    Screen().SetCursorImage(id, std::move(image));
  }
}

// The area test of the window system: left and top edges inside, right and bottom outside.
bool PtInRect(const TRect& r, const TPoint& p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

// Returns a copy in selection order, leaving out items that are not figures. Callers loop over
// this copy because deleting, inserting or selecting figures can change the list itself.
std::vector<TCustomFigure*> SelectedFigures(TMyList& list) {
  std::vector<TCustomFigure*> out;
  for (TMyPersistent* p : list.Items)
    if (auto* f = dynamic_cast<TCustomFigure*>(p)) out.push_back(f);
  return out;
}

// The result is null when the clone is not a figure; callers test for that and pass over the
// figure.
TCustomFigure* CloneOf(TCustomFigure* f) { return dynamic_cast<TCustomFigure*>(f->Clone()); }

}  // namespace

// One slot shared by all views. InsertPicture fills it before it switches to the picture tool, and
// a later insertion replaces what is still waiting there.
std::unique_ptr<TPicture>& PendingPicture() {
  static std::unique_ptr<TPicture> picture;
  return picture;
}

void RegisterDrawingEditorClasses() {
  RegisterClass(TkxCAD::StaticClass());
  LoadDrawingCursors();
}

// A kind outside 0-26 gives null instead of reading past the table; SelectFigureTool then keeps
// the tool it has.
const char* TkxCAD::FigureKindClassName(Integer kind) {
  return kind >= 0 && kind < 27 ? kFigureKinds[kind] : nullptr;
}

TkxCAD::TkxCAD(TComponent* owner) : TDocView(owner) {
  ProjectFile = new TTxProjectFile(this);
  Active = true;
  TCanvas* c = WindowCanvas();
  // In this mode a second identical stroke restores the pixels below. DrawSnapMarker and
  // DrawCrosshair depend on it to erase without a repaint, and the clear brush set below keeps
  // their shapes from filling the area they enclose.
  c->Pen()->SetMode(pmNotXor);
  // The stored style number is capped at psInsideFrame so that a larger setting cannot be cast to
  // a style beyond it.
  c->Pen()->SetStyle(TPenStyle(std::min<Integer>(Environment().RubberBandStyle, psInsideFrame)));
  c->Pen()->SetColor(TColor(Environment().RubberBandColor));
  c->Brush()->SetStyle(bsClear);
  SetColor(TColor(Environment().BackgroundColor));
  ScaleMode = 0;
  // This edit of zero width takes the keyboard input for the view: focus given to the view is
  // passed on to it, and its key events go to the view's KeyDown.
  KeyEdit = new TEdit(this);
  KeyEdit->SetParent(this);
  KeyEdit->SetBounds(0, 0, 0, KeyEdit->GetHeight());
  KeyEdit->EditsWithTextKeys = false;  // undo, copy and paste of figures come from the menu
  KeyEdit->OnKeyDown = [this](TObject*, Word& key, TShiftState shift) {
    // KeyDown can run code that destroys this view, so the guard is asked before any member is
    // used again. MouseUp, DblClick and RunDrawingCommand follow the same pattern.
    const TControlGuard alive(*this);
    KeyDown(key, shift);
    if (alive.Alive()) ReportInput();
  };
  HandleMessage(WM_SETFOCUS, [this](TMessage&) {
    if (KeyEdit->CanFocus()) KeyEdit->SetFocus();
  });
  LoadDrawingCursors();
  LoadEnvironment();
}

TkxCAD::~TkxCAD() {
  // The documents go before the view does: each lets go of its views.
  SetDocument(nullptr);
}

TTxFigureSet* TkxCAD::GetPage() const {
  TFiguresDoc* d = GetFiguresDoc();
  return d ? d->Page : nullptr;
}

// ---- view operations ----

void TkxCAD::PrepareDC(TCanvas& dc) {
  // ScaleMode is put to 0 before the base class computes, whatever value was left there. The two
  // size methods below do the same, so that all three work on the same basis.
  if (TTxFigureSet* page = GetPage()) page->ScaleMode = 0;
  TDocView::PrepareDC(dc);
}

void TkxCAD::GetPageSize(TPoint& s) {
  if (TTxFigureSet* page = GetPage()) page->ScaleMode = 0;
  TDocView::GetPageSize(s);
}

void TkxCAD::GetPagePixelSize(TPoint& s) {
  if (TTxFigureSet* page = GetPage()) page->ScaleMode = 0;
  TDocView::GetPagePixelSize(s);
}

void TkxCAD::TrackSnap(const TPoint& p) {
  // The old marker must be erased before SnapKind and SnapPoint change, since drawing it again at
  // the same place is what removes it.
  if (SnapKind != 0) DrawSnapMarker();
  TPoint l = p;
  DPtoLPPoint(l);
  SnapKind = 0;
  TFiguresDoc* doc = GetFiguresDoc();
  if (!doc) return;
  TMyList candidates(nullptr);
  doc->CollectItemsNear(l, &candidates);
  // Candidates are tried from the end of the list, and the first one that reports a nonzero kind
  // wins; the rest are not asked. Without a hit SnapKind stays 0 and no marker is drawn.
  for (Integer i = candidates.GetCount() - 1; i >= 0; --i) {
    auto* f = dynamic_cast<TCustomFigure*>(candidates.GetItem(i));
    TFloatPoint pt;
    Byte kind = 0;
    if (f && f->Snap(pt, kind, this, l, Environment().SnapKinds) && kind != 0) {
      SnapKind = kind;
      SnapPoint = pt;
      break;
    }
  }
  if (SnapKind != 0) DrawSnapMarker();
}

// Toggles the marker: one call shows it, the next removes it. Both calls must find the same snap
// point, scroll position, zoom and aperture, or the second shape will not cover the first. Kinds
// outside 1-5 have no marker, though TrackSnap still keeps their point.
void TkxCAD::DrawSnapMarker() {
  if (SnapKind < 1 || SnapKind > 5) return;
  TPoint q = Point(RoundToInt(SnapPoint.X), RoundToInt(SnapPoint.Y));
  LPtoDPPoint(q);
  const Integer a = Environment().Aperture;
  TCanvas* c = WindowCanvas();
  c->Brush()->SetStyle(bsClear);
  switch (SnapKind) {
    case 1:
      c->Rectangle(q.X - a, q.Y - a, q.X + a, q.Y + a);
      break;
    case 2: {
      // Gives a nearly equilateral triangle centred on the point. With a = 10, t is 5.77 rounded
      // to 6, so the base lies 6 below the point, is 20 wide, and the tip is 12 above it.
      const Integer t = RoundToInt(a / std::sqrt(3.0));
      c->Polygon({Point(q.X - a, q.Y + t), Point(q.X + a, q.Y + t), Point(q.X, q.Y - 2 * t)});
      break;
    }
    case 3:
      c->Ellipse(q.X - a, q.Y - a, q.X + a, q.Y + a);
      break;
    case 4:
      c->Ellipse(q.X - a, q.Y - a, q.X + a, q.Y + a);
      c->MoveTo(q.X - a, q.Y - a);
      c->LineTo(q.X + a, q.Y - a);
      break;
    default:
      // The corner order is upper left, upper right, lower left, lower right, so the sides cross
      // in the middle and form an hourglass instead of a square.
      c->Polygon({Point(q.X - a, q.Y - a), Point(q.X + a, q.Y - a), Point(q.X - a, q.Y + a), Point(q.X + a, q.Y + a)});
      break;
  }
  ShowDrawn();
}

void TkxCAD::DrawCrosshair(const TPoint& p) {
  if (Environment().Crosshair == 0) return;
  Integer dx, dy;
  GetCentringOffsets(dx, dy);
  // The client area is widened by the centring offsets on each side, because positions are
  // measured from an origin that these offsets shift.
  const TRect area = Rect(-dx, -dy, ClientWidth() + dx, ClientHeight() + dy);
  TCanvas* c = WindowCanvas();
  auto draw = [&](const TPoint& at) {
    c->MoveTo(area.Left, at.Y);
    c->LineTo(area.Right, at.Y);
    c->MoveTo(at.X, area.Top);
    c->LineTo(at.X, area.Bottom);
  };
  // The old lines go first, at the position where they were drawn. The position is then reset, so
  // a point outside the area only erases and leaves nothing for the next call to remove.
  if (CrosshairShown && PtInRect(area, CrosshairPos)) draw(CrosshairPos);
  CrosshairPos = Point(-100, -100);
  CrosshairShown = false;
  if (PtInRect(area, p)) {
    draw(p);
    CrosshairPos = p;
    CrosshairShown = true;
  }
  ShowDrawn();
}

void TkxCAD::Paint() {
  TDocView::Paint();
  // With this crosshair setting a paint asks for one more paint. The flag marks the second one,
  // which clears it and asks for nothing, so the repaints come in pairs and do not run on
  // endlessly.
  if (Environment().Crosshair == 1 && !RepaintPending) {
    RepaintPending = true;
    Invalidate();
  } else {
    RepaintPending = false;
  }
}

void TkxCAD::ScrollToRect(const TRect& r) {
  TTxFigureSet* page = GetPage();
  if (!page) return;
  page->ScaleMode = 0;
  // The rectangle is scaled to the page's logical units, then turned into device units. The upper
  // left corner found there is the distance still to scroll: at position 100 with d.Left = 40 the
  // new position is 140. Both distances are known before the first scroll, so moving horizontally
  // cannot disturb the vertical one.
  const double f = page->GetScale() / page->ModeScale1;
  TRect d = Rect(RoundToInt(r.Left * f), RoundToInt(r.Top * f), RoundToInt(r.Right * f), RoundToInt(r.Bottom * f));
  LPtoDPRect(d);
  NormalizeRect(d, 0);
  SetHorzPosition(GetHorzPosition() + d.Left);
  SetVertPosition(GetVertPosition() + d.Top);
}

void TkxCAD::ZoomToRect(const TRect& r) {
  TTxFigureSet* page = GetPage();
  const Integer w = std::abs(r.Right - r.Left), h = std::abs(r.Bottom - r.Top);
  if (!Active || !page || w == 0 || h == 0) return;
  // The tighter direction decides, less 0.1 as a margin. An 800 x 600 client area and a 200 x 100
  // rectangle give min(4, 6) - 0.1 = 3.9. A rectangle much larger than the window can make f zero
  // or negative; the size test below then refuses it.
  const double f = std::min(double(ClientWidth()) / w, double(ClientHeight()) / h) - 0.1;
  const double s = page->GetScale();
  TPoint size;
  GetDocument()->GetPageSize(size);
  const Int64 nw = Round(size.X * f), nh = Round(size.Y * f);
  // The zoom is given up unchanged if either side of the page would leave the range 101 to 9999.
  if (nw < 101 || nw > 9999 || nh < 101 || nh > 9999) return;
  Integer dx, dy;
  GetCentringOffsets(dx, dy);
  // The scroll positions and offsets are read before SetScale because the formula below needs
  // their values at the old scale. For r.Left = 150, h0 = 50, dx = 0 and f = 2 the new horizontal
  // position is 400.
  const Integer h0 = GetHorzPosition(), v0 = GetVertPosition();
  page->SetScale(s * f);
  const Int64 hp = Round((r.Left + h0 + dx) * f), vp = Round((r.Top + v0 + dy) * f);
  SetHorzPosition(hp < 1 ? 0 : Integer(hp));
  SetVertPosition(vp < 1 ? 0 : Integer(vp));
  RecordZoom(page->GetScale());
}

// ---- the drawing and its stream ----

void TkxCAD::NewDrawing() {
  HorzScrollBar.Visible = false;
  VertScrollBar.Visible = false;
  BorderStyle = bvNone;
  const double r = 1.0;
  TTxCollectTxSpace* spaces = ProjectFile->GetTxProject()->GetTxSpaces();
  spaces->AddNew();
  // The document just added is taken from the end of the list. If there is none, the view keeps
  // its present document and tool.
  TFiguresDoc* d = spaces->Document(spaces->GetCount() - 1);
  if (!d) return;
  d->Updating = true;
  d->ControlWidth = GetWidth();
  d->ControlHeight = GetHeight();
  d->Page->SetWidth(GetWidth() / r);
  d->Page->SetHeight(GetHeight() / r);
  d->Page->ScaleDenominator = 100;
  d->Page->Landscape = true;
  d->Page->PaperType = 5;
  d->Page->Updating = false;
  // The document takes part in change notices again once it is set up.
  d->Updating = false;
  d->DisplayScale = r;
  SetDocument(d);
  SetTool(TDocItem::StaticClass());
}

void TkxCAD::SaveToStream(TStream& stream) {
  // The project is written plainly first, then the whole stream is read back from position 0 and
  // replaced by its escaped form. Anything already in the stream would be escaped along with it,
  // so callers should pass an empty one.
  WriteProjectStream(stream, ProjectFile);
  stream.SetPosition(0);
  std::string raw(size_t(stream.GetSize()), '\0');
  if (!raw.empty()) stream.ReadBuffer(raw.data(), Integer(raw.size()));
  const std::string escaped = EscapeDrawingStream(raw);
  // Cutting the stream to nothing keeps raw bytes from remaining behind the escaped text.
  stream.SetSize(0);
  stream.SetPosition(0);
  if (!escaped.empty()) stream.WriteBuffer(escaped.data(), Integer(escaped.size()));
}

void LoadDrawingFromStream(TkxCAD* view, TStream& stream) {
  // The old documents are cleared before the new project is read. The stream also serves as
  // working space: its escaped text is overwritten with the raw bytes, so it cannot be loaded a
  // second time from the same contents.
  view->ProjectFile->GetTxProject()->GetTxSpaces()->Clear();
  stream.SetPosition(0);
  std::string text(size_t(stream.GetSize()), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), Integer(text.size()));
  const std::string raw = UnescapeDrawingStream(text);
  stream.SetSize(0);
  stream.SetPosition(0);
  if (!raw.empty()) stream.WriteBuffer(raw.data(), Integer(raw.size()));
  stream.SetPosition(0);
  ReadProjectStream(stream, view->ProjectFile);
  TTxCollectTxSpace* spaces = view->ProjectFile->GetTxProject()->GetTxSpaces();
  // The first document becomes the one shown; a project without documents leaves the view with
  // none.
  view->SetDocument(spaces->GetCount() > 0 ? spaces->Document(0) : nullptr);
  view->SetTool(TDocItem::StaticClass());
}

void TkxCAD::RenderPage(TCanvas& canvas) {
  // The flag is set just for the duration of the drawing. An Exception raised while drawing ends
  // the page early but does not reach the caller, who keeps what was drawn so far. The callers
  // make sure that there is a document.
  Rendering = true;
  try {
    PrepareDCNoScroll(canvas);
    TRect r;
    GetDocument()->GetPageBounds(r);
    GetDocument()->PaintTo(&canvas, this, r);
  } catch (const Exception&) {
  }
  Rendering = false;
}

void TkxCAD::DrawToBitmap(TBitmap& bitmap) {
  if (!GetDocument()) return;
  TPoint s;
  GetPagePixelSize(s);
  if (s.X <= 0 || s.Y <= 0) return;
  bitmap.SetSize(s.X, s.Y);
  // The page is drawn on a bitmap of its own and then copied over in one step. If the page has no
  // size, the caller's bitmap is not touched at all.
  TBitmap work(s.X, s.Y);
  RenderPage(*work.Canvas());
  bitmap.Canvas()->Draw(0, 0, &work);
}

void TkxCAD::SaveAsBitmap(const std::string& fileName) {
  if (!GetDocument()) return;
  std::string name = fileName;
  // The extension is compared without regard to case and appended, not replaced: "plan.bmp" stays
  // as it is, while "plan.jpg" becomes "plan.jpg.BMP".
  if (UpperCase(ExtractFileExt(name)) != ".BMP") name += ".BMP";
  TPoint s;
  GetPagePixelSize(s);
  // A bitmap of at least 1 x 1 is made even for a page without size, so a file is still written.
  TBitmap bitmap(std::max(1, s.X), std::max(1, s.Y));
  RenderPage(*bitmap.Canvas());
  bitmap.SaveToFile(name);
}

// ---- tools and modes ----

void TkxCAD::SelectFigureTool(Integer kind) {
  // An unknown kind or an unregistered class keeps the current tool, but mode 2 is entered in
  // either case.
  if (const char* name = FigureKindClassName(kind))
    if (TClass c = GetClass(name)) SetTool(c);
  SetMode(2);
}

void TkxCAD::InsertPicture(const std::string& fileName) {
  auto picture = std::make_unique<TPicture>();
  const std::string ext = LowerCase(ExtractFileExt(fileName));
  // Icons and GIF pictures are drawn onto a plain bitmap of the same size, so the picture keeps
  // one still image. Other formats are loaded by the picture itself.
  if (ext == ".ico" || ext == ".gif") {
    std::unique_ptr<TGraphic> source;
    if (ext == ".ico")
      source = std::make_unique<TIcon>();
    else
      source = std::make_unique<TGIFImage>();
    source->LoadFromFile(fileName);
    auto bitmap = std::make_unique<TBitmap>(source->GetWidth(), source->GetHeight());
    bitmap->Canvas()->Draw(0, 0, source.get());
    picture->SetGraphic(std::move(bitmap));
  } else {
    picture->LoadFromFile(fileName);
  }
  // The picture is stored before the tool is switched, so it is there when the tool needs it. A
  // loading error leaves by exception before this line, with the earlier pending picture and tool
  // still in place.
  PendingPicture() = std::move(picture);
  if (TClass c = GetClass("TTxPicture")) SetTool(c);
  SetMode(2);
}

void TkxCAD::SetSelectMode(Integer mode) {
  // Other modes are ignored here; SetMode itself can be called for them.
  if (mode == 1 || mode == 3) SetMode(Byte(mode));
}

void TkxCAD::SetAddPointMode(bool on) {
  if (on) {
    AddPointActive = true;
    SetMode(7);
    // The snap kinds belong to the shared environment, so the change reaches other views too, and
    // the old value must be put back on leaving. Calls with true and false have to alternate: a
    // second true would save the temporary value, and a false without an earlier true would
    // restore a value that was not saved.
    SavedSnapKinds = Environment().SnapKinds;
    Environment().SnapKinds = 0x20;
  } else {
    Environment().SnapKinds = SavedSnapKinds;
    AddPointActive = false;
    SetMode(1);
  }
}

// ---- editing the selection ----

void TkxCAD::SortSelectionByStacking() {
  TMyList* sel = GetSelection();
  const Integer n = sel->GetCount();
  // Exchange sort, rearmost figure first. After pass i, place i - 1 holds the rearmost of the
  // remaining figures: with A behind B behind C, the order C, A, B becomes A, C, B and then A, B,
  // C. Clones made in this order can be stacked like their sources. Pairs with an item that is not
  // a figure are not exchanged.
  for (Integer i = 1; i < n; ++i)
    for (Integer j = i; j < n; ++j) {
      auto* a = dynamic_cast<TCustomFigure*>(sel->GetItem(i - 1));
      auto* b = dynamic_cast<TCustomFigure*>(sel->GetItem(j));
      if (a && b && b->IsBehind(a)) std::swap(sel->Items[size_t(i - 1)], sel->Items[size_t(j)]);
    }
}

void TkxCAD::GroupFigures() {
  TFiguresDoc* doc = GetFiguresDoc();
  TMyList* sel = GetSelection();
  const auto& ask = FigureDialogHooks().MakeBlock;
  if (!doc || sel->GetCount() == 0 || !ask) return;
  TMakeBlockChoice choice;
  if (!ask(choice)) return;
  double k;
  // The scale is parsed before anything is sorted or built, so text that is not a number ends the
  // command without a trace.
  if (!TryStrToFloat(Trim(choice.ScaleText), k, TRegionalSettings::Chinese())) return;
  SortSelectionByStacking();
  TRect u;
  std::unique_ptr<TTxBlock> block(NewBlockOfSelection(u, false));
  if (!block) return;
  TTxBlock* b = block.get();
  // The document takes the block over here; b is kept because the smart pointer is empty after
  // release.
  doc->InsertItem(block.release(), Point(u.Left, u.Top), this);
  doc->NotifyFigureAdded(b);
  b->SetScale(k);
  // SaveUndo is given 1 after figures were added, 2 before attributes change, and 3 after a new
  // figure has taken the place of others. Select with false starts a fresh selection, with true it
  // adds to the present one.
  if (choice.KeepSources) {
    Select(b, false);
    SaveUndo(1);
  } else {
    for (TCustomFigure* f : SelectedFigures(*sel)) doc->DeleteFigure(f);
    Select(b, true);
    SaveUndo(3);
    Select(b, false);
  }
  doc->SetModified(true);
}

void TkxCAD::UngroupFigures() {
  TMyList* sel = GetSelection();
  if (sel->GetCount() != 1) return;
  // Only a single selected set is taken apart. The drawing page is a figure set as well and must
  // be left whole.
  if (auto* set = dynamic_cast<TCustomFigureSet*>(sel->First()); set && !set->IsDrawingPage()) set->Explode(this);
}

void TkxCAD::CombineFigures(Byte mode) {
  TFiguresDoc* doc = GetFiguresDoc();
  TMyList* sel = GetSelection();
  const auto& make = FigureDialogHooks().NewComboFigure;
  if (!doc || sel->GetCount() < 2 || !make) return;
  const std::vector<TCustomFigure*> figures = SelectedFigures(*sel);
  // A selection holding something other than a figure, or a figure outside the kinds listed below,
  // cancels the command before anything changes.
  if (Integer(figures.size()) != sel->GetCount()) return;
  for (TCustomFigure* f : figures)
    if (!IsKindOf(f, {"TCustomWdbxFigure", "TCircle", "TEllipse", "TmyRoundRect", "TComboFigure"})) return;
  TRect u;
  UnionOfBounds(*sel, u);
  std::unique_ptr<TCustomFigureSet> combo(make(mode));
  if (!combo) return;
  // The new set takes the full chain scale of the first figure, and its size is given in its own
  // units: bounds 200 wide at a chain scale of 2 make a Width of 100.
  combo->SetScale(figures.front()->GetChainScale());
  combo->Width = (u.Right - u.Left) / combo->GetScale();
  combo->Height = (u.Bottom - u.Top) / combo->GetScale();
  // Clones are added from the last selected to the first, and the selection is not sorted by
  // stacking beforehand. Each clone is shifted by the corner of the bounds, so that positions
  // count from the set's own corner. The originals are deleted only after this loop.
  for (auto it = figures.rbegin(); it != figures.rend(); ++it) {
    TCustomFigure* clone = CloneOf(*it);
    if (!clone) continue;
    combo->AddFigure(clone);
    clone->MoveBy(this, -u.Left, -u.Top);
  }
  for (TCustomFigure* f : figures) doc->DeleteFigure(f);
  TCustomFigureSet* c = combo.get();
  doc->InsertItem(combo.release(), Point(u.Left, u.Top), this);
  doc->NotifyFigureAdded(c);
  // Inside the page, the page's scale applies as well, so it is divided out. A chain scale of 3 on
  // a page scaled by 2 leaves 1.5, and the set is still drawn at 3.
  c->SetScale(c->GetScale() / doc->Page->GetScale());
  Select(c, true);
  SaveUndo(3);
  Select(c, false);
  doc->SetModified(true);
}

void TkxCAD::CopyObject() {
  TFiguresDoc* doc = GetFiguresDoc();
  TMyList* sel = GetSelection();
  if (!doc || sel->GetCount() == 0) return;
  SortSelectionByStacking();
  for (Integer i = 0; i < sel->GetCount(); ++i) {
    auto* f = dynamic_cast<TCustomFigure*>(sel->GetItem(i));
    TCustomFigure* clone = f ? CloneOf(f) : nullptr;
    if (!clone) continue;
    // The clone takes the place of its source in the selection, at the same index, so the count
    // stays the same and the loop meets each entry once: A, B becomes A', B and then A', B'. If
    // cloning fails, the source stays selected.
    Deselect(f);
    doc->InsertItem(clone, Point(0, 0), this);
    sel->Insert(i, clone);
  }
  SetMode(9);
  // The hint asks for a base point first; after that the left button copies and the right button
  // finishes.
  SetHint("先选择基点,之后左键复制对象,右键结束");
}

void TkxCAD::MoveSelectionBy(bool copy) {
  if (GetSelection()->GetCount() == 0) return;
  TMoveCopyFigures form(nullptr);
  if (!copy) form.SetCaption("平移");
  if (form.ShowModal() != mrOk) return;
  // Sorting matters only for copies, whose stacking follows the order in which they are made. A
  // plain move leaves the selection order alone.
  if (copy) SortSelectionByStacking();
  MoveSelection(this, form, copy);
}

void TkxCAD::MoveCopy() { MoveSelectionBy(true); }
void TkxCAD::MoveObject() { MoveSelectionBy(false); }

void TkxCAD::ZoomObject() {
  TMyList* sel = GetSelection();
  if (sel->GetCount() == 0) return;
  std::string text;
  if (!InputQuery("输入", "请输入缩放系数:", text)) return;
  double f;
  if (!TryStrToFloat(Trim(text), f, TRegionalSettings::Chinese())) return;
  for (TCustomFigure* fig : SelectedFigures(*sel)) {
    // The area at the old size is invalidated before the scale changes; afterwards the figure no
    // longer knows it. The factor multiplies the present scale, so 1.5 on a figure at 2 gives 3.
    fig->Invalidate();
    fig->SetScale(fig->GetScale() * f);
  }
}

void TkxCAD::ArrayObjects() {
  TFiguresDoc* doc = GetFiguresDoc();
  TMyList* sel = GetSelection();
  const auto& ask = FigureDialogHooks().ArrayFigures;
  if (!doc || sel->GetCount() == 0 || !ask) return;
  TArrayChoice choice;
  if (!ask(choice)) return;
  SortSelectionByStacking();
  // Text that is not a number raises an exception, which ends the command silently. In both
  // layouts the numbers are parsed before the first clone is made, so bad input adds nothing to
  // the page.
  try {
    const std::vector<TCustomFigure*> figures = SelectedFigures(*sel);
    if (figures.empty()) return;
    std::vector<TCustomFigure*> made;
    auto place = [&](TCustomFigure* clone) {
      doc->InsertItem(clone, Point(0, 0), this);
      doc->NotifyFigureAdded(clone);
      made.push_back(clone);
    };
    if (choice.Kind == 0) {
      const Integer rows = StrToInt(Trim(choice.Rows)), cols = StrToInt(Trim(choice.Cols));
      // Distances are typed in display units. With a page scale of 2 and a display scale of 1, a
      // distance of 10 moves the clones by 20.
      const double toLogical = doc->Page->GetScale() / doc->DisplayScale;
      const double rd = StrToFloat(Trim(choice.RowDistance)) * toLogical;
      const double cd = StrToFloat(Trim(choice.ColDistance)) * toLogical;
      for (TCustomFigure* f : figures)
        for (Integer r = 0; r < rows; ++r)
          for (Integer c = 0; c < cols; ++c) {
            // The source itself fills the first cell, so 2 rows and 3 columns add five clones for
            // each figure.
            if (r == 0 && c == 0) continue;
            TCustomFigure* clone = CloneOf(f);
            if (!clone) continue;
            clone->MoveBy(this, c * cd, r * rd);
            place(clone);
          }
    } else {
      const Integer n = choice.Count;
      if (n <= 1) return;
      TFloatPoint centreLocal, centre;
      // The typed centre is converted through the first figure: from display to its local
      // coordinates, and from there to world coordinates, in which the bounds are also given.
      figures.front()->FromDisplayPoint({StrToFloat(Trim(choice.CentreX)), StrToFloat(Trim(choice.CentreY))},
                                        centreLocal);
      figures.front()->LocalToWorld(centreLocal.X, centreLocal.Y, centre);
      Integer a = StrToInt(Trim(choice.AngleText));
      const bool negative = a < 0;
      while (a < 0) a += 360;
      while (a > 360) a -= 360;
      // A full circle is divided by the count, because its last place would fall on the source:
      // 360 with 4 gives 90, 180 and 270. A smaller arc has a figure at both ends: 90 with 4 gives
      // 30, 60 and 90.
      double step = a == 360 ? double(a) / n : double(a) / (n - 1);
      if (negative) step = -step;
      TRect u;
      UnionOfBounds(*sel, u);
      const TFloatPoint k = {(u.Left + u.Right) / 2.0, (u.Top + u.Bottom) / 2.0};
      std::unique_ptr<TTxBlock> block;
      if (choice.Rotate) {
        // For turned copies the figures are gathered once in a template block, which is cloned for
        // each place. Without turning, each figure is merely shifted and no block is needed.
        block = std::make_unique<TTxBlock>(nullptr);
        block->SetScale(doc->Page->GetScale());
        block->SetFrameSize((u.Right - u.Left) / block->GetScale(), (u.Bottom - u.Top) / block->GetScale());
        for (TCustomFigure* f : figures) {
          TCustomFigure* clone = CloneOf(f);
          if (!clone) continue;
          block->AddFigure(clone);
          clone->MoveBy(this, -u.Left, -u.Top);
        }
        // While gathering, the block carried the page's scale itself. With the page as its owner
        // that scale comes from the page, so its own becomes 1. The block is not put into the
        // page's list and still belongs to the smart pointer.
        block->Scale = 1.0;
        block->OwnerSet = doc->Page;
        block->SetDocument(doc);
      }
      for (Integer i = 1; i < n; ++i) {
        const double angle = i * step;
        const TFloatPoint q = RotatePointAbout(centre, k, angle * kPi / 180);
        if (!block) {
          for (TCustomFigure* f : figures) {
            TCustomFigure* clone = CloneOf(f);
            if (!clone) continue;
            clone->MoveBy(this, q.X - k.X, q.Y - k.Y);
            place(clone);
          }
          continue;
        }
        std::unique_ptr<TTxBlock> t(dynamic_cast<TTxBlock*>(block->Clone()));
        if (!t) continue;
        t->MoveBy(this, q.X - k.X, q.Y - k.Y);
        // This is the way from the centre of the bounds to their upper left corner, turned by the
        // angle. For bounds of 40 x 20 at 180 degrees, (-20, -10) becomes (20, 10), so the block's
        // origin lies to the lower right of q.
        const TFloatPoint half =
            RotateVector({(u.Left - u.Right) / 2.0, (u.Top - u.Bottom) / 2.0}, angle * kPi / 180);
        TFloatPoint origin;
        t->WorldToLocal(q.X + half.X, q.Y + half.Y, origin);
        t->Origin = origin;
        t->Angle = angle;
        TTxCollectFigure* members = t->CurrentList;
        // The block is taken apart again, so the result is separate figures. Each pass removes the
        // first entry, which ends the loop. The block must outlive it, because each figure takes
        // over the block's placement after it has joined the page.
        while (members->GetCount() > 0) {
          auto* m = dynamic_cast<TCustomFigure*>(members->GetItem(0));
          if (!m) {
            members->Delete(0);
            continue;
          }
          members->Remove(m);  // the page's list takes it over from the block
          place(m);
          m->ApplyPlacement(t.get());
          m->Changed();
        }
      }
    }
    Select(nullptr, false);
    for (TCustomFigure* f : made) Select(f, true);
    // A grid of one cell makes no clones and records no undo step.
    if (choice.Kind != 0 || !made.empty()) SaveUndo(1);
  } catch (const Exception&) {
  }
}

void TkxCAD::MirrorObject() {
  // An earlier mirror still waiting is dropped first, even when nothing is selected now.
  SetPendingBlock(nullptr);
  TMyList* sel = GetSelection();
  if (sel->GetCount() == 0) return;
  auto* block = new TTxBlock(nullptr);
  MirrorSources.Clear();
  for (TCustomFigure* f : SelectedFigures(*sel)) {
    TCustomFigure* clone = CloneOf(f);
    if (!clone) continue;
    block->AddFigure(clone);
    // The source is recorded only if its clone went into the block, so both hold the same figures.
    // The selection is cleared at the end because the sources are read from it.
    MirrorSources.Add(f);
  }
  SetPendingBlock(block);
  SetTool(nullptr);
  Select(nullptr, false);
}

void TkxCAD::AlignFigures() {
  if (GetSelection()->GetCount() == 0) return;
  TItemAlign form(nullptr);
  if (form.ShowModal() != mrOk) return;
  // The index of RadioGroup2 goes first and that of RadioGroup1 second; exchanging them would mix
  // up the two choices.
  AlignSelection(this, form.RadioGroup2->GetItemIndex(), form.RadioGroup1->GetItemIndex());
}

void TkxCAD::BringToFront() {
  TDocument* doc = GetDocument();
  if (!doc) return;
  // Going forward, the last selected figure ends up on top. With A, B selected, B lies above A.
  for (TCustomFigure* f : SelectedFigures(*GetSelection())) doc->BringToFront(f);
}

void TkxCAD::SendToBack() {
  TDocument* doc = GetDocument();
  if (!doc) return;
  const std::vector<TCustomFigure*> figures = SelectedFigures(*GetSelection());
  // Going backward keeps that same order at the back: B is sent first, then A, which ends up
  // rearmost with B above it.
  for (auto it = figures.rbegin(); it != figures.rend(); ++it) doc->SendToBack(*it);
}

// ---- properties ----

void TkxCAD::EditProperties() {
  TFiguresDoc* doc = GetFiguresDoc();
  TMyList* sel = GetSelection();
  if (!doc || sel->GetCount() == 0) return;
  doc->Page->ScaleMode = 0;
  if (sel->GetCount() == 1) {
    if (auto* item = dynamic_cast<TDocItem*>(sel->First())) item->ShowProperties(this);
  } else {
    EditMultiFigureProperties();
  }
  doc->SetModified(true);
}

void TkxCAD::EditMultiFigureProperties() {
  // The multi-figure form of the figure kinds records the undo step, asks and applies.
  const auto& edit = FigureDialogHooks().EditMultiFigureProperties;
  if (GetDocument() && GetSelection()->GetCount() > 0 && edit) edit(this);
}

void TkxCAD::SetPenStyle() {
  TDocument* doc = GetDocument();
  if (!doc || GetSelection()->GetCount() == 0) return;
  TPenStyleDialog form(nullptr);
  if (form.ShowModal() != mrOk) return;
  // The step is saved after the dialog is confirmed and before the first change, so it holds the
  // old attributes and a cancelled dialog leaves none. The width, fill and font commands keep this
  // order.
  SaveUndo(2);
  const TPenStyle style = form.PenStyleView1->GetPenStyle();
  for (TCustomFigure* f : SelectedFigures(*GetSelection())) f->Pen.SetStyle(style);
  Update(nullptr, uhInvalidateList, nullptr);
  doc->SetModified(true);
}

void TkxCAD::SetPenWidth() {
  TDocument* doc = GetDocument();
  if (!doc || GetSelection()->GetCount() == 0) return;
  std::string text = "1";
  if (!InputQuery("请求数据", "请输入线宽：", text)) return;
  Integer width;
  // Only whole numbers are accepted; "1.5" ends the command with no change and no undo step.
  if (!TryStrToInt(Trim(text), width)) return;
  SaveUndo(2);
  for (TCustomFigure* f : SelectedFigures(*GetSelection())) f->Pen.SetWidth(width);
  Update(nullptr, uhInvalidateList, nullptr);
  doc->SetModified(true);
}

void TkxCAD::SetBrushStyle() {
  TDocument* doc = GetDocument();
  const auto& choose = FigureDialogHooks().RunFillDialog;
  const std::vector<TCustomFigure*> figures = SelectedFigures(*GetSelection());
  if (!doc || figures.empty() || !choose) return;
  TFillChoice fill;
  TCustomFigure* first = figures.front();
  std::unique_ptr<TTxBlock> preset;
  if (auto* own = dynamic_cast<TTxBlock*>(first->FillBlock)) {
    preset.reset(dynamic_cast<TTxBlock*>(own->Clone()));
    // The clone stands outside the figure, so the figure's chain scale is multiplied in to show
    // the pattern at its size on the page: 0.5 under a chain scale of 4 becomes 2.
    if (preset) preset->Scale *= first->GetChainScale();
    fill.Block = preset.get();
  } else {
    fill.Style = first->Brush.GetStyle();
    fill.Color = first->Brush.GetColor();
  }
  // The block in the answer is taken into ownership before the result is tested, so it is freed
  // after a cancel too. It and the preset live until the function returns, which keeps fill.Block
  // valid for each figure in the loop.
  const bool ok = choose(fill);
  // The answer's block is the caller's, like the preset one.
  std::unique_ptr<TTxBlock> chosen(fill.Block != preset.get() ? fill.Block : nullptr);
  if (!ok) return;
  SaveUndo(2);
  for (TCustomFigure* f : figures) {
    f->SetFillBlock(fill.Block);
    f->Brush.SetColor(fill.Color);
    f->Brush.SetStyle(fill.Style);
  }
  Update(nullptr, uhInvalidateList, nullptr);
  doc->SetModified(true);
}

void TkxCAD::SetFont() {
  TDocument* doc = GetDocument();
  const TFigureDialogHooks& kinds = FigureDialogHooks();
  const std::vector<TCustomFigure*> figures = SelectedFigures(*GetSelection());
  if (!doc || figures.empty() || !kinds.RunFontDialog || !kinds.TextFont || !kinds.SetTextFont) return;
  // The dialog shows the font of the first selected figure that has a text, at its scale.
  TMyFont font;
  for (TCustomFigure* f : figures)
    if (TMyFont* own = kinds.TextFont(f)) {
      font.Assign(own);
      // The height is shown as it appears on the page: 3 at a figure scale of 2 becomes 6 in the
      // dialog.
      font.Height *= f->GetScale();
      break;
    }
  if (!kinds.RunFontDialog(font)) return;
  SaveUndo(2);
  for (TCustomFigure* f : figures)
    if (kinds.TextFont(f)) kinds.SetTextFont(f, font);
  Update(nullptr, uhInvalidateList, nullptr);
  doc->SetModified(true);
}

void TkxCAD::Redo() {
  // Redoing can exchange figures on the page, so the selection lets go of them beforehand.
  Select(nullptr, false);
  if (TTxFigureSet* page = GetPage()) page->Redo(this);
}

// ---- the embedded-drawing interface ----

void TkxCAD::LoadDrawingFromEscapedStream(TStream& stream) {
  // A drawing in a document shows its page without scroll bars or border, as a new one does
  // (the control's stored record keeps only its place and size).
  HorzScrollBar.Visible = false;
  VertScrollBar.Visible = false;
  BorderStyle = bvNone;
  LoadDrawingFromStream(this, stream);
}

bool TkxCAD::DrawingClipboardHasFigures() const { return ClipboardHasFigures(); }

bool TkxCAD::DrawingReturnsToSelect() const { return Environment().ReturnToSelect; }

bool TkxCAD::DrawingCanUndo() const {
  TTxFigureSet* page = GetPage();
  return page && !page->UndoList.empty();
}

bool TkxCAD::DrawingCanRedo() const {
  TTxFigureSet* page = GetPage();
  return page && !page->RedoList.empty();
}

void TkxCAD::ResizeDrawingPage(Integer width, Integer height) {
  TTxFigureSet* page = GetPage();
  TFiguresDoc* doc = GetFiguresDoc();
  if (!page || !doc) return;
  // Both sides are set within one update, and a single refresh and a single notice to the views
  // follow for the two changes.
  WithUpdating(*page, [&] {
    page->SetWidth(width);
    page->SetHeight(height);
  });
  page->Refresh();
  doc->UpdateAllViews(this, uhPageChanged, nullptr);
}

void TkxCAD::ReportInput() {
  // The callback is optional. It comes last in each input path, so it sees the state after the
  // input was handled.
  if (OnDrawingInput) OnDrawingInput();
}

void TkxCAD::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  const TControlGuard alive(*this);
  TDocView::MouseUp(button, shift, x, y);
  if (alive.Alive()) ReportInput();
}

void TkxCAD::DblClick() {
  const TControlGuard alive(*this);
  TDocView::DblClick();
  if (alive.Alive()) ReportInput();
}

namespace {

using TPlainCommand = void (TkxCAD::*)();
// Maps command names to methods without arguments. The names are compared exactly, case included,
// and an entry here is all that such a command needs. One with an argument needs both an entry in
// the list below and a branch in RunCommand; with the list entry alone it would be accepted and do
// nothing.
const std::pair<const char*, TPlainCommand> kPlainCommands[] = {
    {"GroupFigures", &TkxCAD::GroupFigures},   {"UngroupFigures", &TkxCAD::UngroupFigures},
    {"CopyObject", &TkxCAD::CopyObject},       {"MoveCopy", &TkxCAD::MoveCopy},
    {"MoveObject", &TkxCAD::MoveObject},       {"ZoomObject", &TkxCAD::ZoomObject},
    {"ArrayObjects", &TkxCAD::ArrayObjects},   {"MirrorObject", &TkxCAD::MirrorObject},
    {"SetPenStyle", &TkxCAD::SetPenStyle},     {"SetPenWidth", &TkxCAD::SetPenWidth},
    {"SetBrushStyle", &TkxCAD::SetBrushStyle}, {"SetFont", &TkxCAD::SetFont},
    {"AlignFigures", &TkxCAD::AlignFigures},   {"BringToFront", &TkxCAD::BringToFront},
    {"SendToBack", &TkxCAD::SendToBack},       {"EditProperties", &TkxCAD::EditProperties},
    {"Redo", &TkxCAD::Redo},                   {"Undo", &TkxCAD::Undo},
    {"DeleteSelection", &TkxCAD::DeleteSelection}, {"CutSelection", &TkxCAD::CutSelection},
    {"CopySelection", &TkxCAD::CopySelection}, {"PasteFromClipboard", &TkxCAD::PasteFromClipboard},
    {"SelectAll", &TkxCAD::SelectAll}};
// The commands with an argument.
const char* const kArgumentCommands[] = {"SelectFigureTool", "SetMode", "SetSelectMode",
                                         "CombineFigures", "SetAddPointMode"};

bool IsCommandName(const std::string& name) {
  for (const auto& [n, command] : kPlainCommands)
    if (name == n) return true;
  for (const char* n : kArgumentCommands)
    if (name == n) return true;
  return false;
}

}  // namespace

bool TkxCAD::ChangesNothing(const std::string& name) {
  // Lists what a read-only drawing still allows. A command not named here is refused there, which
  // also covers tool and mode changes and newly added commands.
  return name == "CopySelection" || name == "SelectAll";
}

bool TkxCAD::RunDrawingCommand(const std::string& name, Integer argument) {
  // The result tells whether the name is known, not whether the command ran: a refused command
  // also returns true, so the caller does not look for another handler.
  if (!IsCommandName(name)) return false;
  // A read-only drawing refuses every command that may change it, as a read-only document
  // refuses an edit: with the system beep.
  if (IsReadOnlyView() && !ChangesNothing(name)) {
    MessageBeep(0);
    return true;
  }
  const TControlGuard alive(*this);
  RunCommand(name, argument);
  if (alive.Alive()) ReportInput();
  return true;
}

void TkxCAD::RunCommand(const std::string& name, Integer argument) {
  // A plain command returns straight from the loop, so the view is not used again here even if the
  // command destroyed it.
  for (const auto& [n, command] : kPlainCommands)
    if (name == n) return (this->*command)();
  // Modes are cut to a byte, so just the low eight bits of the argument count: 258 acts as 2. For
  // SetAddPointMode any nonzero argument means on.
  if (name == "SelectFigureTool") SelectFigureTool(argument);
  else if (name == "SetMode") SetMode(Byte(argument));
  else if (name == "SetSelectMode") SetSelectMode(argument);
  else if (name == "CombineFigures") CombineFigures(Byte(argument));
  else if (name == "SetAddPointMode") SetAddPointMode(argument != 0);
}

}  // namespace kx
