#pragma once
// Start-up registration: the class registries, item kinds, stream hooks and clipboard formats the
// program needs before it reads any document. Static libraries drop unreferenced objects, so the
// registrations are made by this one explicit call instead of static initialisers.
namespace kx {

void RegisterSystemClasses();

}  // namespace kx
