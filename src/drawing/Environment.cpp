/*
 * Holds the drawing settings as one process-wide object, with its stored record, its copy rules
 * and its start-up load. LoadEnvironment reads the environment file through EnvironmentComponent()
 * into that object, or sets panel defaults when there is no file, and then adds the symbol
 * libraries it finds on disk. The file name and the library folder both come from the program
 * folder, so SetDrawingProgramFolder has to run before LoadEnvironment to have an effect on it.
 * Library data sits in four parallel lists joined by index, with LibraryCount stored beside them.
 * ReadData and WriteData must go through the same fields in the same order.
 */
#include "drawing/Environment.h"

#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/classes/WholeText.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// Its length is 1, so a library without a text is stored as a one-character string and not as an
// empty one.
const AnsiString kZeroText(1, '\0');

// The default is worked out on the first call. Callers append names directly, so the folder must
// end in a delimiter: a program at /opt/app/prog gives /opt/app/.
std::string& ProgramFolderSetting() {
  static std::string folder = [] {
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. On
    // failure it returns -1 and the current directory is used instead.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? ExtractFilePath(std::string(buf, size_t(n))) : IncludeTrailingPathDelimiter(GetCurrentDir());
  }();
  return folder;
}

// Panels has exactly three slots, 0 to 2. The panel accessors call this before they index the
// array, which does no checking of its own.
void CheckPanel(Integer index) {
  if (index < 0 || index > 2) throw EListError(Format("List index out of bounds (%d)", {index}));
}

}  // namespace

// File names are composed again on each call, so a new folder counts from the next call on;
// libraries already listed keep their full paths.
void SetDrawingProgramFolder(const std::string& folder) {
  ProgramFolderSetting() = IncludeTrailingPathDelimiter(folder);
}

std::string EnvironmentFileName() { return ProgramFolderSetting() + "VuDiv==e.env"; }
std::string SymbolLibraryFolder() { return ProgramFolderSetting() + "symbols/"; }

// ---- TEnvironment ----

KX_DRAW_CLASS_INFO(TEnvironment, TMyPersistent)

TEnvironment::TEnvironment(TMyPersistent* owner) : TMyPersistent(owner) {}

// Appends without looking for duplicates; LoadEnvironment checks for them before it calls.
// LibraryCount is set from the list's size, so the initial -1 becomes 1 with the first library.
void TEnvironment::AddLibrary(const AnsiString& fileName, bool flag) {
  LibraryFiles.push_back(fileName);
  LibraryCount = Integer(LibraryFiles.size());
  size_t i = LibraryFiles.size() - 1;
  // The slot is left empty here, which means the name has no separate whole form; AddLibraryFile
  // fills it afterwards.
  LibraryFilesW.resize(i + 1);
  LibraryFilesW[i].clear();
  if (LibraryFlags.size() <= i) LibraryFlags.resize(i + 1, false);
  if (LibraryTexts.size() <= i) LibraryTexts.resize(i + 1, kZeroText);
  LibraryFlags[i] = flag;
  LibraryTexts[i] = kZeroText;
}

void TEnvironment::AddLibraryFile(const std::string& fileName, bool flag) {
  AnsiString ansi;
  WideString whole;
  // Splits the UTF-8 name into its GBK form and, where GBK cannot hold it, the whole form. The
  // whole form has to be stored after AddLibrary, which clears that slot.
  SetWholeTextUtf8(ansi, whole, fileName);
  AddLibrary(ansi, flag);
  LibraryFilesW.resize(LibraryFiles.size());
  LibraryFilesW.back() = whole;
}

// An index out of range gives an empty string instead of an error. A whole-form list shorter than
// the name list counts as having empty entries.
std::string TEnvironment::LibraryFileName(Integer index) const {
  if (index < 0 || size_t(index) >= LibraryFiles.size()) return std::string();
  const size_t i = size_t(index);
  return WholeTextUtf8(LibraryFiles[i], i < LibraryFilesW.size() ? LibraryFilesW[i] : WideString());
}

void TEnvironment::SetPanelCaption(Integer index, const AnsiString& caption) {
  CheckPanel(index);
  Panels[size_t(index)].Caption = caption;
}

void TEnvironment::SetPanelKey(Integer index, const AnsiString& key) {
  CheckPanel(index);
  Panels[size_t(index)].Key = key;
}

void TEnvironment::SetPanelVisible(Integer index, bool visible) {
  CheckPanel(index);
  Panels[size_t(index)].Visible = visible;
}

