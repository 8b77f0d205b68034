// The debug menu of a developer log: a top-level "Opciones" menu with "Debug", which switches the
// log's debug mode with its check mark, and "Log File", which opens the log file. Errors of a
// click reach the application's exception handler, as every event handler's do.
// Threading: GUI thread only. The menu does not own the log; once the log is gone its items do
// nothing.
#pragma once

class QMenu;
class QMenuBar;

namespace veltra::diagnostics {

class TmvDevLog;

// Adds the menu to pMainMenu (which owns it) and answers it.
QMenu* ConfigurarMenuDebug(TmvDevLog& log, QMenuBar* pMainMenu);

}  // namespace veltra::diagnostics
