#pragma once
// Start-up registration: the class registries, item kinds, stream hooks and clipboard formats the
// program needs before it reads any document. Static libraries drop unreferenced objects, so the
// registrations are made by this one explicit call instead of static initialisers.
namespace kx {

void RegisterSystemClasses();
// The editor's preview, print, PDF export and page-setup commands run the application's page
// forms (part of RegisterSystemClasses; callable alone).
void InstallPrintForms();

}  // namespace kx
