// What the host's tests share: a modules folder holding the stand-in module with its description
// file, the session of the test server, and screenshots into build/screenshots.
// Main thread only.
#pragma once

#include "host_session.h"
#include "support/appserver_fixture.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QWidget>

namespace veltra::test {

// A folder with the module under test as "Virevevo de Zevez".
inline QString hostModulesFolder() {
    static const QString folder = [] {
        const QString dir = tempDir(QStringLiteral("modules"));
        const QString library = QStringLiteral(VELTRA_HOST_TEST_MODULE);
        QFile::link(library, QDir(dir).filePath(QStringLiteral("libVNmVadar.so")));
        QFile f(QDir(dir).filePath(QStringLiteral("VNmVadar.modulo")));
        f.open(QIODevice::WriteOnly);
        f.write("[Modulo]\nNombre=Virevevo de Zevez\nPrograma=VNmVadar\nBiblioteca=libVNmVadar.so\n");
        return dir;
    }();
    return folder;
}

// The module with the stand-in form, for what only the stand-in can be made to do.
inline QString placeholderModule() {
    return QStringLiteral(VELTRA_STANDIN_MODULE);
}

inline veltra_host::HostSession hostSession(const AppServerFixture& server) {
    veltra_host::HostSession s;
    s.server = server.computerName();
    s.protocol = QStringLiteral("DCOM");
    s.alias = kAppAlias;
    s.user = QStringLiteral("SUPERVIS");
    s.password = kAppPassword;
    s.company = 1;
    return s;
}

inline void saveScreenshot(QWidget& w, const QString& name) {
    const QString dir = binaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace veltra::test
