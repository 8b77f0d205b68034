// The Generic dispatch over the wire, on SQLite and PostgreSQL: control functions, settings files,
// the test process function with the worker's special parameters, the run's registration and its
// removal through EjecutarSQL, cancellation, and the refusals that keep one user off another's run.
#include "protocol/packed_params.h"
#include "support/appserver_fixture.h"

namespace veltra::test {
namespace {

using protocol::SpecialParams;
using Call = AppServerFixture::Call;

// A worker's input: the packed parameters, then the special parameters of its range.
VariantArray workerInput(int run, int first, int last, const QList<QPair<QString, Variant>>& params = {}) {
    // Without params a lone "json" of "{}" is packed; params given by a test replace it rather
    // than add to it.
    VariantArray in = protocol::SpecialParams::pack(
        params.isEmpty() ? QList<QPair<QString, Variant>>{{"json", Variant("{}")}} : params);
    // The run travels as the session number of the form that owns it, not that of the worker
    // making the call. Both ends of the range are included: 5 to 12 is 8 records.
    protocol::SpecialParams::append(in, "<%__THREADID%>", "1");
    protocol::SpecialParams::append(in, "<%__SESSIONID%>", QString::number(run));
    protocol::SpecialParams::append(in, "<%__IDXMINIMO%>", QString::number(first));
    protocol::SpecialParams::append(in, "<%__IDXMAXIMO%>", QString::number(last));
    return in;
}

// The values follow the statement in the order of its parameters: company, run, user, program.
// UPPER on both sides lets "nomina" remove a row registered by NOMINA.
const QString kDeleteRgpro = QStringLiteral(
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND       "
    " "
    "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ");
const QString kDeleteDloge = QStringLiteral(
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ");

// The statement and its values go as one nested array in the first argument. The server writes its
// error text into the third, which is read back after the call.
int ejecutarSql(rpc::DCOMConnection& c, const VariantArray& statement, QString* error = nullptr) {
    VariantArray args{Variant(statement), Variant(), Variant(QString())};
    const int r = c.AppServer().invoke("EjecutarSQL", args).toInt();
    if (error) *error = args[2].toString();
    return r;
}

class GenericTest : public WireTest {
  protected:
    // Counts through a fresh SUPERVIS session of the company, so the answer does not depend on the
    // session under test still being alive.
    int registrations(int run, int company) {
        auto c = server->session("SUPERVIS", company);
        return c->Provider()
            .getRecords("DtsPGnRgpro", QString(),
                        {{"PSM_COD_EMPR", data::FieldType::SmallInt, company},
                         {"PIN_RMT_IPRO", data::FieldType::Integer, run}})
            .rows.size();
    }
};

TEST_P(GenericTest, ControlFunctionsAndUnknownNames) {
    auto c = server->session("NOMINA", 1);
    const Call ping = AppServerFixture::generic(*c, "&Ping");
    EXPECT_EQ(ping.code, 0);
    EXPECT_TRUE(ping.error.startsWith("Servidor de aplicaciones Veltra 1.0.0 activo"))
        << ping.error.toStdString();
    // An unknown name comes back as code 1 with an error text and empty output, not as an
    // exception.
    const Call unknown = AppServerFixture::generic(*c, "GenerarReporteX", {Variant(1)});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.error, "Función remota no encontrada: GenerarReporteX");
    EXPECT_TRUE(unknown.output.isEmpty());
}

TEST_P(GenericTest, SettingsFilesRoundTripPerProgramAndDifferentiator) {
    auto c = server->session("NOMINA", 1);
    const QString text = "[GENERAL]\r\nSalarioDia=S\r\nNombre=Ñandú\r\n";
    EXPECT_EQ(
        AppServerFixture::generic(*c, "setIniFile", {Variant("VNmVadar"), Variant("1"), Variant(text)}).code,
        0);
    // Saved under differentiator "2" before "1" is read back, so a store keyed by program alone
    // would answer "[A]" below and fail.
    EXPECT_EQ(
        AppServerFixture::generic(*c, "setIniFile", {Variant("VNmVadar"), Variant("2"), Variant("[A]\r\n")})
            .code,
        0);
    Call got = AppServerFixture::generic(*c, "getIniFile", {Variant("VNmVadar"), Variant("1")});
    ASSERT_EQ(got.code, 0);
    EXPECT_EQ(got.output.value(0).toString(), text);
    // saved again: replaced, not added
    EXPECT_EQ(
        AppServerFixture::generic(*c, "setIniFile", {Variant("VNmVadar"), Variant("1"), Variant("[B]\r\n")})
            .code,
        0);
    EXPECT_EQ(AppServerFixture::generic(*c, "getIniFile", {Variant("VNmVadar"), Variant("1")})
                  .output.value(0)
                  .toString(),
              "[B]\r\n");
    // A program with no saved file answers empty text, whereas an empty program code is refused
    // with code 1.
    EXPECT_EQ(AppServerFixture::generic(*c, "getIniFile", {Variant("VNmOtro"), Variant("1")})
                  .output.value(0)
                  .toString(),
              "");
    const Call noCode = AppServerFixture::generic(*c, "getIniFile", {Variant(""), Variant("1")});
    EXPECT_EQ(noCode.code, 1);
    EXPECT_EQ(noCode.error, "Código de archivo INI no asignado");
}

// The link between a worker and a run is made by the Procesar call, not by the shared user and
// company. That is why idle, opened just like worker, outlives the form's session.
TEST_P(GenericTest, WorkerSessionsEndWithTheSessionOfTheirRun) {
    int run = 0;
    auto form = server->session("NOMINA", 1, &run);
    auto worker = server->session("NOMINA", 1, nullptr, true);
    auto idle = server->session("NOMINA", 1, nullptr, true);  // a worker that served no run of it
    ASSERT_EQ(AppServerFixture::generic(*worker, "Procesar", workerInput(run, 5, 6)).code, 0);
    VariantArray args{Variant()};
    // Ends the form's session, and with it the session of the worker that served its run.
    form->AppServer().invoke("ActualizarSalidas", args);
    EXPECT_THROW(AppServerFixture::generic(*worker, "&Ping"), Error) << "the worker's token ended too";
    EXPECT_EQ(AppServerFixture::generic(*idle, "&Ping").code, 0);
}

TEST_P(GenericTest, AWorkersRunIsRegisteredCountedAndRemovedByTheClientsDelete) {
    int run = 0;
    auto form = server->session("NOMINA", 1, &run);
    auto worker = server->session("NOMINA", 1, nullptr, true);
    const Call r = AppServerFixture::generic(*worker, "Procesar",
                                             workerInput(run, 5, 12, {{"json", Variant("{\"a\":1}")}}));
    ASSERT_EQ(r.code, 0) << r.error.toStdString();
    VariantArray out = r.output;
    EXPECT_EQ(protocol::SpecialParams::value(out, "<%REGPROC%>").value_or(""), "8");
    // The cancellation mark must be absent altogether in a normal run; an empty value would fail
    // here.
    EXPECT_FALSE(protocol::SpecialParams::value(out, "<%CANCELADO%>").has_value());
    EXPECT_EQ(protocol::SpecialParams::named(out, "json").value_or(Variant()).toString(), "{\"a\":1}");
    EXPECT_EQ(registrations(run, 1), 1);

    // a second worker of the same run adds to the same row
    auto worker2 = server->session("NOMINA", 1, nullptr, true);
    // Records 13 to 14 add 2 to the 8 of the first worker, so the single row must hold 10 in
    // NRO_REGI.
    ASSERT_EQ(AppServerFixture::generic(*worker2, "Procesar", workerInput(run, 13, 14)).code, 0);
    auto sup = server->session("SUPERVIS", 1);
    const data::Packet row = sup->Provider().getRecords(
        "DtsPGnRgpro", QString(),
        {{"PSM_COD_EMPR", data::FieldType::SmallInt, 1}, {"PIN_RMT_IPRO", data::FieldType::Integer, run}});
    ASSERT_EQ(row.rows.size(), 1);
    EXPECT_EQ(row.rows[0][row.fieldIndex("NRO_REGI")].toInt(), 10);

    // another user's delete does nothing; the owner's removes the row
    QString error;
    // The supervisor passes its own name, which agrees with its session but not with the row
    // registered by NOMINA, so nothing matches and the row stays.
    EXPECT_EQ(
        ejecutarSql(
            *sup, {Variant(kDeleteRgpro), Variant(1), Variant(run), Variant("SUPERVIS"), Variant("VNmVadar")},
            &error),
        0);
    EXPECT_EQ(registrations(run, 1), 1);
    // The user goes in lower case on purpose: both the check against the session and the
    // statement's own comparison must ignore case.
    EXPECT_EQ(
        ejecutarSql(*form,
                    {Variant(kDeleteRgpro), Variant(1), Variant(run), Variant("nomina"), Variant("VNmVadar")},
                    &error),
        1)
        << error.toStdString();
    EXPECT_EQ(registrations(run, 1), 0);
}

// Each case after the first breaks one condition and expects result 0 with an exact error text:
// the statement must be a known one, its company and user must be those of the session, and four
// values must follow it. The run is the caller's own in the cases that pass one, so the refusal
// comes from the condition under test.
TEST_P(GenericTest, EjecutarSqlRunsOnlyTheKnownDeletesOfTheCallersOwnRun) {
    int run = 0;
    auto c = server->session("NOMINA", 1, &run);
    struct Case {
        const char* name;
        VariantArray statement;
        int result;
        QString error;
    };
    const QList<Case> cases{
        {"log delete",
         {Variant(kDeleteDloge), Variant(1), Variant(run), Variant("NOMINA"), Variant("VNmVadar")},
         1,
         ""},
        {"other shape",
         {Variant("DELETE FROM GN_EMPRE WHERE COD_EMPR = :P"), Variant(1)},
         0,
         "EjecutarSQL no admite esa sentencia"},
        {"stacked statement",
         {Variant(kDeleteDloge + "; DELETE FROM GN_EMPRE"), Variant(1), Variant(run), Variant("NOMINA"),
          Variant("VNmVadar")},
         0,
         "EjecutarSQL no admite esa sentencia"},
        {"other company",
         {Variant(kDeleteDloge), Variant(2), Variant(run), Variant("NOMINA"), Variant("VNmVadar")},
         0,
         "La empresa 2 no es la de la sesión"},
        {"other user",
         {Variant(kDeleteDloge), Variant(1), Variant(run), Variant("AUDITOR"), Variant("VNmVadar")},
         0,
         "El usuario AUDITOR no es el de la sesión"},
        {"missing values",
         {Variant(kDeleteDloge), Variant(1)},
         0,
         "EjecutarSQL espera cuatro valores para la sentencia"},
    };
    for (const Case& k : cases) {
        // Names the case in a failure message, since all of them fail on the same two lines.
        SCOPED_TRACE(k.name);
        QString error;
        EXPECT_EQ(ejecutarSql(*c, k.statement, &error), k.result);
        EXPECT_EQ(error, k.error);
    }
    auto other = server->session("AUDITOR", 1);
    // Both companies are still there, read through another session, so the refused deletes of
    // GN_EMPRE had no effect as well as an error text.
    const Variant companies =
        other->Provider().getRecords("DtsPTemporal", "SELECT COUNT(*) AS N FROM GN_EMPRE", {}).rows[0][0];
    EXPECT_EQ(companies.toInt(), 2);
}

// A run belongs to a user and a company together, and both must agree with the worker's session.
// The first call differs in the user, the second only in the company.
TEST_P(GenericTest, AWorkerMayNotWorkForAnotherUsersRun) {
    int run = 0;
    auto owner = server->session("SUPERVIS", 1, &run);
    auto intruder = server->session("NOMINA", 1, nullptr, true);
    const Call r = AppServerFixture::generic(*intruder, "Procesar", workerInput(run, 1, 3));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("La sesión %1 no corresponde").arg(run)))
        << r.error.toStdString();
    // nor for a run of the same user in another company
    auto otherCompany = server->session("SUPERVIS", 2, nullptr, true);
    EXPECT_EQ(AppServerFixture::generic(*otherCompany, "Procesar", workerInput(run, 1, 3)).code, 1);
    // Refused calls must leave no registration behind, so the check has to come before the row is
    // written.
    EXPECT_EQ(registrations(run, 1), 0);
}

