#include "process/widgets/proceso_debug_menu.h"

#include "platform/ui/application.h"
#include "process/tmv_proceso_client.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace veltra::process {

namespace {

template <typename F>
void guarded(F&& f) {
    try {
        f();
    } catch (...) {
        ui::application().HandleCurrentException();
    }
}

}  // namespace

QMenu* ConfigurarMenuDebug(TmvProcesoClient& pProceso, QMenuBar* pMainMenu, bool pMenuHilos) {
    if (!pMainMenu) return nullptr;
    QPointer<TmvProcesoClient> cliente(&pProceso);
    QMenu* menu = pMainMenu->addMenu(QStringLiteral("Opciones"));
    QAction* debug = menu->addAction(QStringLiteral("Debug"));
    debug->setObjectName(QStringLiteral("MnuDebug"));
    // The check mark is set by hand so that it always shows the client's mode, not the click.
    debug->setCheckable(true);
    debug->setChecked(pProceso.DebugMode());
    QObject::connect(debug, &QAction::triggered, menu, [cliente, debug](bool) {
        if (!cliente) return;
        guarded([&] {
            cliente->AlternarDebug();
            debug->setChecked(cliente->DebugMode());
        });
    });
    QAction* log = menu->addAction(QStringLiteral("Log File"));
    log->setObjectName(QStringLiteral("MnuLogFile"));
    QObject::connect(log, &QAction::triggered, menu, [cliente] {
        if (cliente) guarded([&] { cliente->AbrirArchivoLog(); });
    });
    if (pMenuHilos) {
        QAction* hilos = menu->addAction(QStringLiteral("Num.Threads"));
        hilos->setObjectName(QStringLiteral("MnuNumThreads"));
        QObject::connect(hilos, &QAction::triggered, menu, [cliente] {
            if (cliente) guarded([&] { cliente->PedirNumeroHilos(); });
        });
    }
    return menu;
}

}  // namespace veltra::process