bool TEnvironment::GetPanelVisible(Integer index) const {
  CheckPanel(index);
  return Panels[size_t(index)].Visible;
}

// An index outside the list gives the zero text, which lets WriteData ask for as many texts as
// LibraryCount says.
AnsiString TEnvironment::GetLibraryText(Integer index) const {
  return index >= 0 && size_t(index) < LibraryTexts.size() ? LibraryTexts[size_t(index)] : kZeroText;
}

// The single fields and the panels are assigned as they are read, so an error midway leaves the
// earlier ones changed. The library lists are built in locals and replaced at the end.
void TEnvironment::ReadData(TReader& reader) {
  TMyPersistent::ReadData(reader);
  FlagA = reader.ReadBoolean();
  FlagB = reader.ReadBoolean();
  ValueC = reader.ReadInteger();
  FlagD = reader.ReadBoolean();
  TextE = reader.ReadString();
  FlagF = reader.ReadBoolean();
  FlagG = reader.ReadBoolean();
  DefaultPageWidth = reader.ReadFloat();
  DefaultPageHeight = reader.ReadFloat();
  Crosshair = reader.ReadInteger();
  SelectByIntersection = reader.ReadInteger();
  ArrowStepX = reader.ReadInteger();
  ArrowStepY = reader.ReadInteger();
  Aperture = reader.ReadInteger();
  // A raw byte without a value tag. Reading it as an Integer would take the byte for a tag and
  // lose step with the rest of the record.
  reader.Read(&SnapKinds, 1);
  RubberBandColor = reader.ReadInteger();
  ConfirmDelete = reader.ReadBoolean();
  BackgroundColor = reader.ReadInteger();
  ReturnToSelect = reader.ReadBoolean();
  Ortho = reader.ReadBoolean();
  reader.Read(&RubberBandStyle, 1);
  UndoLevels = reader.ReadInteger();
  PrinterAngleMode = reader.ReadInteger();
  // The count comes before the panels but belongs to the library lists after them. The panels have
  // no count in the stream; there are three of them.
  const Integer count = reader.ReadInteger();
  for (TEnvironmentPanel& p : Panels) {
    p.Key = reader.ReadString();
    p.Caption = reader.ReadString();
    p.Visible = reader.ReadBoolean();
  }
  // Each entry takes at least one byte, so a count beyond the data ends in a read error before
  // the lists grow past it. The count and the lists are taken together once every entry has
  // read: a read that fails keeps no count it has no entries for (writing it would make one
  // empty entry per counted library).
  std::vector<AnsiString> files;
  std::vector<WideString> wholes;
  // A count of -1 or 0 reads no entries, and LibraryCount then keeps that very value.
  for (Integer i = 0; i < count; ++i) {
    files.emplace_back();
    wholes.emplace_back();
    ReadWholeText(reader, files.back(), wholes.back());
  }
  const size_t n = files.size();
  std::vector<bool> flags(n, false);
  std::vector<AnsiString> texts(n, kZeroText);
  // Names, flags and texts are three separate runs, not one group per library. For two libraries
  // the order is name 0, name 1, flag 0, flag 1, text 0, text 1.
  for (size_t i = 0; i < n; ++i) flags[i] = reader.ReadBoolean();
  for (size_t i = 0; i < n; ++i) texts[i] = reader.ReadString();
  LibraryCount = count;
  LibraryFiles = std::move(files);
  LibraryFilesW = std::move(wholes);
  LibraryFlags = std::move(flags);
  LibraryTexts = std::move(texts);
}

