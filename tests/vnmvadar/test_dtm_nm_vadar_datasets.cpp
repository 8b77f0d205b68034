// The tabulation data module's datasets: the employee query's provider, fields, labels,
// parameters, order and record count label, and the prototype lookup.
#include "controls/s_client_dataset.h"
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "platform/data/client_dataset.h"
#include "platform/data/local_provider.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::forms;
using data::FieldType;
using veltra::controls::SClientDataSet;

namespace {

data::Packet contracts() {
    data::Packet p;
    p.fields = {{"COD_EMPR", FieldType::SmallInt},
                {"COD_EMPL", FieldType::Float},
                {"NOM_EMPL", FieldType::String, 40},
                {"APE_EMPL", FieldType::String, 40},
                {"NRO_CONT", FieldType::FixedChar, 12}};
    for (const char* f : {"IND_ACTI", "COD_TNOM", "COD_CCOS", "COD_CENP", "COD_GPRO", "SUE_BASI", "CON_FIJ1",
                          "CON_FIJ2", "CON_FIJ3", "COD_INTE", "COD_CARG", "NOM_CARG", "RMT_NIVE", "ACT_ESTA",
                          "ACT_USUA", "ACT_HORA", "COD_NIV1", "COD_NIV2", "COD_NIV3", "COD_NIV4", "COD_NIV5",
                          "COD_NIV6", "COD_NIV7", "TIP_SALA", "FEC_INGR", "REL_EMPL"})
        p.fields << data::PacketField{f, FieldType::String, 40};
    auto row = [&](double empl, const char* cont) {
        VariantArray r = {Variant::smallInt(1), Variant(empl), Variant("N"), Variant("A"), Variant(cont)};
        while (r.size() < p.fields.size()) r << Variant::null();
        r[18] = Variant("A");
        r[19] = Variant("ADMIN");
        r[20] = Variant("2024-01-01");
        return r;
    };
    p.rows = {row(20, "1"), row(10, "2"), row(10, "1")};
    return p;
}

TEST(DtmNmVadarDatasets, EmployeeQuery) {
    TDtmNmVadar dtm;
    SClientDataSet& q = dtm.QryNmVadar();
    EXPECT_EQ(q.ProviderName(), "DtsPNmVadar");
    EXPECT_EQ(q.IndexFieldNames(), "COD_EMPL;NRO_CONT");
    ASSERT_EQ(q.FieldCount(), 31);
    EXPECT_EQ(q.Fields(1).FieldName(), "COD_EMPL");
    EXPECT_EQ(q.Fields(1).DisplayLabel(), "Identificación");
    EXPECT_TRUE(q.Fields(1).Required());
    EXPECT_EQ(q.Fields(4).DataType(), FieldType::FixedChar);
    EXPECT_EQ(q.Fields(4).Size(), 12);
    EXPECT_EQ(q.FieldByName("SUE_BASI").DisplayLabel(), "Sueldo Básico");
    EXPECT_EQ(q.FieldByName("REL_EMPL").DisplayLabel(), "Doc. Id.");
    EXPECT_EQ(q.FieldByName("COD_NIV7").DisplayLabel(), "Nivel 7");
    EXPECT_EQ(q.ParamByName("pCOD_PROT").Value().toInt(), -1);
    EXPECT_EQ(q.ParamByName("pFEC_INIC").DataType(), FieldType::DateTime);
    EXPECT_EQ(dtm.QryTemporal().ProviderName(), "DtsPTemporal");
    EXPECT_EQ(dtm.QryNmTprot().ProviderName(), "DtsPNmTprot");
    EXPECT_EQ(dtm.QryNmTprot().ParamByName("PSM_COD_PROT").DataType(), FieldType::SmallInt);
    EXPECT_EQ(dtm.QryNmTprot().FieldByName("NOM_PROT").Size(), 40);
    EXPECT_FALSE(q.CommandText().contains("TIP_NOMI"));
    EXPECT_EQ(q.SQL().Count(), 28);  // the statement's lines, kept with the command text
    EXPECT_TRUE(dtm.QryNmTprot().SAuditFields());
}

TEST(DtmNmVadarDatasets, OpeningOrdersAndCountsTheContracts) {
    data::LocalProvider provider;
    QList<data::ParamValue> params;
    QString command;
    bool empty = false;
    provider.setHandler("DtsPNmVadar", [&](const QString& text, const QList<data::ParamValue>& p) {
        command = text;
        params = p;
        data::Packet packet = contracts();
        if (empty) packet.rows.clear();
        return packet;
    });
    TDtmNmVadar dtm;
    QStringList labels;
    QObject::connect(&dtm, &TDtmNmVadar::nroRegistrosChanged, [&](const QString& t) { labels << t; });
    TiposNomina t;
    t.normal = false;
    dtm.setConnection(&provider).setTiposNomina(t).asignarSentencia(FuenteDatos::Prenomina);
    SClientDataSet& q = dtm.QryNmVadar();
    q.ParamByName("pCOD_PROT").setAsInteger(7);
    q.Open();
    EXPECT_TRUE(command.contains("FROM NM_PRENO C"));
    EXPECT_TRUE(command.contains("IN ('V','D','A','C','X','E','P')"));
    ASSERT_EQ(params.size(), 3);
    EXPECT_EQ(params[2].name, "pCOD_PROT");
    EXPECT_EQ(params[2].value.toInt(), 7);
    QStringList order;
    for (q.First(); !q.Eof(); q.Next())
        order << q.FieldByName("COD_EMPL").AsString() + "/" + q.FieldByName("NRO_CONT").AsString().trimmed();
    EXPECT_EQ(order, (QStringList{"10/1", "10/2", "20/1"}));
    EXPECT_EQ(dtm.nroRegistros(), "Nro. Registros ( 3)");
    empty = true;
    q.Close();
    q.Open();
    EXPECT_EQ(labels, (QStringList{"Nro. Registros ( 3)", "Nro. Registros ( 0)"}));
}

}  // namespace
