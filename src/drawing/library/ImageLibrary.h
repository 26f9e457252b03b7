#pragma once
// Fill libraries "*.ysk": a TImageProject component whose TxSpaces list holds TImageDocument
// documents, each a list of blocks with a version text, read from a resource-wrapped component
// stream (the drawing stream's container; the resource name is not checked):
//   "TxSpaces.P"  Integer N; N times String "TImageDocument", String version, list begin,
//                 {String class name, the block's values}, list end
//   "TxSpaces.S"  Binary: Int32 N and nothing more (a library document has no "S" data, so the
//                 binary parts of figures, pictures, are not carried)
// The libraries known to the system are string values of the settings key "\Sitora\填充库":
// the value name is the display name, the data the file path.
#include <string>
#include <vector>

#include "drawing/Block.h"
#include "drawing/project/FiguresDoc.h"

namespace kx {

class TImagePanel;

class TImageDocument : public TMyPersistent {
  KX_CLASS(TImageDocument)

 public:
  explicit TImageDocument(TMyPersistent* owner);
  ~TImageDocument() override;

  TTxCollectFigure* Figures;        // owned: the blocks
  TImagePanel* Panel = nullptr;     // the gallery showing the document
  bool Modified = false;

  // Appends Block (its owner stays), its origin (0, 0) and angle 0; nothing for nil.
  void AddBlock(TTxBlock* block);
  // Inserts Block at Index (the list owns it) the same way; nothing for an index outside
  // 0 .. count or nil.
  void InsertBlock(Integer index, TTxBlock* block);
  TTxBlock* Block(Integer index) const { return dynamic_cast<TTxBlock*>(Figures->GetItem(index)); }

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  void Placed(TTxBlock* block);
};

class TImageProject : public TComponent {
  KX_CLASS(TImageProject)

 public:
  explicit TImageProject(TComponent* owner);
  ~TImageProject() override;
  TTxCollectTxSpace* GetTxSpaces() const { return txSpaces_; }
  void SetTxSpaces(TTxCollectTxSpace* value) { txSpaces_->Assign(value); }
  TImageDocument* Document(Integer index) const { return dynamic_cast<TImageDocument*>(txSpaces_->GetItem(index)); }

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  TTxCollectTxSpace* txSpaces_;  // owned
};

// Clears the project's documents and reads a fill-library file into it ("Error Format！" for a
// file that cannot be read). Afterwards the project holds at least one document, also when the
// read failed, so that a gallery can be given document 0.
void LoadFillLibrary(const std::string& fileName, TImageProject* project);

struct TFillLibraryEntry {
  std::string Name;  // display name
  std::string Path;
};
// The libraries listed under "\Sitora\填充库" of the current user, in their order; none when the
// key does not exist (it is not made).
std::vector<TFillLibraryEntry> FillLibraryList();

// Registers TImageDocument and TImageProject.
void RegisterImageLibraryClasses();

}  // namespace kx
