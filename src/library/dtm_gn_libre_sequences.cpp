#include "library/dtm_gn_libre.h"
#include "library/dtm_gn_libre_log_state.h"
#include "platform/error.h"
#include "platform/sys.h"
#include "platform/text.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace veltra::library {

using data::FieldType;

namespace {

// Table and column names are put into the statement text, so only plain identifiers pass.
void checkIdentifier(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw Error(QStringLiteral("GenerarRMT: nombre de tabla o columna inválido: '%1'").arg(name));
}

bool exists(const QString& path) {
    return QFileInfo::exists(sys::nativePath(path));
}

}  // namespace

qint32 TDtmGnLibre::GenerarRMT(const Variant& pDataIn) {
    if (pDataIn.arrayLength() < 3)
        throw Error(QStringLiteral("GenerarRMT: se esperan empresa, tabla y columna"));
    const qint16 empresa = qint16(pDataIn[0].toInt());
    const QString tabla = pDataIn[1].toString();
    const QString columna = pDataIn[2].toString();
    checkIdentifier(tabla);
    checkIdentifier(columna);

    db::Connection& c = DBGnLibre();
    const Variant maximo =
        c.scalar(QStringLiteral(" SELECT MAX (") + columna + QStringLiteral(") AS SECUENCIAL ") +
                     QStringLiteral(" FROM ") + tabla + QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) "),
                 {{QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, Variant::smallInt(empresa)}});
    const qint64 siguiente = (maximo.isEmptyOrNull() ? 0 : maximo.toInt64()) + 1;

    // One statement reserves the number: it creates the counter or moves it past both its own
    // value and the table's maximum, and answers the number, so two sessions never share one.
    const QString greatest =
        c.driverName() == QLatin1String("SQLITE") ? QStringLiteral("MAX") : QStringLiteral("GREATEST");
    const QString sql = QStringLiteral(
                            " INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) "
                            " ON CONFLICT (COD_EMPR, NOM_TABL) DO UPDATE SET RMT_MAXI = ") +
                        greatest +
                        QStringLiteral(
                            "(COALESCE(GN_CORMT.RMT_MAXI, 0) + 1, EXCLUDED.RMT_MAXI) "
                            " RETURNING RMT_MAXI ");
    const Variant numero =
        c.scalar(sql, {{QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, Variant::smallInt(empresa)},
                       {QStringLiteral("P_NOM_TABL"), FieldType::String, Variant(tabla)},
                       {QStringLiteral("P_RMT_MAXI"), FieldType::Integer, Variant(siguiente)}});
    return numero.toInt();
}

QString TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist) {
    const QString carpeta = sys::extractFilePath(pStFileName);
    const QString extension = sys::extractFileExt(pStFileName);
    const QString nombre = sys::extractFileName(pStFileName);
    const QString base = nombre.left(nombre.size() - extension.size());
    for (int k = 1;; ++k) {
        const QString candidato =
            carpeta + base + QLatin1Char('_') + QString::asprintf("%.3d", k) + extension;
        if (!exists(candidato)) return candidato;
        if (pBoUseExist && !ArchivoenUso(candidato)) return candidato;
    }
}

QString TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                             QString& pStArchivoError) {
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    // Every one of the hundred names may be held open by others; give up rather than spin for ever.
    for (int intento = 0; intento < 10000; ++intento) {
        const QString candidato = pStFileName +
                                  QStringLiteral("%1").arg(random.bounded(100), 3, 10, QLatin1Char('0')) +
                                  QLatin1Char('.') + pStFileExt;
        if (!exists(candidato)) {
            pStArchivoError = candidato;
            return candidato;
        }
        QFile f(sys::nativePath(candidato));
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            f.close();
            pStArchivoError = candidato;
            return candidato;
        }
    }
    throw Error(QStringLiteral("No se encontró un nombre de archivo libre para \"%1\"").arg(pStFileName));
}

// Linux has no exclusive opening. A write lease is the closest check: the kernel grants it only
// while no other descriptor, of any process, is open on the file. Where leases are refused (not the
// file's owner, a file system without them) an exclusive flock tells at least whether another
// process holds a lock on it.
bool TDtmGnLibre::ArchivoenUso(const QString& pStFileName) {
    const QByteArray path = QFile::encodeName(sys::nativePath(pStFileName));
    if (!QFileInfo::exists(QString::fromLocal8Bit(path))) return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return true;
    bool enUso = false;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (errno == EAGAIN || errno == EBUSY) {
        enUso = true;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else {
        enUso = true;
    }
    ::close(fd);
    return enUso;
}

}  // namespace veltra::library
