#include "library/dtm_gn_libre.h"

#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/sys.h"

#include <QFile>
#include <QStringDecoder>

namespace veltra::library {

const QString TDtmGnLibre::kArchivoTextos = QStringLiteral("C:\\Veltra\\Version\\Textos.ini");

namespace {

// One value of the texts file as the platform's INI reading gives it: section and key names
// without regard to case, the value trimmed and stripped of one pair of enclosing quotes, the
// default when the file, the section or the key is missing.
QString textosValue(const QString& section, const QString& key, const QString& fallback) {
    QFile file(sys::nativePath(TDtmGnLibre::kArchivoTextos));
    if (!file.open(QIODevice::ReadOnly)) return fallback;
    const QString text = QStringDecoder(QStringDecoder::Utf8)(file.readAll());
    bool inSection = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            inSection = close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
        QStringView value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.toString();
    }
    return fallback;
}

}  // namespace

QString TDtmGnLibre::FechaServidor(TDateTime pDTFecha) {
    const QString picture = textosValue(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), QString());
    if (picture.isEmpty()) throw Error(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return fmt::formatDateTime(picture, pDTFecha);
}

qint16 TDtmGnLibre::VersionMSSQL() {
    return qint16(fmt::strToIntDef(textosValue(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65")), 65));
}

}  // namespace veltra::library
