#include "forms/dtm_nm_vadar.h"

#include <QStringList>

namespace veltra::forms {

namespace {

QStringList statementHead() {
    return {"SELECT",
            "A.COD_EMPR,A.COD_EMPL,NOM_EMPL,APE_EMPL,NRO_CONT ,A.IND_ACTI,",
            "COD_TNOM,COD_CCOS,COD_CENP,COD_GPRO,A.SUE_BASI,CON_FIJ1,",
            "CON_FIJ2,CON_FIJ3,COD_INTE,A.COD_CARG,CG.NOM_CARG, RMT_NIVE,",
            "A.ACT_ESTA ,A.ACT_USUA ,A.ACT_HORA,A.COD_NIV1,A.COD_NIV2,",
            "A.COD_NIV3,A.COD_NIV4,A.COD_NIV5,A.COD_NIV6,A.COD_NIV7,",
            "A.TIP_SALA, A.FEC_INGR, B.REL_EMPL",
            "FROM  NM_CONTR A,BI_EMPLE B, BI_CARGO CG",
            "WHERE A.COD_EMPR = B.COD_EMPR",
            "AND A.COD_EMPL = B.COD_EMPL",
            "AND A.COD_EMPR= CG.COD_EMPR",
            "AND A.COD_CARG = CG.COD_CARG",
            "AND EXISTS (",
            "  SELECT 1"};
}

QString statement(const QString& tabla, const QString* tipos) {
    QStringList l = statementHead();
    l << "  FROM " + tabla + " C"
      << "  WHERE C.COD_EMPR = A.COD_EMPR"
      << "    AND C.COD_EMPL = A.COD_EMPL"
      << "\tAND C.NRO_CONT = A.NRO_CONT"
      << "\tAND C.FEC_ACUM >= :pFEC_INIC"
      << "\tAND C.FEC_ACUM <= :pFEC_FINA";
    // No type chosen selects no movement; "IN ()" would not even parse.
    if (tipos) l << "\tAND C.TIP_NOMI IN (" + (tipos->isEmpty() ? QStringLiteral("NULL") : *tipos) + ")";
    l << "\tAND NOT EXISTS ("
      << "\t SELECT 1"
      << "\t  FROM NM_PROTO P"
      << "\t  WHERE P.COD_EMPR = C.COD_EMPR"
      << "\t    AND P.COD_CONC = C.COD_CONC"
      << "\t\tAND P.COD_PROT = :pCOD_PROT"
      << "\t)"
      << ")";
    return l.join(QStringLiteral("\r\n"));
}

}  // namespace

TDtmNmVadar::TDtmNmVadar(QObject* parent) : QObject(parent) {}

TDtmNmVadar::~TDtmNmVadar() = default;

QString TDtmNmVadar::TipNomi(const TiposNomina& t) {
    const std::pair<bool, const char*> boxes[] = {{t.normal, "'N'"},     {t.vacaciones, "'V'"},
                                                  {t.definitiva, "'D'"}, {t.adicional, "'A'"},
                                                  {t.cesantias, "'C'"},  {t.primasExtralegales, "'X'"},
                                                  {t.extranomina, "'E'"}, {t.primas, "'P'"}};
    QStringList letters;
    for (const auto& [checked, letter] : boxes)
        if (checked) letters << QLatin1String(letter);
    return letters.join(',');
}

TDtmNmVadar& TDtmNmVadar::setTiposNomina(const TiposNomina& tipos) {
    tipos_ = tipos;
    return *this;
}

QString TDtmNmVadar::tablaFuente(FuenteDatos fuente) {
    return fuente == FuenteDatos::Acumulados ? QStringLiteral("NM_ACUMU") : QStringLiteral("NM_PRENO");
}

QString TDtmNmVadar::sentenciaEmpleados(FuenteDatos fuente, const TiposNomina& tipos) {
    const QString list = TipNomi(tipos);
    return statement(tablaFuente(fuente), &list);
}

QString TDtmNmVadar::sentenciaInicial() { return statement(QStringLiteral("NM_ACUMU"), nullptr); }

QString TDtmNmVadar::textoNroRegistros(int count) { return "Nro. Registros ( " + QString::number(count) + ")"; }

}  // namespace veltra::forms
