#include "platform/install_dirs.h"

#include <QDir>
#include <QFileInfo>

namespace veltra::install {

QString prefixOf(const QString& programFile) {
    const QFileInfo program(programFile);
    const QDir bin = program.absoluteDir();
    if (bin.dirName() != QLatin1String("bin")) return QString();
    const QString root = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("..")));
    // the library folder tells an installation from any other folder named bin
    if (!QFileInfo(QDir(root).filePath(QLatin1String(kLibDir))).isDir()) return QString();
    return root;
}

QString prefix() {
    static const QString p = prefixOf(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    return p;
}

QString libDir() {
    const QString p = prefix();
    return p.isEmpty() ? QString() : QDir(p).filePath(QLatin1String(kLibDir));
}

QString dataDir() {
    const QString p = prefix();
    return p.isEmpty() ? QString() : QDir(p).filePath(QLatin1String(kDataDir));
}

QString configDir() {
    return configDirOf(prefix());
}

QString configDirOf(const QString& p) {
    if (p.isEmpty()) return QString();
    // /usr keeps its configuration in /etc (and <root>/usr, unpacked into another root, in <root>/etc)
    if (QDir(p).dirName() == QLatin1String("usr"))
        return QDir::cleanPath(QDir(p).filePath(QStringLiteral("../etc/veltra")));
    return QDir(p).filePath(QStringLiteral("etc/veltra"));
}

}  // namespace veltra::install
