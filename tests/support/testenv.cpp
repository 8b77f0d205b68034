#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace veltra::test {

namespace {
std::vector<std::unique_ptr<QTemporaryDir>>& dirs() {
    static std::vector<std::unique_ptr<QTemporaryDir>> d;
    return d;
}

}  // namespace

QString sourceDir() {
    return QStringLiteral(VELTRA_SOURCE_DIR);
}
QString binaryDir() {
    return QStringLiteral(VELTRA_BINARY_DIR);
}

QString tempDir(const QString& name) {
    auto d = std::make_unique<QTemporaryDir>(
        QDir::temp().filePath((name.isEmpty() ? "veltra" : name) + "-XXXXXX"));
    QString p = d->path();
    dirs().push_back(std::move(d));
    return p;
}

}  // namespace veltra::test
