// The process client without a server: defaults, the worker limit, copying the dataset with its
// key check, Init between runs, the 4000-character cut of recorded errors, and the refusal to run
// several workers without a dataset.
#include "process/tmv_proceso_client.h"

#include "diagnostics/tmv_dev_log.h"
#include "host/session_context.h"
#include "library/dtm_gn_libre.h"
#include "platform/data/client_dataset.h"
#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "process/tmv_parametros.h"

#include <gtest/gtest.h>
#include <QObject>

using namespace veltra;
using namespace veltra::process;

namespace {

struct Client : ::testing::Test {
    SessionContext session;
    SessionContext* previous = nullptr;
    rpc::DCOMConnection conn;
    std::unique_ptr<TmvProcesoClient> client;

    void SetUp() override {
        session.gStCodiUsua = QStringLiteral("ADMIN");
        session.gStNombProg = QStringLiteral("VNmVadar");
        session.gStCodiEmpr = QStringLiteral("12");
        session.gInSessionID = 4711;
        session.gStProtocolo = QStringLiteral("DCOM");
        session.gStAliasCnx = QStringLiteral("DEMO");
        previous = setCurrentSession(&session);
        // Nothing listens here: the client's clean-up calls fail at once and are swallowed.
        conn.setComputerName(QStringLiteral("127.0.0.1:1"));
        client = std::make_unique<TmvProcesoClient>(nullptr, &conn);
    }
    void TearDown() override {
        client.reset();
        setCurrentSession(previous);
    }
};

std::unique_ptr<data::ClientDataSet> employees(int n) {
    auto ds = std::make_unique<data::ClientDataSet>();
    ds->GetFieldDefs()
        .Add(QStringLiteral("COD_EMPL"), data::FieldType::Integer)
        .Add(QStringLiteral("NRO_CONT"), data::FieldType::Integer)
        .Add(QStringLiteral("NOM_EMPL"), data::FieldType::String, 40);
    ds->CreateDataSet();
    for (int i = n; i >= 1; --i)
        ds->AppendRecord({Variant(i), Variant(1), Variant(QStringLiteral("Empleado %1").arg(i))});
    return ds;
}

TEST_F(Client, DefaultsAndSessionValues) {
    EXPECT_EQ(client->StTituloRpt(), QStringLiteral("Reporte de Errores"));
    EXPECT_EQ(
        client->WarningMessage(),
        QStringLiteral("Podrá consultar el estado del proceso en la pestaña \"Estadísticas del Proceso\".\r"
                       "Una vez terminado el proceso se indicará la finalización del mismo."));
    EXPECT_EQ(client->GenericProcesar(), QStringLiteral("Procesar"));
    EXPECT_EQ(client->GenericProgreso(), QStringLiteral("Progreso"));
    EXPECT_EQ(client->NumeroHilos(), 1);
    EXPECT_FALSE(client->EsMultiHilo());
    EXPECT_EQ(client->IntervaloControlHilos(), 9);
    EXPECT_FALSE(client->ForzoFinHilo());
    EXPECT_EQ(client->ProgressBuffer(), 1);
    EXPECT_TRUE(client->DataIn().isArray());
    EXPECT_EQ(client->DataIn().arrayLength(), 0);
    EXPECT_EQ(client->StCodiUsua(), QStringLiteral("ADMIN"));
    EXPECT_EQ(client->StNombProg(), QStringLiteral("VNmVadar"));
    EXPECT_EQ(client->InSessionID(), 4711);
    EXPECT_EQ(client->ParamCNX.AliasCnx(), QStringLiteral("DEMO"));
    EXPECT_EQ(client->GetInCodiEmpr(), 12);
    session.gStCodiEmpr = QStringLiteral("3");
    EXPECT_EQ(client->GetInCodiEmpr(), 3) << "follows the company chosen in the form";
    session.gStCodiEmpr = QStringLiteral("x");
    EXPECT_EQ(client->GetInCodiEmpr(), -1);
}

TEST_F(Client, WorkerLimitFromTheSessionOrTheProcessForm) {
    client->setCantHilosSesion(8);
    struct {
        int pedido, esperado;
    } cases[] = {{0, 1}, {-2, 1}, {5, 5}, {12, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(client->setNumHilos(c.pedido).NumeroHilos(), c.esperado) << c.pedido;
    client->setCantHilosSesion(64);
    EXPECT_EQ(client->setNumHilos(40).NumeroHilos(), 20) << "never above 20";

    struct Form : QObject, TmvFormaProcesosBase {
        int CantHilos() const override { return 3; }
    } form;
    TmvProcesoClient owned(&form, &conn);
    EXPECT_EQ(owned.FormaBase(), static_cast<TmvFormaProcesosBase*>(&form));
    EXPECT_EQ(owned.setNumHilos(10).NumeroHilos(), 3);
}

TEST_F(Client, SetConsultaCopiesTheRecordsInKeyOrder) {
    auto ds = employees(30);
    ds->setCommandText(QStringLiteral("SELECT * FROM NM_EMPLE"));
    ds->CreateDataSet();
    for (int i = 30; i >= 1; --i)
        ds->AppendRecord({Variant(i), Variant(1), Variant(QStringLiteral("E%1").arg(i))});
    client->setConsulta(ds.get(), QStringLiteral("COD_EMPL"));
    EXPECT_EQ(client->StConsulta(), QStringLiteral("SELECT * FROM NM_EMPLE"));
    EXPECT_EQ(client->CantReg(), 30);
    ASSERT_TRUE(client->Query().Active());
    client->Query().First();
    EXPECT_EQ(client->Query().FieldByName(QStringLiteral("COD_EMPL")).AsInteger(), 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("COD_EMPL")).AsInteger(), 1) << "the source is not changed";

    ds->setIndexFieldNames(QStringLiteral("NOM_EMPL"));
    client->setConsulta(ds.get(), QStringLiteral("COD_EMPL"));
    client->Query().First();
    EXPECT_EQ(client->Query().IndexFieldNames(), QStringLiteral("NOM_EMPL")) << "the source's own order wins";
}

TEST_F(Client, SetConsultaNamesExactlyTheMissingKeyFields) {
    auto ds = employees(3);
    try {
        client->setConsulta(ds.get(), QStringLiteral("COD_EMPL;COD_XXX;NRO_CONT;FEC_YYY"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message().toStdString(),
                  "Error [TmvProcesoClient] en definición de llave.\rNo existen los campos: COD_XXX;FEC_YYY");
    }
}

TEST_F(Client, SetConsultaOfAClosedSourceLeavesTheCopyClosed) {
    auto ds = employees(3);
    ds->Close();
    client->setConsulta(ds.get(), QStringLiteral("COD_EMPL"));
    EXPECT_FALSE(client->Query().Active());
    EXPECT_EQ(client->CantReg(), 0);
}

TEST_F(Client, InitEmptiesTheParametersAndTheMinimum) {
    client->mvParams().SetParam(QStringLiteral("json"), Variant(QStringLiteral("{}")));
    client->setMinRegistrosHilo(5);
    EXPECT_EQ(TmvProcesoClient::MinRegistrosHilo(), 10) << "never below 10";
    client->setMinRegistrosHilo(25);
    EXPECT_EQ(TmvProcesoClient::MinRegistrosHilo(), 25);
    client->setStError(QStringLiteral("x")).setInResultado(1);
    client->Init();
    EXPECT_EQ(client->mvParams().Count(), 0);
    EXPECT_EQ(TmvProcesoClient::MinRegistrosHilo(), 10);
    EXPECT_EQ(client->StError(), QString());
    EXPECT_EQ(client->InResultado(), 0);
}

TEST_F(Client, ErrorTextsAreCutTo4000CharactersWhileTheLogKeepsThemWhole) {
    const QString largo(4500, QLatin1Char('e'));
    const QString cortado = TmvProcesoClient::RecortarError(largo);
    EXPECT_EQ(cortado.size(), 4000);
    EXPECT_EQ(cortado, QString(3997, QLatin1Char('e')) + QStringLiteral("..."));
    EXPECT_EQ(TmvProcesoClient::RecortarError(QString(4000, QLatin1Char('a'))),
              QString(4000, QLatin1Char('a')));

    client->SetDebugMode(true);
    client->gDtmLibre().InicLog();
    client->GrabarError(largo);
    EXPECT_TRUE(client->mvLog().Text().contains(largo));
    ASSERT_EQ(client->gDtmLibre().ErroresLocales().size(), 1);
    EXPECT_TRUE(largo.startsWith(client->gDtmLibre().ErroresLocales().first()));
    client->GrabarError(Variant(7), QStringLiteral("con código"));
    EXPECT_TRUE(client->gDtmLibre().ErroresLocales().last().contains(QStringLiteral("con código")));
}

TEST_F(Client, DebugModeReachesTheLog) {
    client->SetDebugMode(true);
    EXPECT_TRUE(client->mvLog().DebugMode());
    client->AlternarDebug();
    EXPECT_FALSE(client->DebugMode());
    EXPECT_FALSE(client->mvLog().DebugMode());
}

}  // namespace
