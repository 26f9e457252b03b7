#pragma once
// A figures document shown in a drawing view of 400 x 300 pixels on the offscreen platform, with
// recording services, the stand-in figure kinds registered and the environment restored after
// each test. Mouse and keys go through the view's messages; the view paints into an image.
#include <gtest/gtest.h>

#include <memory>

#include "ToolTestFigures.h"
#include "drawing/Environment.h"
#include "drawing/project/FiguresDoc.h"
#include "drawing/tools/DrawTools.h"
#include "platform/controls/Services.h"
#include "support/ScriptedInput.h"

namespace kx::test {

// A box of W x H about (CX, CY) filled with Colour, inserted into Doc.
inline TmyRectangle* AddTestBox(TDocument* doc, TDocView* view, double cx, double cy, double w, double h,
                                TColor colour = clRed) {
  auto* f = new TmyRectangle(nullptr);
  f->CX = cx, f->CY = cy, f->W = w, f->H = h;
  f->Brush.SetStyle(bsSolid);
  f->Brush.SetColor(colour);
  f->Pen.SetColor(colour);
  doc->InsertItem(f, Point(0, 0), view);
  return f;
}

class ViewFixture : public ::testing::Test {
 protected:
  ViewFixture() {
    RegisterToolTestFigures();
    services = &InstallRecordingServices();
    saved.CopyStored(Environment());
    Environment().Ortho = false;
    Environment().ReturnToSelect = true;
    Environment().ConfirmDelete = false;
    Environment().UndoLevels = 10;
    Environment().SelectByIntersection = 0;
    doc = std::make_unique<TFiguresDoc>(nullptr);
    doc->Page->Width = 200;
    doc->Page->Height = 100;
    view = std::make_unique<TDocView>(nullptr);
    view->SetBounds(0, 0, 400, 300);
    view->SetDocument(doc.get());
    view->Active = true;
    view->SetMode(1);
  }
  ~ViewFixture() override {
    view.reset();
    doc.reset();
    Environment().CopyStored(saved);
  }

  // The device pixel of a logical point.
  TPoint Dev(Integer x, Integer y) {
    TPoint p = Point(x, y);
    view->LPtoDPPoint(p);
    return p;
  }
  LPARAM At(Integer x, Integer y) {
    TPoint d = Dev(x, y);
    return MakeLParam(Word(d.X), Word(d.Y));
  }
  // Mouse at logical points; Keys adds MK_SHIFT or MK_CONTROL.
  void Down(Integer x, Integer y, Cardinal keys = 0) { view->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, At(x, y)); }
  void Up(Integer x, Integer y, Cardinal keys = 0) { view->DeliverMessage(WM_LBUTTONUP, keys, At(x, y)); }
  void Move(Integer x, Integer y, Cardinal keys = 0) { view->DeliverMessage(WM_MOUSEMOVE, keys, At(x, y)); }
  void Click(Integer x, Integer y, Cardinal keys = 0) {
    Down(x, y, keys);
    Up(x, y, keys);
  }
  void RightClick(Integer x, Integer y) {
    view->DeliverMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(x, y));
    view->DeliverMessage(WM_RBUTTONUP, 0, At(x, y));
  }
  void DoubleClick(Integer x, Integer y, Cardinal keys = 0) {
    Click(x, y, keys);
    view->DeliverMessage(WM_LBUTTONDBLCLK, MK_LBUTTON | keys, At(x, y));
    Up(x, y, keys);
  }
  void Key(Word vk) { PressKey(*view, vk); }

  // A box of W x H about (CX, CY) filled with Colour, on the page.
  TmyRectangle* AddBox(double cx, double cy, double w, double h, TColor colour = clRed) {
    return AddTestBox(doc.get(), view.get(), cx, cy, w, h, colour);
  }
  // The figures of the page's current layer, front first.
  Integer FigureCount() { return doc->Page->CurrentList->GetCount(); }
  TCustomFigure* Figure(Integer i) { return dynamic_cast<TCustomFigure*>(doc->Page->CurrentList->GetItem(i)); }
  Integer Selected() { return view->GetSelection()->GetCount(); }
  void UseTool(const char* className) {
    view->SetTool(FindClass(className));
    view->SetMode(2);
  }

  // Paints the view into Image.
  void Paint() {
    image.SetSize(400, 300, 0xFF000000u);
    TCanvas canvas(&image);
    view->PaintTo(canvas, 0, 0);
  }
  TColor Pixel(TPoint d) { return TColor(((image.ScanLine(d.Y)[d.X] & 0xFF) << 16) | (image.ScanLine(d.Y)[d.X] & 0xFF00) | ((image.ScanLine(d.Y)[d.X] >> 16) & 0xFF)); }

  TRecordingServices* services = nullptr;
  TEnvironment saved{nullptr};
  std::unique_ptr<TFiguresDoc> doc;
  std::unique_ptr<TDocView> view;
  TMemorySurface image;
};

}  // namespace kx::test
