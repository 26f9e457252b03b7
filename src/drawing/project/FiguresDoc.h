#pragma once
// The drawing project: the object tree a drawing is stored as, and the figures document.
//
//   TTxProjectFile (component)            published TxProject
//     TTxCustomProject (caption "编号")    published TxSpaces
//       TTxCollectTxSpace                  the documents (TFiguresDoc; the editor uses the first)
//         TFiguresDoc                      one drawing page (TTxFigureSet) and the drawing tools
//
// Drawing stream: the project file written as a component resource named "TTXPROJECTFILE":
//   FF 0A 00 "TTXPROJECTFILE" 00 30 10, Int32 size, then "TPF0", "TTxProjectFile", an empty
//   name, the properties "TxProject.TxSpaces.P" (Integer count; per document String class name
//   and its record), "TxProject.TxSpaces.S" (Binary: Int32 count, each page's layers),
//   "TxProject.P" (String Caption, String Text), "TxProject.S" (Binary, empty), and two 0 bytes.
// Document record ("P" of TFiguresDoc): the TDocument record, String version "3.01", Integer
// SavedScrollX, Integer SavedScrollY (absent below version 2.1), the page's record. While the
// record is read the drawing stream version (ReadingFileVersion) is the version read; it is
// 3.01 again afterwards, also when the read fails.
//
// Inside a rich-text document the stream is kept as text without the bytes 00, 0A and 0D:
// they are written as FE, FD and FB. Because a stream can hold FE, FD and FB itself (GBK text,
// small negative integers, floats), a stream holding any of FB, FC, FD, FE is written in the
// extended form instead: a leading FC, then every byte with 00, 0A, 0D mapped as above and FB,
// FC, FD, FE written as FC followed by 'B', 'C', 'D', 'E'. A stream without those bytes keeps
// the plain mapping, byte for byte. A text not starting with FC is read with the plain mapping
// (a stored container starts with FF, so plain texts never start with FC).
#include <memory>
#include <string>

#include "drawing/DrawDocument.h"
#include "drawing/Page.h"

namespace kx {

class TFiguresDoc : public TDocument {
  KX_CLASS(TFiguresDoc)

 public:
  explicit TFiguresDoc(TMyPersistent* owner);
  ~TFiguresDoc() override;

  TTxFigureSet* Page;  // owned
  double ControlWidth = 0, ControlHeight = 0;  // not stored

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void ReadBinary(TStream& stream) override;
  void WriteBinary(TStream& stream) override;
  void Recalculate() override;

  void SetModified(bool value) override;
  Integer GetUndoCount() override;
  void GetPageSize(TPoint& size) override;
  void GetPageBounds(TRect& r) override;
  void GetOriginOffset(TPoint& p) override;
  TDocItem* FindItemAt(const TPoint& p, TClass itemClass, double unitsPerPixel) override;
  void PaintTo(TCanvas* dc, TDocView* view, const TRect& r) override;
  void InsertItem(TDocItem* item, const TPoint& p, TDocView* view) override;
  void CollectItems(TMyList* list) override;
  void CollectItemsInRect(const TRect& r, TMyList* list) override;
  void DeleteItem(TDocItem* item) override;
  void SendToBack(TDocItem* item) override;
  void BringToFront(TDocItem* item) override;
  TCustomNodeList* BuildNavigatorTree() override;
  void SaveUndo(TMyList* selection, Byte kind) override;
  void Undo(TDocView* view) override;

  // Takes a figure off the page without freeing it (the removal message goes to the views).
  void DeleteFigure(TDocItem* figure);
  // The figures whose bounds meet the box of 10 units about P, in layers of state 1, 2 or 3,
  // each layer from its back-most figure to its front-most.
  void CollectItemsNear(const TPoint& p, TMyList* list);

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TTxCollectTxSpace : public TTxCollectFound {
  KX_CLASS(TTxCollectTxSpace)

 public:
  explicit TTxCollectTxSpace(TMyPersistent* owner);
  TFiguresDoc* Document(Integer index) const { return dynamic_cast<TFiguresDoc*>(GetItem(index)); }
};

class TTxCustomProject : public TCapPersistent {
  KX_CLASS(TTxCustomProject)

 public:
  explicit TTxCustomProject(TMyPersistent* owner);
  ~TTxCustomProject() override;
  TTxCollectTxSpace* GetTxSpaces() const { return txSpaces_; }
  void SetTxSpaces(TTxCollectTxSpace* value);

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  TTxCollectTxSpace* txSpaces_;  // owned
};

class TTxProjectFile : public TComponent {
  KX_CLASS(TTxProjectFile)

 public:
  explicit TTxProjectFile(TComponent* owner);
  ~TTxProjectFile() override;
  TTxCustomProject* GetTxProject() const { return project_.get(); }
  void SetTxProject(TTxCustomProject* value);

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  std::unique_ptr<TTxCustomProject> project_;
};

// The drawing stream of a project file (the component resource) and its reading into an existing
// project file. EInvalidImage for a stream not starting FF 0A 00, the reader's errors otherwise.
void WriteProjectStream(TStream& stream, TTxProjectFile* file);
void ReadProjectStream(TStream& stream, TTxProjectFile* file);
// The escaping of a drawing stream for the text of a rich-text document, and its reverse
// (EReadError for an extended text that breaks off inside an escape).
std::string EscapeDrawingStream(const std::string& raw);
std::string UnescapeDrawingStream(const std::string& text);

// Registers TTxCollectTxSpace, TTxCustomProject, TFiguresDoc and TTxProjectFile.
void RegisterProjectClasses();

}  // namespace kx
