// veltra-host: the suite's host program as far as the process modules need it. It asks for the
// session, lists the modules of its modules folder under "Procesos", and loads the one the user
// opens into its task area.
#include "host_options.h"
#include "host_window.h"

#include "veltra_build_info.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <malloc.h>

int main(int argc, char** argv) {
    // before the application object: the version needs no display
    if (veltraAsksVersion(argc, argv)) {
        veltraPrintVersion("veltra-host");
        return 0;
    }
    // The module talks to servers through cpp-httplib, which writes without MSG_NOSIGNAL: a
    // server that closes its end must fail that call, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // A module's downloads free buffers of megabytes on many threads: they go back to the system
    // (glibc otherwise raises its threshold to the largest one freed and keeps them).
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tessalworks"));
    QApplication::setApplicationName(QStringLiteral("veltra-host"));
    QApplication::setApplicationVersion(QStringLiteral(VELTRA_VERSION));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Qt's own dialogs (pickers, input boxes) in Spanish, from Debian's qt6-translations-l10n
    QTranslator qtEs;
    if (qtEs.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtEs);

    veltra_host::HostOptions o;
    try {
        o = veltra_host::HostOptionsParser::parse(QApplication::arguments());
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    if (!o.help.isEmpty()) {
        std::fputs(qUtf8Printable(o.help), stdout);
        return 0;
    }
    veltra_host::HostWindow w(o.modulesFolder);
    w.setSession(o.session);
    w.show();
    if (!o.module.isEmpty()) {
        QTimer::singleShot(0, &w, [&w, &o] { w.openModule(o.module); });
    }
    return app.exec();
}
