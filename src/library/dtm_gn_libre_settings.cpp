#include "library/dtm_gn_libre.h"

#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/ini_file.h"

namespace veltra::library {

const QString TDtmGnLibre::kArchivoTextos = QStringLiteral("C:\\Veltra\\Version\\Textos.ini");

namespace {

// Read at every call, so that an edited installation file counts without restarting the module.
QString textosValue(const QString& section, const QString& key, const QString& fallback) {
    return IniFile(TDtmGnLibre::kArchivoTextos).ReadString(section, key, fallback);
}

}  // namespace

QString TDtmGnLibre::FechaServidor(TDateTime pDTFecha) {
    const QString picture =
        textosValue(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), QString());
    if (picture.isEmpty())
        throw Error(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return fmt::formatDateTime(picture, pDTFecha);
}

qint16 TDtmGnLibre::VersionMSSQL() {
    return qint16(fmt::strToIntDef(
        textosValue(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65")), 65));
}

}  // namespace veltra::library
