/*
 * Folds a message into one line by joining its trimmed, non-empty lines.
 */
#include "server/tabulation/error_line.h"

#include <QRegularExpression>

namespace veltra::server::tabulation {

QString unaLinea(const QString& message) {
    static const QRegularExpression saltos(QStringLiteral("[\r\n]+"));
    QString out;
    for (const QString& part : message.split(saltos, Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p.isEmpty()) continue;
        if (!out.isEmpty()) {
            // Text already ending in a full stop, colon or semicolon gets just a space: "Sin
            // red:\nagotado" gives "Sin red: agotado", and so does "Sin red\nagotado".
            const QChar last = out.back();
            out += (last == QLatin1Char('.') || last == QLatin1Char(':') || last == QLatin1Char(';'))
                       ? QStringLiteral(" ")
                       : QStringLiteral(": ");
        }
        out += p;
    }
    return out;
}

}  // namespace veltra::server::tabulation
