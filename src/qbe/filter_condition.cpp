#include "qbe/filter_condition.h"

#include "qbe/criteria_grammar.h"

#include <QStringList>

namespace veltra::qbe {

QString quotedSql(const QString& x) {
    QString q = x;
    q.replace('\'', QLatin1String("''"));
    return '\'' + q + '\'';
}

void AsignarValorCampo(const QString& pStTabla, QString& pStWhere, const QString& pStCampo,
                       const QString& pStValor, CriteriaCompiler& compiler, const QString& label) {
    static const QStringList likeColumns = {"COD_CARG", "TIP_CONT", "TIP_SALA", "FOR_PAGO",
                                            "IDE_ARBO", "NOM_EMPL", "APE_EMPL", "TIP_DOCU",
                                            "COD_INTE", "SEX_EMPL", "NAC_IONA", "EST_CIVI"};
    static const QStringList dateColumns = {"FEC_INGR", "FEC_NACI"};
    const QString campo = pStCampo.toUpper();
    const QString condition =
        compiler.filter(pStValor, pStTabla + '.' + pStCampo,
                        dateColumns.contains(campo) ? QStringLiteral("D") : QStringLiteral("I"),
                        likeColumns.contains(campo), label);
    if (!condition.isEmpty()) pStWhere += QStringLiteral(" AND ") + condition;
}

}  // namespace veltra::qbe
