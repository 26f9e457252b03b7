#pragma once
// The private messages of the editor family and the event records posted with 0x040F. A cell
// editor, a cell document or a table cannot act on the host document while it is itself being
// changed or freed, so it posts a record to the editor that shows the root document; the editor
// runs the record when the message loop delivers it. The message queue owns a posted record and
// frees it after the handler has run (or when the window goes first).
#include <memory>

#include "platform/controls/Controls.h"
#include "platform/rtl/Types.h"

namespace kx {

enum : Cardinal {
  WM_KX_CELLACTION = 0x040A,   // to a cell editor: cell action kind 4 to 7
  WM_KX_CELLUNDO = 0x040B,     // to a cell editor: undo
  WM_KX_CELLREDO = 0x040C,     // to a cell editor: redo
  WM_KX_DEFERREDUNDO = 0x040D, // free the in-place editor, then undo
  WM_KX_DEFERREDREDO = 0x040E, // free the in-place editor, then redo
  WM_KX_POSTEDEVENT = 0x040F,  // WParam: the event record
  WM_KX_BEGINDRAG = 0x0410,    // start the drag of the selection
  WM_KX_CELLDROPDOWN = 0x0411, // to a cell editor: open the typed cell's drop-down
};

// Kinds of the posted event records.
enum : Integer {
  kxpeDblClick = 0,    // TControlDbl: the value's double-click notification
  kxpeJump = 1,        // TURL: the value's jump
  kxpeItemClick = 2,   // TSelfMouseUDMessage: the value's item-click notification
  kxpeItemMouse = 3,   // TSelfMouseUDMessage: the value's item-mouse notification
  kxpeClick = 4,       // TControlClick: the editor's Click
  kxpeDblClickCtl = 5, // TControlClick: the editor's DblClick
  kxpeMouseMove = 6,   // TMMHander: the editor's MouseMove
  kxpeDragDrop = 7,    // TCusDragD: the editor's DragDrop
  kxpeNone = 8,        // no action
  kxpeEndDrag = 9,     // TCusDragD: the editor's end-drag notification
};

struct TInformationE {
  explicit TInformationE(Integer kind) : Kind(kind) {}
  virtual ~TInformationE() = default;
  Integer Kind;
};

struct TControlDbl : TInformationE {
  TControlDbl(const AnsiString& word, Integer styleNo)
      : TInformationE(kxpeDblClick), Word(word), StyleNo(styleNo) {}
  AnsiString Word;
  Integer StyleNo;
};

struct TURL : TInformationE {
  explicit TURL(Integer id) : TInformationE(kxpeJump), Id(id) {}
  Integer Id;
};

struct TMMHander : TInformationE {
  TMMHander(Integer kind, Integer x, Integer y, Integer control, Byte shift)
      : TInformationE(kind), X(x), Y(y), Control(control), Shift(shift) {}
  Integer X, Y;
  Integer Control;  // the item index the record is about
  Byte Shift;
};

struct TSelfMouseUDMessage : TMMHander {
  TSelfMouseUDMessage(Integer kind, Integer x, Integer y, Integer control, Byte shift, Byte button)
      : TMMHander(kind, x, y, control, shift), Button(button) {}
  Byte Button;
};

struct TControlClick : TInformationE {
  explicit TControlClick(Integer kind) : TInformationE(kind) {}
};

struct TCusDragD : TInformationE {
  TCusDragD(Integer kind, Integer x, Integer y, TObject* control)
      : TInformationE(kind), X(x), Y(y), Control(control) {}
  Integer X, Y;
  TObject* Control;  // the drag source (kind 7) or target (kind 9)
};

// Posts the record to the editor's window; False (the record freed) when it has none.
inline bool PostEditorEvent(TWinControl* editor, std::unique_ptr<TInformationE> record) {
  if (!editor || !editor->HandleAllocated()) return false;
  return PostMessage(editor->GetHandle(), WM_KX_POSTEDEVENT, std::move(record));
}

}  // namespace kx