void TEnvironment::WriteData(TWriter& writer) {
  TMyPersistent::WriteData(writer);
  writer.WriteBoolean(FlagA);
  writer.WriteBoolean(FlagB);
  writer.WriteInteger(ValueC);
  writer.WriteBoolean(FlagD);
  writer.WriteString(TextE);
  writer.WriteBoolean(FlagF);
  writer.WriteBoolean(FlagG);
  writer.WriteFloat(DefaultPageWidth);
  writer.WriteFloat(DefaultPageHeight);
  writer.WriteInteger(Crosshair);
  writer.WriteInteger(SelectByIntersection);
  writer.WriteInteger(ArrowStepX);
  writer.WriteInteger(ArrowStepY);
  writer.WriteInteger(Aperture);
  writer.Write(&SnapKinds, 1);
  writer.WriteInteger(RubberBandColor);
  writer.WriteBoolean(ConfirmDelete);
  writer.WriteInteger(BackgroundColor);
  writer.WriteBoolean(ReturnToSelect);
  writer.WriteBoolean(Ortho);
  writer.Write(&RubberBandStyle, 1);
  writer.WriteInteger(UndoLevels);
  writer.WriteInteger(PrinterAngleMode);
  // Written unchanged, so -1 comes back as -1 after a reload.
  writer.WriteInteger(LibraryCount);
  for (const TEnvironmentPanel& p : Panels) {
    writer.WriteString(p.Key);
    writer.WriteString(p.Caption);
    writer.WriteBoolean(p.Visible);
  }
  // Turns -1 into 0; without this, the conversion to size_t below would make -1 a huge loop limit.
  // The fallbacks in the three loops write exactly n entries each, even if a list is shorter, so
  // the record matches its count.
  Integer n = std::max(LibraryCount, 0);
  for (size_t i = 0; i < size_t(n); ++i)
    WriteWholeText(writer, i < LibraryFiles.size() ? LibraryFiles[i] : AnsiString(),
                   i < LibraryFilesW.size() ? LibraryFilesW[i] : WideString());
  for (Integer i = 0; i < n; ++i) writer.WriteBoolean(size_t(i) < LibraryFlags.size() && LibraryFlags[size_t(i)]);
  for (Integer i = 0; i < n; ++i) writer.WriteString(GetLibraryText(i));
}

// Copies the target's whole stored state, including Ortho, panels and libraries, without setting
// Updating or calling Changed. A new stored field has to be added here as well as in ReadData and
// WriteData.
void TEnvironment::CopyStored(const TEnvironment& s) {
  FlagA = s.FlagA, FlagB = s.FlagB, ValueC = s.ValueC, FlagD = s.FlagD, TextE = s.TextE;
  FlagF = s.FlagF, FlagG = s.FlagG, DefaultPageWidth = s.DefaultPageWidth;
  DefaultPageHeight = s.DefaultPageHeight, Crosshair = s.Crosshair;
  SelectByIntersection = s.SelectByIntersection, ArrowStepX = s.ArrowStepX, ArrowStepY = s.ArrowStepY;
  Aperture = s.Aperture, SnapKinds = s.SnapKinds, RubberBandColor = s.RubberBandColor;
  ConfirmDelete = s.ConfirmDelete, BackgroundColor = s.BackgroundColor;
  ReturnToSelect = s.ReturnToSelect, Ortho = s.Ortho, RubberBandStyle = s.RubberBandStyle;
  UndoLevels = s.UndoLevels, PrinterAngleMode = s.PrinterAngleMode, LibraryCount = s.LibraryCount;
  Panels = s.Panels;
  LibraryFiles = s.LibraryFiles;
  LibraryFilesW = s.LibraryFilesW;
  LibraryFlags = s.LibraryFlags;
  LibraryTexts = s.LibraryTexts;
}

// Unlike CopyStored, this keeps the target's own Ortho, panels and number of libraries. They are
// saved first, overwritten by CopyStored and then put back.
void TEnvironment::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TEnvironment*>(dest);
  if (!d) return TMyPersistent::AssignTo(dest);
  WithUpdating(*d, [&] {
    bool ortho = d->Ortho;
    auto panels = d->Panels;
    auto files = d->LibraryFiles;
    auto wholes = d->LibraryFilesW;
    auto flags = d->LibraryFlags;
    auto texts = d->LibraryTexts;
    Integer count = d->LibraryCount;
    d->CopyStored(*this);
    d->Ortho = ortho;
    d->Panels = panels;
    // As many libraries as the target already has.
    d->LibraryFiles = files;
    d->LibraryFilesW = wholes;
    d->LibraryFlags = flags;
    d->LibraryTexts = texts;
    d->LibraryCount = count;
    // Only indexes present on both sides are taken over. With 4 libraries in the target and 2 in
    // the source, entries 0 and 1 are replaced while 2 and 3 stay; with 2 and 5, the source's last
    // three are left out.
    for (size_t i = 0; i < files.size() && i < LibraryFiles.size(); ++i) {
      d->LibraryFiles[i] = LibraryFiles[i];
      d->LibraryFilesW.resize(files.size());
      d->LibraryFilesW[i] = i < LibraryFilesW.size() ? LibraryFilesW[i] : WideString();
      if (i < d->LibraryFlags.size()) d->LibraryFlags[i] = i < LibraryFlags.size() && LibraryFlags[i];
      if (i < d->LibraryTexts.size()) d->LibraryTexts[i] = GetLibraryText(Integer(i));
    }
  });
}

