#pragma once
// Start-up of the toolkit backend. Free of Qt headers, so main and tests can include it.

namespace kx {

// Installs the Qt backend of the windowing classes (windows, event loop, timers) and the real
// services (dialogs, beep, clipboard, drag and drop, links, screen grab, single instance). The
// program's main creates its QApplication first. Safe to call more than once.
void InitQtControlsBackend();

// Gives the toolkit's own texts (message-box buttons, file and print dialogs) in Chinese, the
// language of the whole program, whatever the machine's locale. InitQtControlsBackend calls it.
// Answers whether the toolkit's translation is in place (false when it is not installed: the
// toolkit then keeps its English texts).
bool InstallToolkitTranslation();

// Everything the program needs of the platform at start: the graphics backend and the controls
// backend, with the calendar's names in Chinese.
void InitPlatform();

}  // namespace kx
