#pragma once
// TkxCusRichEditValue: a formatted document shown in a focusable control. It adds keyboard focus
// on embedded items (controls, tables with such items in their cells, hot links): moving it with
// Tab and Shift+Tab through the document and on to the other controls of the form, letting the
// focused item act on Enter, the dotted focus rectangles around the focused item, and painting
// through an off-screen bitmap so that a repaint does not flicker.
#include "document/layout/RichValue.h"

namespace kx {

class TWinControl;

// Document state bit: the next focus move is skipped (the control got the focus from no window).
enum : Cardinal { kxdsSkipFocusMove = 0x1000 };

class TkxCusRichEditValue : public TkxCusRichValue {
 public:
  TkxCusRichEditValue() = default;

  // The item that shows the focus rectangles, -1 when none, and the document that holds it (this
  // one or a nested one such as a table cell).
  Integer FocusedItemNo = -1;
  TkxCusRichValue* FocusedValue = nullptr;
  // 0 off, 1 the Tab key moves the focus, 2 Ctrl+Tab moves it.
  Byte TabNavigation = 1;
  // The keyboard stays in the document: Tab and Shift+Tab move only between its focusable items,
  // and past the first or the last one come back to the text instead of going on to the form's
  // other controls. An editor whose Tab also types a tab sets it, so that what is typed after a
  // Tab goes on into the text.
  bool KeepsKeyboard = false;

  void ClearLines() override;
  void SetFocusedItem(Integer index, TkxCusRichValue* value, Integer itemNo) override;
  void MouseUp(Integer button, Integer shift, Integer x, Integer y) override;
  void Deselect(TCusDocElement* keepItem, bool notify) override;

  // Moves the keyboard focus to the next (Backward: previous) item that can take it, and past
  // the last one to the next control of the form (with KeepsKeyboard back to the text). Control is the editor itself when Tab was
  // pressed, or the control that lost the focus when the editor receives it.
  void FocusNextControl(bool backward, TWinControl* control);
  // The focused item acts (a hot link fires its jump); called on Enter.
  void ActivateFocusedItem();
  // Draws the dotted rectangles around the focused item's draw lines. They invert pixels: drawing
  // twice removes them.
  void DrawFocusRects(TCanvas& canvas);
  // Paints the clip rectangle of the host's canvas through an off-screen bitmap.
  void PaintBuffered();

 protected:
  // Draws the focus rectangles on the host's canvas while it paints; outside painting the
  // control has no surface to draw on, so their area is invalidated instead and the next paint
  // shows the current state.
  void ToggleFocusRects();

 private:
  // The rectangles of the focused item in client coordinates (empty when none is shown).
  std::vector<TRect> FocusRects();
};

}  // namespace kx
