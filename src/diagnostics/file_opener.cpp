#include "diagnostics/file_opener.h"

#include "platform/error.h"
#include "platform/sys.h"

#include <QDir>

namespace veltra::diagnostics {

void DefaultFileOpener::open(const QString& path) {
    if (!sys::openWithDefaultProgram(path))
        throw Error(QStringLiteral("No se pudo abrir el archivo ") + QDir::toNativeSeparators(path));
}

namespace {
FileOpener*& installed() {
    static FileOpener* o = nullptr;
    return o;
}
}  // namespace

FileOpener& fileOpener() {
    if (FileOpener* o = installed()) return *o;
    static DefaultFileOpener fallback;
    return fallback;
}

FileOpener* setFileOpener(FileOpener* o) {
    FileOpener* previous = installed();
    installed() = o;
    return previous;
}

}  // namespace veltra::diagnostics