// ---- TEnvironmentComponent ----

TClass TEnvironmentComponent::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TEnvironmentComponent> b("TEnvironmentComponent", TComponent::StaticClass());
    // Publishes the settings object under the name that prefixes its stored properties, giving
    // Environment.P and Environment.S.
    b.Object("Environment", &TEnvironmentComponent::GetEnvironment);
    return b.Build();
  }();
  return &info;
}

// The component owns its settings object from construction on and never replaces it, so
// GetEnvironment does not return null. The settings object itself has no drawing owner.
TEnvironmentComponent::TEnvironmentComponent(TComponent* owner)
    : TComponent(owner), environment_(std::make_unique<TEnvironment>(nullptr)) {}

// Copies the contents into the existing object and takes no ownership of value. The limits of
// TEnvironment::AssignTo apply, so Ortho, the panels and the library count stay as they were.
void TEnvironmentComponent::SetEnvironment(TEnvironment* value) { environment_->Assign(value); }

void TEnvironmentComponent::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TEnvironmentComponent*>(dest);
  if (!d) return TComponent::AssignTo(dest);
  d->SetEnvironment(environment_.get());
}

TEnvironmentComponent& EnvironmentComponent() {
  // Created on the first call and never destroyed, so references to it stay valid until the
  // process ends.
  static TEnvironmentComponent* component = new TEnvironmentComponent(nullptr);
  return *component;
}

TEnvironment& Environment() { return *EnvironmentComponent().GetEnvironment(); }

// The file read and the library search share one try block, so an Exception from either ends the
// load and deletes the file.
void LoadEnvironment() {
  TEnvironment& env = Environment();
  std::string fileName = EnvironmentFileName();
  try {
    if (FileExists(fileName)) {
      // Read straight into the global environment: the fields read before any damage keep the
      // values they took.
      LoadComponentFile(fileName, &EnvironmentComponent());
    } else {
      static const char* const kKeys[3] = {"AItemOutlook", "A_Arial", "AIndex"};
      static const char* const kCaptions[3] = {"常用图库", "导航器", "图元编辑器"};
      for (Integer i = 0; i < 3; ++i) {
        env.SetPanelKey(i, kKeys[i]);
        // The captions are UTF-8 literals, while panels hold their text as AnsiString, hence the
        // conversion.
        env.SetPanelCaption(i, Utf8ToAnsi(kCaptions[i]));
        env.SetPanelVisible(i, false);
      }
    }
    static const char* const kLibraries[7] = {"user3.tyk",         "图元库\\施工机械.tyk", "图元库\\水电安装.tyk",
                                              "图元库\\市政园林.tyk", "图元库\\建筑物及设施.tyk", "图元库\\交通图示.tyk",
                                              "图元库\\地形图图例.tyk"};
    // Sorted by their GBK form; each keeps every letter of the folder's name.
    std::map<AnsiString, std::string> sorted;
    for (const char* name : kLibraries) {
      const std::string path = SymbolLibraryFolder() + name;
      sorted.emplace(Utf8ToAnsi(path), path);
    }
    for (const auto& [ansi, path] : sorted) {
      bool listed = false;
      // Compares whole names without regard to case. A library already listed by the file keeps
      // its flag and text and is not added a second time.
      for (Integer i = 0; i < Integer(env.LibraryFiles.size()) && !listed; ++i)
        listed = SameText(env.LibraryFileName(i), path);
      // Only the existence test uses the LocalPath form; the list keeps the path as composed
      // above, backslashes included.
      if (!listed && FileExists(LocalPath(path))) env.AddLibraryFile(path, true);
    }
    // Reached only when the load succeeds. After an error FlagF keeps its initial true or whatever
    // the file had given it.
    if (env.FlagF) env.FlagF = false;
  } catch (const Exception&) {
    // An environment file that cannot be read is dropped without a word, so that the next
    // editor starts from the defaults; no library is registered by this load.
    DeleteFile(fileName);
  }
}

// CreateDrawObject looks classes up by name in the registry, so it can make a TEnvironment only
// after this has run.
void RegisterEnvironmentClasses() {
  RegisterClasses({TEnvironment::StaticClass(), TEnvironmentComponent::StaticClass()});
}

}  // namespace kx
