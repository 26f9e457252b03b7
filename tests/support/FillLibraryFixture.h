#pragma once
// A fill library file of one tile: a red 5 x 5 square on the tile's white ground, in a 10 x 10
// frame. For the tests that link the figure kinds.
#include <string>

#include "drawing/Block.h"
#include "drawing/library/ImageLibrary.h"
#include "figures/Rect.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {

inline void WriteRedSquareFillLibrary(const std::string& fileName) {
  TImageProject project(nullptr);
  project.GetTxSpaces()->ItemClass = TImageDocument::StaticClass();
  project.GetTxSpaces()->AddNew();
  auto* tile = new TTxBlock(nullptr);
  tile->SetFrameSize(10, 10);
  tile->Title = Utf8ToAnsi("红方格");
  tile->Brush.SetStyle(bsSolid);  // the tile's ground
  tile->Brush.SetColor(clWhite);
  auto* square = new TmyRectangle(nullptr);
  square->X = 2, square->Y = 2, square->Width = 5, square->Height = 5;
  square->Pen.SetColor(clRed);
  square->Brush.SetStyle(bsSolid);
  square->Brush.SetColor(clRed);
  tile->AddFigure(square);
  project.Document(0)->AddBlock(tile);
  TFileStream f(fileName, fmCreate);
  WriteComponentRes(f, "TImageProject", &project);
}

}  // namespace kx::test
