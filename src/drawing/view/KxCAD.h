#pragma once
// TkxCAD: the drawing editor that a rich-text document embeds as a control item. A drawing view
// that owns its drawing project, shows the project's first document, and offers the drawing
// commands of the program: figure tools and modes, grouping, combining, copying, moving,
// scaling, arrays, mirroring, aligning, stacking, properties, line, fill and font styles, undo
// and redo, object snap with its marker, the crosshair, rendering into a bitmap and the drawing
// stream kept as escaped text in the document.
//
// The rich-text editor creates it by class name ("TkxCAD", RegisterDrawingEditorClasses); for a
// new drawing it sets the control's size and parent and calls NewDrawing; it keeps the bytes of
// SaveToStream as the text of the drawing's item and rebuilds the drawing with
// LoadDrawingFromStream.
#include <memory>
#include <string>

#include "drawing/project/FiguresDoc.h"
#include "platform/controls/EmbeddedDrawing.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Picture.h"

namespace kx {

class TBitmap;

class TkxCAD : public TDocView, public TEmbeddedDrawingControl {
  KX_CLASS(TkxCAD)

 public:
  explicit TkxCAD(TComponent* owner);
  ~TkxCAD() override;

  TPoint CrosshairPos = Point(-100, -100);  // device position of the drawn crosshair
  bool Rendering = false;       // the page is being rendered into a bitmap (no grid)
  bool RepaintPending = false;  // a follow-up full repaint was asked for (crosshair mode)
  Byte SavedSnapKinds = 0;      // the environment's snap kinds while adding vertices
  bool AddPointActive = false;
  TEdit* KeyEdit;               // zero-width child that takes the keyboard focus
  TTxProjectFile* ProjectFile;  // owned
  // Set by the document's control item: 1 while the drawing paints on the screen, 0 while it is
  // printed into a bitmap.
  Byte OnScreen = 1;
  void SetOnScreenFlag(Byte value) { OnScreen = value; }

  // The figure class of a tool kind 0-26 ("TFigPoint" ... "TmyTadiao"); nullptr for others.
  static const char* FigureKindClassName(Integer kind);

  // ---- view operations ----
  void PrepareDC(TCanvas& dc) override;
  void GetPageSize(TPoint& s) override;
  void GetPagePixelSize(TPoint& s) override;
  void TrackSnap(const TPoint& p) override;
  void DrawCrosshair(const TPoint& p) override;
  void DrawSnapMarker() override;
  void ScrollToRect(const TRect& r) override;
  void ZoomToRect(const TRect& r) override;
  bool IsDrawingEditor() const override { return true; }
  bool RenderingToBitmap() const override { return Rendering; }
  // The document that holds the drawing is read-only (IsDrawingReadOnly).
  bool IsReadOnlyView() const override { return IsDrawingReadOnly && IsDrawingReadOnly(); }

  // ---- the drawing and its stream ----
  void NewDrawing();
  // The project as a component resource, escaped for a document's text; the stream holds only
  // the escaped bytes afterwards, its position at the end.
  void SaveToStream(TStream& stream);
  // The page, upright and without grid, in a bitmap of the page's pixel size.
  void DrawToBitmap(TBitmap& bitmap);
  // The page as a Windows bitmap file; ".BMP" is appended to another extension.
  void SaveAsBitmap(const std::string& fileName);

  // ---- tools and modes ----
  void SelectFigureTool(Integer kind);
  void InsertPicture(const std::string& fileName);
  void SetSelectMode(Integer mode);
  void SetAddPointMode(bool on);

  // ---- editing the selection ----
  void GroupFigures();
  void UngroupFigures();
  void CombineFigures(Byte mode);
  void CopyObject();
  void MoveCopy();
  void MoveObject();
  void ZoomObject();
  void ArrayObjects();
  void MirrorObject();
  void AlignFigures();
  void BringToFront();
  void SendToBack();

  // ---- properties ----
  void EditProperties();
  void EditMultiFigureProperties();
  void SetPenStyle();
  void SetPenWidth();
  void SetBrushStyle();
  void SetFont();
  void Redo();

  // ---- what the rich-text document asks of it ----
  void StartNewDrawing() override { NewDrawing(); }
  void SaveDrawingToStream(TStream& stream) override { SaveToStream(stream); }
  void LoadDrawingFromEscapedStream(TStream& stream) override;
  void SetDrawingOnScreen(Byte value) override { SetOnScreenFlag(value); }
  void DrawPrintedPage(TBitmap& bitmap) override { DrawToBitmap(bitmap); }
  bool RunDrawingCommand(const std::string& name, Integer argument = 0) override;
  void InsertDrawingPicture(const std::string& fileName) override { InsertPicture(fileName); }
  Integer DrawingMode() const override { return Mode; }
  bool DrawingCanUndo() const override;
  bool DrawingCanRedo() const override;
  bool DrawingHasTool() const override { return Tool != nullptr; }
  bool DrawingHasDocument() const override { return GetDocument() != nullptr; }
  Integer DrawingSelectionCount() override { return GetSelection()->GetCount(); }
  bool DrawingClipboardHasFigures() const override;
  bool DrawingReturnsToSelect() const override;
  void ResizeDrawingPage(Integer width, Integer height) override;

  TFiguresDoc* GetFiguresDoc() const { return dynamic_cast<TFiguresDoc*>(GetDocument()); }
  TTxFigureSet* GetPage() const;

 protected:
  void Paint() override;
  // The inputs that may change the figures end with the drawing's input report.
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DblClick() override;

 private:
  // Orders the selection from back to front (the figure drawn first comes first).
  void SortSelectionByStacking();
  // OnDrawingInput, when set.
  void ReportInput();
  // Whether a command of that name leaves the figures as they are (copying, selecting): the
  // commands a read-only drawing runs.
  static bool ChangesNothing(const std::string& name);
  // RunDrawingCommand of a known name, without the check and the report.
  void RunCommand(const std::string& name, Integer argument);
  void MoveSelectionBy(bool copy);
  // The page rendered into Canvas (a bitmap of the page's pixel size); painting errors are
  // swallowed.
  void RenderPage(TCanvas& canvas);
};

// Rebuilds View's drawing from the escaped bytes of Stream (SaveToStream's form) and shows its
// first document. Read errors reach the caller.
void LoadDrawingFromStream(TkxCAD* view, TStream& stream);

// The picture that the next placed picture figure takes over (InsertPicture fills it).
std::unique_ptr<TPicture>& PendingPicture();

// Registers TkxCAD by name (the document's control items create it so) and the editor's screen
// cursors 1-8.
void RegisterDrawingEditorClasses();

}  // namespace kx
