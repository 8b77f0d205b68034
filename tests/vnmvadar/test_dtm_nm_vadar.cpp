// The tabulation data module's texts: the payroll type list, the employee statement for either
// source, and the record count label.
#include "modules/vnmvadar/dtm_nm_vadar.h"

#include <gtest/gtest.h>

using namespace veltra::forms;

namespace {

TiposNomina none() {
    TiposNomina t;
    t.normal = t.vacaciones = t.definitiva = t.adicional = t.cesantias = t.primasExtralegales =
        t.extranomina = t.primas = false;
    return t;
}

TEST(TipNomi, CheckedBoxesInFixedOrder) {
    struct Case {
        const char* name;
        TiposNomina tipos;
        QString expected;
    };
    TiposNomina vp = none();
    vp.vacaciones = vp.primas = true;
    TiposNomina xn = none();
    xn.primasExtralegales = xn.normal = true;
    const Case cases[] = {{"All", TiposNomina{}, "'N','V','D','A','C','X','E','P'"},
                          {"VacacionesPrimas", vp, "'V','P'"},
                          {"ExtralegalesNormal", xn, "'N','X'"},
                          {"None", none(), ""}};
    for (const Case& c : cases)
        EXPECT_EQ(TDtmNmVadar::TipNomi(c.tipos).toStdString(), c.expected.toStdString()) << c.name;
    TDtmNmVadar d;
    EXPECT_EQ(d.setTiposNomina(vp).TipNomi(), "'V','P'");
}

TEST(EmployeeStatement, LinesForEachSource) {
    TiposNomina vp = none();
    vp.vacaciones = vp.primas = true;
    const QStringList lines = TDtmNmVadar::sentenciaEmpleados(FuenteDatos::Prenomina, vp).split("\r\n");
    ASSERT_EQ(lines.size(), 29);
    EXPECT_EQ(lines[0], "SELECT");
    EXPECT_EQ(lines[1], "A.COD_EMPR,A.COD_EMPL,NOM_EMPL,APE_EMPL,NRO_CONT ,A.IND_ACTI,");
    EXPECT_EQ(lines[6], "A.TIP_SALA, A.FEC_INGR, B.REL_EMPL");
    EXPECT_EQ(lines[7], "FROM  NM_CONTR A,BI_EMPLE B, BI_CARGO CG");
    EXPECT_EQ(lines[14], "  FROM NM_PRENO C");
    EXPECT_EQ(lines[17], "\tAND C.NRO_CONT = A.NRO_CONT");
    EXPECT_EQ(lines[18], "\tAND C.FEC_ACUM >= :pFEC_INIC");
    EXPECT_EQ(lines[20], "\tAND C.TIP_NOMI IN ('V','P')");
    EXPECT_EQ(lines[26], "\t\tAND P.COD_PROT = :pCOD_PROT");
    EXPECT_EQ(lines[27], "\t)");
    EXPECT_EQ(lines[28], ")");

    const QString acumulados = TDtmNmVadar::sentenciaEmpleados(FuenteDatos::Acumulados, TiposNomina{});
    EXPECT_TRUE(acumulados.contains("\r\n  FROM NM_ACUMU C\r\n"));
    EXPECT_TRUE(acumulados.contains("\r\n\tAND C.TIP_NOMI IN ('N','V','D','A','C','X','E','P')\r\n"));
}

TEST(EmployeeStatement, NoPayrollTypeSelectsNothingButStillParses) {
    EXPECT_TRUE(TDtmNmVadar::sentenciaEmpleados(FuenteDatos::Acumulados, none())
                    .contains("\tAND C.TIP_NOMI IN (NULL)\r\n"));
}

TEST(EmployeeStatement, InitialStatementHasNoTypeLine) {
    const QStringList lines = TDtmNmVadar::sentenciaInicial().split("\r\n");
    EXPECT_EQ(lines.size(), 28);
    EXPECT_EQ(lines[14], "  FROM NM_ACUMU C");
    EXPECT_FALSE(TDtmNmVadar::sentenciaInicial().contains("TIP_NOMI"));
}

TEST(RecordCount, LabelText) {
    EXPECT_EQ(TDtmNmVadar::textoNroRegistros(0), "Nro. Registros ( 0)");
    EXPECT_EQ(TDtmNmVadar::textoNroRegistros(125), "Nro. Registros ( 125)");
}

}  // namespace
