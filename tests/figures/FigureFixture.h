#pragma once
// A figures document shown in a drawing view of 400 x 300 pixels on the offscreen platform, with
// the figure kinds registered, recording services and the environment restored after each test;
// mouse input through the view's messages, painting into an image, and record bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "drawing/Environment.h"
#include "drawing/FigurePoint.h"
#include "drawing/library/ImageLibrary.h"
#include "drawing/project/FiguresDoc.h"
#include "figures/FigureKind.h"
#include "platform/controls/Services.h"
#include "platform/rtl/Arithmetic.h"
#include "support/ScriptedInput.h"

namespace kx::test {

// The "P" values a figure writes.
inline std::string RecordBytes(TMyPersistent& f) {
  TMemoryStream m;
  {
    TWriter w(m);
    f.WriteData(w);
  }
  return m.Bytes();
}
// A Float value as a record holds it: tag 5 and the 10-byte extended value.
inline std::string ExtBytes(double v) {
  Byte b[10];
  DoubleToExtended(v, b);
  return std::string(1, '\x05') + std::string(reinterpret_cast<char*>(b), 10);
}
// Reads Bytes into F (then Changed, as a loaded drawing refreshes its figures).
inline void ReadRecord(TCustomFigure& f, const std::string& bytes) {
  TMemoryStream m(bytes);
  {
    TReader r(m);
    f.ReadData(r);
  }
  f.Changed();
}

class FigureFixture : public ::testing::Test {
 protected:
  FigureFixture() {
    RegisterFigureClasses();
    RegisterProjectClasses();
    RegisterImageLibraryClasses();
    services = &InstallRecordingServices();
    saved.CopyStored(Environment());
    Environment().Ortho = false;
    Environment().ReturnToSelect = true;
    Environment().ConfirmDelete = false;
    Environment().UndoLevels = 10;
    Environment().Aperture = 8;
    doc = std::make_unique<TFiguresDoc>(nullptr);
    doc->Page->Width = 200;
    doc->Page->Height = 100;
    view = std::make_unique<TDocView>(nullptr);
    view->SetBounds(0, 0, 400, 300);
    view->SetDocument(doc.get());
    view->Active = true;
    view->SetMode(1);
  }
  ~FigureFixture() override {
    view.reset();
    doc.reset();
    Environment().CopyStored(saved);
  }

  TPoint Dev(Integer x, Integer y) {
    TPoint p = Point(x, y);
    view->LPtoDPPoint(p);
    return p;
  }
  LPARAM At(Integer x, Integer y) {
    TPoint d = Dev(x, y);
    return MakeLParam(Word(d.X), Word(d.Y));
  }
  void Down(Integer x, Integer y) { view->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
  void Up(Integer x, Integer y) { view->DeliverMessage(WM_LBUTTONUP, 0, At(x, y)); }
  void Move(Integer x, Integer y, Cardinal keys = 0) { view->DeliverMessage(WM_MOUSEMOVE, keys, At(x, y)); }
  void Click(Integer x, Integer y) {
    Down(x, y);
    Up(x, y);
  }
  void RightClick(Integer x, Integer y) {
    view->DeliverMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(x, y));
    view->DeliverMessage(WM_RBUTTONUP, 0, At(x, y));
  }
  void DoubleClick(Integer x, Integer y) {
    Click(x, y);
    view->DeliverMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, y));
    Up(x, y);
  }
  void UseTool(const char* className) {
    view->SetTool(FindClass(className));
    view->SetMode(2);
  }
  // Inserts F on the page (its document set, Changed).
  template <class T>
  T* Add(T* f) {
    doc->InsertItem(f, Point(0, 0), view.get());
    return f;
  }
  // Opens F's property form with Script as the person's answer (a modal result).
  template <class Form>
  void RunForm(TCustomFigure* f, std::function<Integer(Form&)> script) {
    services->Dialogs.ModalScripts.push_back([script](TForm& form) { return script(dynamic_cast<Form&>(form)); });
    f->ShowProperties(view.get());
  }
  Integer FigureCount() { return doc->Page->CurrentList->GetCount(); }
  TCustomFigure* Figure(Integer i) { return dynamic_cast<TCustomFigure*>(doc->Page->CurrentList->GetItem(i)); }

  void Paint() {
    image.SetSize(400, 300, 0xFF000000u);
    TCanvas canvas(&image);
    view->PaintTo(canvas, 0, 0);
  }
  // The colour of the pixel showing a logical point.
  TColor Pixel(Integer x, Integer y) {
    TPoint d = Dev(x, y);
    const uint32_t v = image.ScanLine(d.Y)[d.X];
    return TColor(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
  }

  TRecordingServices* services = nullptr;
  TEnvironment saved{nullptr};
  std::unique_ptr<TFiguresDoc> doc;
  std::unique_ptr<TDocView> view;
  TMemorySurface image;
};

// A vertex list of world points for DefineFromPoints.
inline std::unique_ptr<TTxCollectBxdy> PointList(std::initializer_list<TFloatPoint> points) {
  auto list = std::make_unique<TTxCollectBxdy>(nullptr);
  for (const TFloatPoint& p : points) {
    list->AddNew();
    list->Vertex(list->GetCount() - 1)->X = p.X;
    list->Vertex(list->GetCount() - 1)->Y = p.Y;
  }
  return list;
}

}  // namespace kx::test