// The order of the steps matters: the refused request is followed by a full run to show it left no
// mark, then the owner's request takes effect, then closing the run lifts it.
TEST_P(GenericTest, CancellationMarksTheRunForItsOwnUserOnly) {
    int run = 0;
    auto form = server->session("NOMINA", 2, &run);
    auto other = server->session("AUDITOR", 2);
    // This function takes the run as a packed parameter found by name, while &CerrarProceso below
    // takes the bare number.
    const VariantArray cancel = protocol::SpecialParams::pack({{"gInSesionID", Variant(run)}});
    const Call refused = AppServerFixture::generic(*other, "&SolicitarCancelacion", cancel);
    EXPECT_EQ(refused.code, 1);
    auto worker = server->session("NOMINA", 2, nullptr, true);
    Call r = AppServerFixture::generic(*worker, "Procesar", workerInput(run, 1, 4));
    EXPECT_FALSE(protocol::SpecialParams::value(r.output, "<%CANCELADO%>").has_value());

    ASSERT_EQ(AppServerFixture::generic(*form, "&SolicitarCancelacion", cancel).code, 0);
    // A cancelled run is not an error: the code stays 0, the mark is present with the text "NULL",
    // and 0 of the 4 records are processed.
    r = AppServerFixture::generic(*worker, "Procesar", workerInput(run, 1, 4));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(protocol::SpecialParams::value(r.output, "<%CANCELADO%>").value_or(""), "NULL");
    EXPECT_EQ(protocol::SpecialParams::value(r.output, "<%REGPROC%>").value_or(""), "0");

    // the end of the run clears the mark for the next one
    EXPECT_EQ(AppServerFixture::generic(*form, "&CerrarProceso", {Variant(run)}).code, 0);
    // The same worker and range run again without the mark, so cancellation does not stick to the
    // session once the run is closed.
    r = AppServerFixture::generic(*worker, "Procesar", workerInput(run, 1, 4));
    EXPECT_FALSE(protocol::SpecialParams::value(r.output, "<%CANCELADO%>").has_value());
    // Closing is refused to another user just as cancelling is.
    EXPECT_EQ(AppServerFixture::generic(*other, "&CerrarProceso", {Variant(run)}).code, 1);
}

