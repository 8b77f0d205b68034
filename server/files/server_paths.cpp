/*
 * Builds the server's paths in a chain, each from the one before, so a changed root moves the
 * database and the key together. Nothing here creates or checks a folder.
 */
#include "server/files/server_paths.h"

#include <QDir>

namespace veltra::server {

QString veltraRoot() {
    // An unset variable and an empty one both read as empty here.
    const QString root = qEnvironmentVariable("VELTRA_ROOT");
    if (!root.isEmpty()) return QDir::cleanPath(root);
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) dataHome = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir::cleanPath(QDir(dataHome).filePath(QStringLiteral("Veltra")));
}

QString serverDataDir() {
    return QDir(veltraRoot()).filePath(QStringLiteral("server"));
}

QString defaultDatabaseUrl() {
    return QStringLiteral("sqlite:") + QDir(serverDataDir()).filePath(QStringLiteral("veltra.db"));
}

QString defaultKeyFile() {
    return QDir(serverDataDir()).filePath(QStringLiteral("server.key"));
}

}  // namespace veltra::server
