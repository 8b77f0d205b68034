#include "diagnostics/text_file.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace veltra::diagnostics {

namespace {

// Whether the file holds a CR LF pair anywhere; read until the first one, which in a log of this
// module is on its first line.
bool holdsCrLf(QFile& file) {
    constexpr qint64 kChunk = 64 * 1024;
    char previous = 0;
    for (;;) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty()) return false;
        if ((previous == '\r' && chunk.front() == '\n') || chunk.contains("\r\n")) return true;
        previous = chunk.back();
    }
}

QString cannotWrite(const QString& path, const QString& why) {
    return QStringLiteral("No se pudo escribir el archivo ") + QDir::toNativeSeparators(path) +
           QStringLiteral(": ") + why;
}

}  // namespace

void writeTextFile(const QString& path, const QString& text, bool append) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (append && QFileInfo(path).isFile()) {
        // Only the new text is written after the old one: a trace that grows run after run must
        // not be read and rewritten whole every time.
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("No se pudo leer el archivo ") + QDir::toNativeSeparators(path) +
                        QStringLiteral(": ") + old.errorString());
        const qint64 size = old.size();
        // the platform joins with a lone CR that its own readers take as a line end; a line
        // break of the file's own kind gives the same empty line in every Linux reader
        const QByteArray content =
            (size == 0 || holdsCrLf(old) ? QByteArray("\r\n") : QByteArray("\n")) + text.toUtf8();
        old.close();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw Error(cannotWrite(path, file.errorString()));
        if (file.write(content) != content.size() || !file.flush()) {
            // a failed save leaves the earlier runs' trace as it was
            const QString why = file.errorString();
            file.resize(size);
            throw Error(cannotWrite(path, why));
        }
        return;
    }
    const QByteArray content = text.toUtf8();
    // written whole or not at all, so a failed save never leaves half a trace
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Error(cannotWrite(path, file.errorString()));
}

QString collapseSeparators(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool network = p.startsWith(QStringLiteral("//"));
    while (p.contains(QStringLiteral("//"))) p.replace(QStringLiteral("//"), QStringLiteral("/"));
    return network ? QLatin1Char('/') + p : p;
}

}  // namespace veltra::diagnostics
