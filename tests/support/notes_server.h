// A real application server with the notes' functions, for the notes tests: the demo database of
// the kind asked for, the general-functions library taken from the build's library folder, the
// demo key in a key file of its own, and the test SMTP server's certificate as trusted root.
// The mail password of every demo user is kAppPassword, stored protected.
// Start and use from the test's thread.
#pragma once

#include "platform/error.h"
#include "server/auth/server_key.h"
#include "server/notes/note_functions.h"
#include "support/appserver_fixture.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>

namespace veltra::test {

// The installation's library folder of the build (the plugins), or an empty folder.
inline void useBuildLibraries(bool present = true) {
    static const QString empty = tempDir(QStringLiteral("no-libraries"));
    qputenv("VELTRA_LIB_DIR", (present ? binaryDir() + QStringLiteral("/lib") : empty).toUtf8());
}

// The demo key (the fixture's 32 'T' bytes) in a file with owner-only rights.
inline QString demoKeyFile() {
    static const QString file = [] {
        const QString path =
            QDir(tempDir(QStringLiteral("server-key"))).filePath(QStringLiteral("server.key"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(32, 'T').toBase64() + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }();
    return file;
}

inline std::unique_ptr<AppServerFixture> startNotesServer(ServerDb kind, const QString& caFile,
                                                          QString* reason = nullptr,
                                                          bool allowLegacyTls = false) {
    server::notes::NoteMailSettings s;
    s.keyFile = demoKeyFile();
    s.caFile = caFile;
    s.timeoutSeconds = 30;
    s.allowLegacyTls = allowLegacyTls;
    return AppServerFixture::start(
        kind, reason, {}, [s](server::AppServer& app) { server::notes::registerNoteFunctions(app, s); });
}

}  // namespace veltra::test
