#pragma once
// Start-up of the Qt graphics backend. Free of Qt headers, so main and tests can include it.

namespace kx {

// Installs the font engine of real fonts (QFont, QFontMetrics, QPainter on QImage) as the graphics
// layer's font engine. Creates a QApplication when no application object exists yet, so the
// program's main must create its own QApplication first. Safe to call more than once.
void InitQtGraphicsBackend();

// Installs the print backend over QPrinter and the desktop's file opener (InitQtGraphicsBackend
// does this too).
void InstallQtPrintBackend();

}  // namespace kx
