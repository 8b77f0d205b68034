// veltra-gallery: every control and dialog of the module bound to the demo data of the
// application server, for looking at them and trying them by hand. Without --server it starts its
// own throwaway server (the built veltra-appserver) on a fresh demo database; --screenshots DIR
// writes a picture of every page there and ends.
#include "controls/widgets/reconcile_error_form.h"
#include "controls/widgets/vp_field.h"
#include "demo_server.h"
#include "gallery_window.h"
#include "platform/error.h"
#include "platform/sys.h"
#include "platform/ui/widgets/qt_dialogs.h"
#include "veltra_build_info.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTextStream>

// Returns 0 after printing the version or writing the pictures, 1 when a veltra::Error ends the
// run, and otherwise the result of the event loop.
int main(int argc, char** argv) {
    // before the application object: the version needs no display
    if (veltraAsksVersion(argc, argv)) {
        veltraPrintVersion("veltra-gallery");
        return 0;
    }
    // Done before any connection or child process exists, so it is in force for all the later
    // traffic.
    veltra::sys::ignoreBrokenPipe();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    veltra::ui::instalarTraduccionesQt();
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Galería de los controles de Veltra sobre los datos de demostración"));
    p.addHelpOption();
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("servidor HOST:PUERTO ya en marcha"),
                                    QStringLiteral("HOST:PUERTO"));
    const QCommandLineOption alias(QStringLiteral("alias"), QStringLiteral("alias de la base"),
                                   QStringLiteral("ALIAS"), QStringLiteral("VELTRA"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("usuario"),
                                  QStringLiteral("USUARIO"), QStringLiteral("SUPERVIS"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("empresa"),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("archivo cuya primera línea es la clave (o VELTRA_PASSWORD)"),
        QStringLiteral("ARCHIVO"));
    const QCommandLineOption appserver(QStringLiteral("appserver"),
                                       QStringLiteral("programa veltra-appserver para el servidor propio"),
                                       QStringLiteral("RUTA"));
    const QCommandLineOption shots(
        QStringLiteral("screenshots"),
        QStringLiteral("escribe una imagen de cada página en la carpeta y termina"),
        QStringLiteral("CARPETA"));
    p.addOptions({server, alias, user, company, passwordFile, appserver, shots});
    // Prints the help or an error and ends the program itself on --help or an unknown option, so
    // the code below sees only known options.
    p.process(app);

    // Declared before the guard and the window, so it is destroyed after both of them.
    veltra::ui::QtDialogs dialogs;
    veltra::ui::ScopedDialogs scoped(dialogs);
    veltra::controls::instalarListaDeValores();
    veltra::controls::instalarDialogoConciliacion();

    gallery::ServerChoice c;
    c.address = p.value(server);
    c.alias = p.value(alias);
    c.user = p.value(user);
    // Text that is not a number gives 0, and that is then the company used.
    c.company = p.value(company).toInt();
    // The default is relative to the program's own folder, not the working directory: from
    // build/gallery it is build/server/veltra-appserver.
    c.appserver = p.isSet(appserver) ? p.value(appserver)
                                     : QDir(QCoreApplication::applicationDirPath())
                                           .filePath(QStringLiteral("../server/veltra-appserver"));
    // The password is read only for a server that is already running; for a throwaway one it stays
    // empty here.
    if (!c.address.isEmpty()) {
        c.password = qEnvironmentVariable("VELTRA_PASSWORD");
        if (p.isSet(passwordFile)) {
            QFile f(p.value(passwordFile));
            // The file wins over the environment variable, which remains in use if the file cannot
            // be opened. Trimming removes the line end that readLine keeps, and also any spaces
            // around the password.
            if (f.open(QIODevice::ReadOnly)) c.password = QString::fromUtf8(f.readLine()).trimmed();
        }
    }
    try {
        // The server must come before the window: locals are destroyed in reverse order, so the
        // window and its datasets go while the connection still exists.
        gallery::DemoServer demo(c);
        gallery::GalleryWindow w(demo.connection(), demo.company());
        dialogs.setParent(&w);
        w.show();
        if (p.isSet(shots)) {
            QDir().mkpath(p.value(shots));
            // One name for each tab, in the order the window adds them; a tab beyond the list
            // would be saved as "gallery_.png".
            const QStringList names{"fechas", "codigos", "lista_de_valores", "consulta_qbe", "conciliacion"};
            for (int i = 0; i < w.pages()->count(); ++i) {
                w.pages()->setCurrentIndex(i);
                // The event loop is not running yet, so pending layout and paint events are
                // handled here before the picture is taken.
                QApplication::processEvents();
                w.grab().save(
                    QDir(p.value(shots)).filePath(QStringLiteral("gallery_%1.png").arg(names.value(i))));
            }
            return 0;
        }
        return app.exec();
    } catch (const veltra::Error& e) {
        // Starting the server or logging in can fail before there is a window, so the reason goes
        // to standard error.
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
}
