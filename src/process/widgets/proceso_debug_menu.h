// The debug menu of a process client: a top-level "Opciones" with "Debug" (its check mark follows
// the client's debug mode, which reaches the developer log), "Log File" (opens the log file) and,
// when asked, "Num.Threads" (asks for the number of workers). Errors of a click reach the
// application's exception handler.
// Threading: GUI thread only. The menu does not own the client; once it is gone the items do
// nothing.
#pragma once

class QMenu;
class QMenuBar;

namespace veltra::process {

class TmvProcesoClient;

// Adds the menu to pMainMenu (which owns it) and answers it.
QMenu* ConfigurarMenuDebug(TmvProcesoClient& pProceso, QMenuBar* pMainMenu, bool pMenuHilos);

}  // namespace veltra::process
