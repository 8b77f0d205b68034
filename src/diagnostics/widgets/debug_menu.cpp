#include "diagnostics/widgets/debug_menu.h"

#include "diagnostics/tmv_dev_log.h"
#include "platform/ui/application.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace veltra::diagnostics {

QMenu* ConfigurarMenuDebug(TmvDevLog& log, QMenuBar* pMainMenu) {
    QMenu* menu = pMainMenu->addMenu(QStringLiteral("Opciones"));
    const std::weak_ptr<const void> alive = log.lifetime();
    TmvDevLog* target = &log;

    QAction* debug = menu->addAction(QStringLiteral("Debug"));
    debug->setObjectName(QStringLiteral("Debug"));
    debug->setCheckable(true);
    debug->setChecked(false);
    QObject::connect(debug, &QAction::triggered, menu, [alive, target](bool checked) {
        if (!alive.expired()) target->setDebugMode(checked);
    });

    QAction* file = menu->addAction(QStringLiteral("Log File"));
    file->setObjectName(QStringLiteral("LogFile"));
    QObject::connect(file, &QAction::triggered, menu, [alive, target] {
        if (alive.expired()) return;
        try {
            target->openLogFile();
        } catch (...) {
            ui::application().HandleCurrentException();
        }
    });
    return menu;
}

}  // namespace veltra::diagnostics
