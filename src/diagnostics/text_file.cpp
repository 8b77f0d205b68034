#include "diagnostics/text_file.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace veltra::diagnostics {

void writeTextFile(const QString& path, const QString& text, bool append) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray content;
    if (append && QFileInfo(path).isFile()) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("No se pudo leer el archivo ") + QDir::toNativeSeparators(path) +
                        QStringLiteral(": ") + old.errorString());
        content = old.readAll();
        // the platform joins with a lone CR that its own readers take as a line end; a line
        // break of the file's own kind gives the same empty line in every Linux reader
        content += content.contains("\r\n") || content.isEmpty() ? QByteArray("\r\n") : QByteArray("\n");
    }
    content += text.toUtf8();
    // written whole or not at all, so a failed save never truncates an earlier run's trace
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Error(QStringLiteral("No se pudo escribir el archivo ") + QDir::toNativeSeparators(path) +
                    QStringLiteral(": ") + file.errorString());
}

QString collapseSeparators(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool network = p.startsWith(QStringLiteral("//"));
    while (p.contains(QStringLiteral("//"))) p.replace(QStringLiteral("//"), QStringLiteral("/"));
    return network ? QLatin1Char('/') + p : p;
}

}  // namespace veltra::diagnostics
