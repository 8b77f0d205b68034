#include "module_catalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace veltra_host {

QList<ModuleEntry> ModuleCatalog::scan(const QString& dir) {
    QList<ModuleEntry> entries;
    const QDir folder(dir);
    for (const QFileInfo& f : folder.entryInfoList({QStringLiteral("*.modulo")}, QDir::Files)) {
        QSettings ini(f.absoluteFilePath(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Modulo"));
        ModuleEntry e;
        e.name = ini.value(QStringLiteral("Nombre")).toString().trimmed();
        e.program = ini.value(QStringLiteral("Programa")).toString().trimmed();
        const QString library = ini.value(QStringLiteral("Biblioteca")).toString().trimmed();
        // The library is named beside its description, never elsewhere.
        if (e.name.isEmpty() || library.isEmpty() || library.contains(QLatin1Char('/'))) continue;
        e.library = folder.absoluteFilePath(library);
        if (QFileInfo::exists(e.library)) entries << e;
    }
    std::sort(entries.begin(), entries.end(),
              [](const ModuleEntry& a, const ModuleEntry& b) { return a.name < b.name; });
    return entries;
}

QString ModuleCatalog::defaultFolder() {
    const QString env = qEnvironmentVariable("VELTRA_MODULES_DIR");
    if (!env.isEmpty()) return env;
    const QDir programDir(QCoreApplication::applicationDirPath());
    // installed: <prefix>/bin/veltra-host beside <prefix>/lib/veltra; built: build/apps beside build/modules
    const QString installed = programDir.absoluteFilePath(QStringLiteral("../lib/veltra"));
    if (programDir.dirName() == QLatin1String("bin") && QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return programDir.absoluteFilePath(QStringLiteral("../modules"));
}

}  // namespace veltra_host
