// The developer log's debug menu: "Debug" switches the log's debug mode with its check mark and
// "Log File" opens the log file or reports, through the application's error handler, that there is none.
#include "diagnostics/file_opener.h"
#include "diagnostics/tmv_dev_log.h"
#include "diagnostics/widgets/debug_menu.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace veltra;
using namespace veltra::diagnostics;

namespace {

struct RecordingOpener : FileOpener {
    void open(const QString& path) override { opened << path; }
    QStringList opened;
};

QAction* item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace

TEST(DebugMenu, DebugItemTogglesTheLogsDebugMode) {
    QMenuBar bar;
    TmvDevLog log(teCliente);
    QMenu* menu = ConfigurarMenuDebug(log, &bar);
    EXPECT_EQ(menu->title(), "Opciones");
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_EQ(texts, QStringList({"Debug", "Log File"}));

    QAction* debug = item(menu, "Debug");
    EXPECT_FALSE(debug->isChecked());
    debug->trigger();
    EXPECT_TRUE(debug->isChecked());
    EXPECT_TRUE(log.DebugMode());
    debug->trigger();
    EXPECT_FALSE(debug->isChecked());
    EXPECT_FALSE(log.DebugMode());
}

TEST(DebugMenu, LogFileWithoutAFileReachesTheErrorHandler) {
    QMenuBar bar;
    TmvDevLog log(teCliente);
    log.setCodPrograma("VNmVadarSinArchivo");
    QMenu* menu = ConfigurarMenuDebug(log, &bar);
    QStringList errors;
    ui::application().setOnException(
        [&](const std::exception& e) { errors << ui::Application::messageOf(e); });
    item(menu, "Log File")->trigger();
    ui::application().setOnException(nullptr);
    EXPECT_EQ(errors,
              QStringList{"No se ha definido nombre de archivo o no existe archivo en la ruta especificada"});
}

TEST(DebugMenu, LogFileOpensTheSavedLog) {
    RecordingOpener opener;
    FileOpener* previous = setFileOpener(&opener);
    QMenuBar bar;
    TmvDevLog log(teCliente);
    log.setDebugMode(true).Add("x").GuardarLog("VNmVadarMenuBar", false);
    item(ConfigurarMenuDebug(log, &bar), "Log File")->trigger();
    setFileOpener(previous);
    EXPECT_EQ(opener.opened, QStringList{log.Archivo()});
}

TEST(DebugMenu, ItemsDoNothingOnceTheLogIsGone) {
    QMenuBar bar;
    QMenu* menu;
    {
        TmvDevLog log;
        menu = ConfigurarMenuDebug(log, &bar);
    }
    EXPECT_NO_THROW(item(menu, "Debug")->trigger());
    EXPECT_NO_THROW(item(menu, "Log File")->trigger());
}
