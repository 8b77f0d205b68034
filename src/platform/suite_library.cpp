#include "platform/suite_library.h"

#include "platform/install_dirs.h"
#include "platform/sys.h"

#include <QDir>
#include <QFileInfo>

namespace veltra {

QString SuiteLibrary::folder() {
    const QString dir = qEnvironmentVariable("VELTRA_LIB_DIR");
    if (!dir.isEmpty()) return dir;
    const QString installed = install::libDir();
    if (!installed.isEmpty()) return installed;
    return QDir(sys::veltraRoot()).filePath(QStringLiteral("lib"));
}

QString SuiteLibrary::fileOf(const QString& suiteName) {
    QString base = sys::extractFileName(suiteName.trimmed());
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) base.chop(4);
    if (base.endsWith(QLatin1String(".so"))) base.chop(3);
    if (!base.startsWith(QLatin1String("lib"))) base.prepend(QLatin1String("lib"));
    return QDir(folder()).filePath(base + QStringLiteral(".so"));
}

SuiteLibrary::SuiteLibrary(const QString& suiteName) : lib_(std::make_unique<QLibrary>(fileOf(suiteName))) {}

SuiteLibrary::~SuiteLibrary() {
    if (lib_->isLoaded()) lib_->unload();
}

bool SuiteLibrary::load() {
    // only the installation's folder: never a library found on the loader's search path
    if (!QFileInfo(lib_->fileName()).isFile()) return false;
    return lib_->load();
}

}  // namespace veltra
