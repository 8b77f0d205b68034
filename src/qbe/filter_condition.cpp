#include "qbe/filter_condition.h"

#include <QStringList>

namespace veltra::qbe {

QString quotedSql(const QString& x) {
    QString q = x;
    q.replace('\'', QLatin1String("''"));
    return '\'' + q + '\'';
}

void AsignarValorCampo(const QString& pStTabla, QString& pStWhere, const QString& pStCampo,
                       const QString& pStValor) {
    static const QStringList likeColumns = {"COD_CARG", "TIP_CONT", "TIP_SALA", "FOR_PAGO",
                                            "IDE_ARBO", "NOM_EMPL", "APE_EMPL", "TIP_DOCU",
                                            "COD_INTE", "SEX_EMPL", "NAC_IONA", "EST_CIVI"};
    // Date columns compared with a bare digit-led value would compare with an arithmetic result.
    static const QStringList dateColumns = {"FEC_INGR", "FEC_NACI"};

    // Blanks around a value would otherwise turn "100 " into a fragment and " 100" into "( 100)".
    const QString value = pStValor.trimmed();
    if (value.isEmpty()) return;
    const QString column = pStTabla + '.' + pStCampo;
    const QString campo = pStCampo.toUpper();
    if (likeColumns.contains(campo)) {
        pStWhere +=
            QStringLiteral(" AND ") + "(UPPER (" + column + ") LIKE UPPER (" + quotedSql(value) + "))";
    } else if (value[0] >= '0' && value[0] <= '9') {
        pStWhere += QStringLiteral(" AND ") + "(" + column + "=" +
                    (dateColumns.contains(campo) ? quotedSql(value) : value) + ")";
    } else {
        pStWhere += QStringLiteral(" AND ") + "(" + column + " " + value + ")";
    }
}

}  // namespace veltra::qbe
