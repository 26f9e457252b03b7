#pragma once
// What a rich-text document asks of a drawing control embedded in it, for layers that cannot
// name the drawing editor's class: the control made by class name ("TkxCAD") is cast to this
// interface. The drawing's stream travels as escaped text (no bytes 00, 0A, 0D).
#include <functional>
#include <string>
#include <unordered_set>

#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

namespace kx {

class TBitmap;

class TEmbeddedDrawingControl {
 public:
  TEmbeddedDrawingControl() { Unvisited().insert(this); }
  TEmbeddedDrawingControl(const TEmbeddedDrawingControl&) = delete;
  TEmbeddedDrawingControl& operator=(const TEmbeddedDrawingControl&) = delete;
  virtual ~TEmbeddedDrawingControl() { Unvisited().erase(this); }
  // The drawing controls made since a document last looked them over for a drawing to build: an
  // edit looks over its document only when there are some, so a keystroke does not walk every
  // item of a long contract.
  static std::unordered_set<TEmbeddedDrawingControl*>& Unvisited() {
    static auto* controls = new std::unordered_set<TEmbeddedDrawingControl*>;  // outlives every control
    return *controls;
  }
  void MarkVisited() { Unvisited().erase(this); }
  // A new empty drawing of the control's size (size and parent set first).
  virtual void StartNewDrawing() = 0;
  // The drawing as escaped bytes; its reading back (read errors are raised).
  virtual void SaveDrawingToStream(TStream& stream) = 0;
  virtual void LoadDrawingFromEscapedStream(TStream& stream) = 0;
  // 1 while the document paints the control on the screen, 0 while it prints it into a bitmap.
  virtual void SetDrawingOnScreen(Byte value) = 0;
  // The drawing's page as it prints (upright, without the screen's grid), in a bitmap of the
  // page's size; a control that leaves the bitmap empty prints as its window paints it.
  virtual void DrawPrintedPage(TBitmap& /*bitmap*/) {}
  // The drawing commands by their names: "GroupFigures", "UngroupFigures", "CopyObject",
  // "MoveCopy", "MoveObject", "ZoomObject", "ArrayObjects", "MirrorObject", "SetPenStyle",
  // "SetPenWidth", "SetBrushStyle", "SetFont", "AlignFigures", "BringToFront", "SendToBack",
  // "EditProperties", "Redo", "Undo", "DeleteSelection", "CutSelection", "CopySelection",
  // "PasteFromClipboard", "SelectAll"; those with an argument: "SelectFigureTool" (kind),
  // "SetMode" (mode), "SetSelectMode" (mode), "CombineFigures" (mode), "SetAddPointMode" (0 or
  // 1). False for a name that is none of them.
  virtual bool RunDrawingCommand(const std::string& name, Integer argument = 0) = 0;
  virtual void InsertDrawingPicture(const std::string& fileName) = 0;
  // The view state the editor reads: the edit mode (0-10), whether a tool is current, whether
  // there is a drawing, and the number of selected figures.
  virtual Integer DrawingMode() const = 0;
  virtual bool DrawingHasTool() const = 0;
  virtual bool DrawingHasDocument() const = 0;
  virtual Integer DrawingSelectionCount() = 0;
  // Whether the clipboard holds figures, and whether the select tool selects and moves (the
  // drawing settings' return-to-select); the right-click menu reads both.
  virtual bool DrawingClipboardHasFigures() const = 0;
  virtual bool DrawingReturnsToSelect() const = 0;
  // Whether the drawing's own undo and redo have a step to replay.
  virtual bool DrawingCanUndo() const = 0;
  virtual bool DrawingCanRedo() const = 0;
  // The page takes a new size (the control was resized in the document); the views repaint.
  virtual void ResizeDrawingPage(Integer width, Integer height) = 0;
  // Called after the drawing handled a key, a release of a mouse button, a double click or a
  // command (RunDrawingCommand), any of which may have changed its figures: the document that
  // holds the drawing stores it then.
  std::function<void()> OnDrawingInput;
  // Answers whether the document that holds the drawing is read-only: its figures are then
  // shown, picked and copied, but no input or command changes them (a refused one beeps).
  std::function<bool()> IsDrawingReadOnly;
};

}  // namespace kx
