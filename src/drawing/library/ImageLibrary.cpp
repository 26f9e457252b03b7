/*
 * Holds a library of fill blocks as a project with a list of documents, each with its own list of
 * blocks. LoadFillLibrary fills a project from a component file, in which each document reads its
 * format version and then its figures. FillLibraryList finds the known libraries in the registry.
 */
#include "drawing/library/ImageLibrary.h"

#include "drawing/FigurePoint.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// ---- TImageDocument ----

KX_DRAW_CLASS_INFO(TImageDocument, TMyPersistent)

TImageDocument::TImageDocument(TMyPersistent* owner) : TMyPersistent(owner), Figures(new TTxCollectFigure(this)) {}

TImageDocument::~TImageDocument() { delete Figures; }

// Shared last step of adding and inserting: a library block lies unrotated at the origin. Both
// values change inside WithUpdating, and Changed follows once for the two.
void TImageDocument::Placed(TTxBlock* block) {
  WithUpdating(*block, [block] {
    block->Origin = {0, 0};
    block->Angle = 0;
  });
  block->Changed();
  Modified = true;
}

void TImageDocument::AddBlock(TTxBlock* block) {
  if (!block) return;
  Figures->Add(block, false);
  Placed(block);
}

void TImageDocument::InsertBlock(Integer index, TTxBlock* block) {
  // An index equal to the count is valid and appends the block.
  if (!block || index < 0 || index > Figures->GetCount()) return;
  Figures->Insert(index, block);
  Placed(block);
}

void TImageDocument::ReadData(TReader& reader) {
  // ReadingFileVersion outlives this call, so the destructor puts it back to 3.01 even when
  // reading throws.
  struct Restore {
    ~Restore() { ReadingFileVersion = 3.01; }
  } restore;
  TMyPersistent::ReadData(reader);
  // The version stands before the figures, in the order WriteData wrote them, and is set before
  // they are read.
  ReadingFileVersion = StrToFloat(reader.ReadString());
  Figures->ReadData(reader);
}

void TImageDocument::WriteData(TWriter& writer) {
  TMyPersistent::WriteData(writer);
  writer.WriteString(DrawingFormatVersion);
  Figures->WriteData(writer);
  Modified = false;
}

void TImageDocument::Recalculate() {
  Figures->Recalculate();
  Invalidate();
}

void TImageDocument::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TImageDocument*>(dest);
  if (!d) return TMyPersistent::AssignTo(dest);
  d->Figures->Assign(Figures);
}

// ---- TImageProject ----

TClass TImageProject::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TImageProject> b("TImageProject", TComponent::StaticClass());
    b.Object("TxSpaces", &TImageProject::GetTxSpaces);
    return b.Build();
  }();
  return &info;
}

TImageProject::TImageProject(TComponent* owner) : TComponent(owner), txSpaces_(new TTxCollectTxSpace(nullptr)) {}

TImageProject::~TImageProject() { delete txSpaces_; }

void TImageProject::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TImageProject*>(dest);
  if (!d) return TComponent::AssignTo(dest);
  d->SetTxSpaces(txSpaces_);
}

void LoadFillLibrary(const std::string& fileName, TImageProject* project) {
  TTxCollectTxSpace* spaces = project->GetTxSpaces();
  spaces->Clear();
  // Set before loading, so that both the loader and AddNew below find the list's item class in
  // place.
  spaces->ItemClass = TImageDocument::StaticClass();
  try {
    LoadComponentFile(fileName, project);
  } catch (...) {
    // The caller gets the error, but also a project with at least one document.
    if (spaces->GetCount() == 0) spaces->AddNew();
    throw;
  }
  if (spaces->GetCount() == 0) spaces->AddNew();
}

std::vector<TFillLibraryEntry> FillLibraryList() {
  std::vector<TFillLibraryEntry> list;
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey("\\Sitora\\填充库", false)) return list;
  TStringList names;
  reg.GetValueNames(names);
  for (Integer i = 0; i < names.Count(); ++i) {
    const std::string name = names.Get(i);
    try {
      // Each value's name is the library's name and its data the file.
      list.push_back({name, reg.ReadString(name)});
    } catch (const ERegistryException&) {
      // A value that is not a string names no file.
    }
  }
  return list;
}

void RegisterImageLibraryClasses() {
  RegisterClasses({TImageDocument::StaticClass(), TImageProject::StaticClass()});
}

}  // namespace kx
