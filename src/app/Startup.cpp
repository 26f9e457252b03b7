/*
 * Connects the application's parts at run time: one guarded function calls the registration
 * routines in a fixed sequence, and a second fills the editor's shared print hooks with the
 * application's preview, print, PDF and page-setup functions. The first calls the second near its
 * end.
 */
#include "app/Startup.h"

#include "app/XlsExchange.h"
#include "app/print/PageSetupDialog.h"
#include "app/print/PdfExport.h"
#include "app/print/PreviewForm.h"
#include "app/printcopy/PrintCopy.h"
#include "editor/control/PageWeaver.h"
#include "core/Similarity.h"
#include "document/model/ItemKinds.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "document/styles/StyleTemplates.h"
#include "drawing/FigurePoint.h"
#include "drawing/library/ImageLibrary.h"
#include "drawing/project/FiguresDoc.h"
#include "drawing/view/KxCAD.h"
#include "figures/FigureKind.h"
#include "formats/DocumentWriters.h"
#include "platform/graphics/GraphicClasses.h"
#include "tableedit/FormEditor.h"
#include "tables/InForm.h"

namespace kx {

void RegisterSystemClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registrations run, so a nested call returns at once, as does every later one,
  // such as those made for each non-empty contract checked in the template library.
  done = true;
  RegisterStandardGraphicClasses();
  RegisterStyleSheetClasses();
  RegisterStyleTemplateClasses();
  InstallStyleSectionHooks();
  InstallDocumentWriterHooks();
  RegisterDocItemKinds();
  RegisterTableClasses();
  InstallCellEditorHooks();
  RegisterPrintCopyClasses();
  RegisterFigureClasses();
  RegisterProjectClasses();
  RegisterImageLibraryClasses();
  RegisterDrawingEditorClasses();
  RegisterEditorClasses();
  RegisterKxClipboardFormats();
  CreateSharedHintWindow();
  InstallPrintForms();
  InstallXlsHooks();
}

void InstallPrintForms() {
  // Must stay a reference: assignments to a copy would never reach the editor.
  TEditorPrintHooks& hooks = EditorPrintHooks();
  hooks.Preview = RunPrintPreview;
  hooks.Print = RunPrint;
  hooks.ExportToPdf = RunExportToPdf;
  // The hook receives the editor control, but RunPageSetup is called without arguments, so the
  // lambda drops it.
  hooks.PageSetup = [](TCusPageWeaver*) { return RunPageSetup(); };
}

}  // namespace kx
