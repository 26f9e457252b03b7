#pragma once
// Start-up of the toolkit backend. Free of Qt headers, so main and tests can include it.

namespace kx {

// Installs the Qt backend of the windowing classes (windows, event loop, timers) and the real
// services (dialogs, beep, clipboard, drag and drop, links, screen grab, single instance). The
// program's main creates its QApplication first. Safe to call more than once.
void InitQtControlsBackend();

// Everything the program needs of the platform at start: the graphics backend and the controls
// backend, with the toolkit's own texts and calendar names in Chinese.
void InitPlatform();

}  // namespace kx
