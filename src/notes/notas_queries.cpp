#include "notes/notas_queries.h"

namespace veltra::notes {

const QStringList& NotasQueries::columns() {
    static const QStringList c{"FOR_NOTA", "RMT_NOTA", "CAM_NOTA", "CON_CAMP", "ALE_NOTA", "TIP_ALER",
                               "FEC_ALER", "CUM_ALER", "TEM_NOTA", "PRI_ALER", "COR_ALER", "USU_NOTA",
                               "USU_ALTE", "FEC_NOTA", "DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4",
                               "DES_NOT5", "MOS_NOTA", "LIT_NOTA", "ACT_USUA", "ACT_HORA", "ACT_ESTA"};
    return c;
}

namespace {

QString select() {
    return QStringLiteral(" SELECT ") + NotasQueries::columns().join(QStringLiteral(", ")) +
           QStringLiteral(" FROM GN_NOTAS ");
}

}  // namespace

QString NotasQueries::forma(bool field) {
    const QString own =
        field ? QStringLiteral(
                    " AND UPPER(CAM_NOTA) LIKE :PST_CAM_NOTA AND UPPER(CON_CAMP) LIKE :PST_CON_CAMP ")
              : QStringLiteral(" AND CAM_NOTA IS NULL ");
    const QString generic =
        field ? QStringLiteral(
                    " AND UPPER(CAM_NOTA) LIKE :PST_CAM_NOTA AND UPPER(CON_CAMP) LIKE :PST_CON_CAMP ")
              : QStringLiteral(" AND UPPER(CAM_NOTA) IS NULL ");
    return select() +
           QStringLiteral(
               " WHERE ( UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA AND UPPER(USU_NOTA) LIKE :PST_USU_NOTA ") +
           own +
           QStringLiteral(" ) OR ( UPPER(TIP_ALER) = :PST_TIP_ALER AND UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA ") +
           generic + QStringLiteral(" ) ORDER BY RMT_NOTA ");
}

QString NotasQueries::busqueda(bool field) {
    const QString cond =
        field ? QStringLiteral(" AND UPPER(CAM_NOTA) LIKE :P_CAM_NOTA AND UPPER(CON_CAMP) LIKE :P_CON_CAMP ")
              : QStringLiteral(" AND CAM_NOTA IS NULL ");
    return QStringLiteral(" SELECT COUNT(FOR_NOTA) AS EXISTE FROM GN_NOTAS ") +
           QStringLiteral(" WHERE ( UPPER(FOR_NOTA) LIKE :P_FOR_NOTA AND UPPER(USU_NOTA) LIKE :P_USU_NOTA ") +
           cond + QStringLiteral(" ) OR ( TIP_ALER LIKE 'G' AND UPPER(FOR_NOTA) LIKE :P_FOR_NOTA ") + cond +
           QStringLiteral(" ) ");
}

QString NotasQueries::unico() {
    return select() + QStringLiteral(
                          " WHERE UPPER(FOR_NOTA) LIKE :P_FOR_NOTA AND UPPER(USU_NOTA) LIKE :P_USU_NOTA AND "
                          "RMT_NOTA = :P_RMT_NOTA ");
}

QString NotasQueries::unico2() {
    return select() + QStringLiteral(" WHERE UPPER(FOR_NOTA) = :FOR_NOTA AND RMT_NOTA = :RMT_NOTA ");
}

QString NotasQueries::nfile() {
    return QStringLiteral(
        " SELECT ACT_USUA, ACT_HORA, ACT_ESTA, FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE FROM GN_NFILE "
        " WHERE UPPER(RTRIM(FOR_NOTA)) = :PST_FOR_NOTA AND RMT_NOTA = :PIN_RMT_NOTA ");
}

QString NotasQueries::conot() {
    return QStringLiteral(
        " SELECT  * FROM GN_CONOT  WHERE  FOR_NOTA  = :FOR_NOTA  AND      RMT_NOTA = :RMT_NOTA ");
}

}  // namespace veltra::notes
