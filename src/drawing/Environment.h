#pragma once
// The user settings of the drawing subsystem, one process-wide instance (the global environment)
// carried by a TEnvironmentComponent so that it can be read from the environment file
// "VuDiv==e.env" in the program folder: a resource-wrapped component stream whose root's
// properties are "Environment.P" (the record below) and "Environment.S" (empty).
//
// Stored record ("P"), in order: Boolean FlagA, Boolean FlagB, Integer ValueC, Boolean FlagD,
// String TextE, Boolean FlagF, Boolean FlagG, Float DefaultPageWidth, Float DefaultPageHeight,
// Integer Crosshair, SelectByIntersection, ArrowStepX, ArrowStepY, Aperture, raw byte SnapKinds,
// Integer RubberBandColor, Boolean ConfirmDelete, Integer BackgroundColor, Boolean
// ReturnToSelect, Boolean Ortho, raw byte RubberBandStyle, Integer UndoLevels, Integer
// PrinterAngleMode, Integer LibraryCount, three panel records (String Key, String Caption,
// Boolean Visible), then LibraryCount file names, LibraryCount flags and LibraryCount texts
// (nothing for a count of 0 or -1). A file name GBK cannot hold is stored whole in its place
// (platform/classes/WholeText.h): a UTF-8 String that a reader taking it as GBK reads narrowed.
//
// Loading reads the file straight into the global environment; a file that does not read to
// its end is deleted, the fields read before the damage keeping their new values.
#include <array>
#include <string>
#include <vector>

#include "drawing/DrawObjects.h"

namespace kx {

struct TEnvironmentPanel {
  AnsiString Key;
  AnsiString Caption;
  bool Visible = false;
};

class TEnvironment : public TMyPersistent {
  KX_CLASS(TEnvironment)

 public:
  explicit TEnvironment(TMyPersistent* owner);

  bool FlagA = false;
  bool FlagB = true;
  Integer ValueC = 120;
  bool FlagD = true;
  AnsiString TextE = "Tm$";
  bool FlagF = true;
  bool FlagG = true;
  double DefaultPageWidth = 420.0;
  double DefaultPageHeight = 297.0;
  Integer Crosshair = 0;
  Integer SelectByIntersection = 1;
  Integer ArrowStepX = 1;
  Integer ArrowStepY = 1;
  Integer Aperture = 8;  // snap and hit aperture in pixels
  Byte SnapKinds = 0;    // 2 end points, 4 midpoints, 8 centres, $10 tangents, $20 nearest
  Integer RubberBandColor = 255;
  bool ConfirmDelete = true;
  Integer BackgroundColor = 0xFFFFFF;
  bool ReturnToSelect = true;
  bool Ortho = false;
  Byte RubberBandStyle = 0;
  Integer UndoLevels = 10;
  Integer PrinterAngleMode = 0;
  Integer LibraryCount = -1;  // -1 and 0 both mean none
  std::array<TEnvironmentPanel, 3> Panels;
  std::vector<AnsiString> LibraryFiles;
  // The whole form of each library file name GBK cannot hold (empty for the others); it counts
  // while its GBK form is the name in LibraryFiles.
  std::vector<WideString> LibraryFilesW;
  // One flag and one text per library, as many as there are libraries (the lists grow).
  std::vector<bool> LibraryFlags;
  std::vector<AnsiString> LibraryTexts;

  void AddLibrary(const AnsiString& fileName, bool flag);
  // Registers a library by its whole file name (UTF-8).
  void AddLibraryFile(const std::string& fileName, bool flag);
  // Library I's whole file name (UTF-8).
  std::string LibraryFileName(Integer index) const;
  void SetPanelCaption(Integer index, const AnsiString& caption);
  void SetPanelKey(Integer index, const AnsiString& key);
  void SetPanelVisible(Integer index, bool visible);
  bool GetPanelVisible(Integer index) const;
  // The text of library I: a one-character string holding character 0 unless one was read.
  AnsiString GetLibraryText(Integer index) const;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  // Every stored field of Source (a complete load).
  void CopyStored(const TEnvironment& source);

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TEnvironmentComponent : public TComponent {
  KX_CLASS(TEnvironmentComponent)

 public:
  explicit TEnvironmentComponent(TComponent* owner);
  TEnvironment* GetEnvironment() const { return environment_.get(); }
  void SetEnvironment(TEnvironment* value);

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  std::unique_ptr<TEnvironment> environment_;
};

// The global environment component and its environment.
TEnvironmentComponent& EnvironmentComponent();
TEnvironment& Environment();

// The environment file's name and the fixed symbol-library folder, both in the program folder.
std::string EnvironmentFileName();
// The program folder (start-up sets it; by default the folder of the running program).
void SetDrawingProgramFolder(const std::string& folder);
std::string SymbolLibraryFolder();
// Loads the environment file into the global environment (or sets the default panels when there
// is none) and registers the symbol libraries found. A file that cannot be read is deleted
// without a word; the fields read before the damage keep their values, and no library is
// registered by that load.
void LoadEnvironment();
// Registers TEnvironment and TEnvironmentComponent.
void RegisterEnvironmentClasses();

}  // namespace kx