TEST_P(GenericTest, TheTestFunctionFailsOnTheRecordItIsToldTo) {
    int run = 0;
    auto form = server->session("SUPERVIS", 1, &run);
    // Records 1 to 3 succeed and 4 fails, so the count is 3 of 10. The output is filled in even
    // though the code is 1, which lets the caller see how far the run got.
    const Call r = AppServerFixture::generic(*form, "Procesar",
                                             workerInput(run, 1, 10, {{"PruebaFallaEn", Variant(4)}}));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.error, "Error en el registro 4");
    EXPECT_EQ(protocol::SpecialParams::value(r.output, "<%REGPROC%>").value_or(""), "3");
}

// Calls the method directly instead of through the Generic dispatch. Output and error come back in
// the second and third arguments, and records 1 to 6 must give the same kind of count, 6.
TEST_P(GenericTest, ProcesarMethodAnswersAsTheProcessFunction) {
    int run = 0;
    auto form = server->session("SUPERVIS", 2, &run);
    auto worker = server->session("SUPERVIS", 2, nullptr, true);
    VariantArray args{Variant(workerInput(run, 1, 6)), Variant(VariantArray()), Variant(QString())};
    EXPECT_EQ(worker->AppServer().invoke("Procesar", args).toInt(), 0);
    EXPECT_EQ(protocol::SpecialParams::value(args[1].toArray(), "<%REGPROC%>").value_or(""), "6");
    EXPECT_EQ(args[2].toString(), "");
}

// Every test above runs once per engine, with serverDbName giving the suffix that tells the two
// apart in the test names.
INSTANTIATE_TEST_SUITE_P(Db, GenericTest, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
