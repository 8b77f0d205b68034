// The client side of the envelope against the real application server on SQLite and PostgreSQL:
// a process call with parameters whose server log and error list land in the client's log,
// a server folder downloaded and then deleted, and a settings file saved and read back.
#include "diagnostics/tmv_dev_log.h"
#include "diagnostics/tmv_log_errores.h"
#include "library/dtm_gn_libre.h"
#include "process/tmv_dcom_client.h"
#include "process/tmv_dcom_file_transfer.h"
#include "process/tmv_ini_client.h"
#include "process/tmv_parametros.h"
#include "support/appserver_fixture.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace veltra;
using veltra::process::TmvDCOM;
using veltra::process::TmvDCOMClient;

namespace {

// A server function that answers like a server-side process: its own developer log and errors.
void addErrorFunction(server::AppServer& s) {
    // The handler returns code 0 although its log holds an error, so the call itself succeeds and
    // the errors travel as data. Its output is one real value followed by two tagged entries, the
    // log text and the error list, which the client is expected to take out again.
    s.generic().add(QStringLiteral("PruebaEnvelope"), [](server::GenericContext&, const VariantArray& input) {
        diagnostics::TmvDevLog log(diagnostics::teServidor);
        log.setDebugMode(true);
        log.Add(QStringLiteral("calculando %1 elementos").arg(input.size()));
        log.AddError(QStringLiteral("Empleado 7 sin contrato"), QStringLiteral("7"));
        log.AddWarning(QStringLiteral("Concepto 100 sin valor"), QStringLiteral("100"));
        // The result goes in first, so that it is still at index 0 once the tagged entries have
        // been removed.
        Variant out(VariantArray{Variant(QStringLiteral("resultado"))});
        TmvDCOM::IncluirParametro(QStringLiteral("<%TEXTOLOG%>"), log.Text(), out);
        TmvDCOM::IncluirParametro(QStringLiteral("<%XMLERRORS%>"), log.GetXMLErrors(), out);
        return server::GenericResult{0, QString(), out.toArray()};
    });
}

// The server is a plain member, so each test starts one of its own and nothing a test leaves in
// the database reaches the next.
class EnvelopeAppServer : public ::testing::TestWithParam<test::ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        // The function is handed to the start so that the server already knows it when the first
        // session is opened.
        fixture = test::AppServerFixture::start(GetParam(), &reason, {}, addErrorFunction);
        if (!fixture) GTEST_SKIP() << reason.toStdString();
        connection = fixture->session(QStringLiteral("SUPERVIS"), 1);
    }
    // Members are destroyed in reverse order, so the connection goes first, while its server still
    // exists. Keep the fixture declared above it.
    std::unique_ptr<test::AppServerFixture> fixture;
    std::unique_ptr<rpc::DCOMConnection> connection;
};

}  // namespace

TEST_P(EnvelopeAppServer, ServerLogAndErrorsLandInTheClientsLog) {
    TmvDCOMClient client(connection.get());
    // Set on the client's log separately, because the handler's log on the server is another
    // object with its own setting.
    client.mvLog().setDebugMode(true);
    client.mvLog().Add(QStringLiteral("antes de llamar"));
    client.Init().mvParams().SetParam(QStringLiteral("json"), QStringLiteral("{\"empresa\":1}"));
    ASSERT_EQ(client.ExecRemoteFunction(QStringLiteral("PruebaEnvelope")), 0)
        << client.StError().toStdString();
    EXPECT_EQ(client.StError(), QString());
    // The server sent more than one element. A length of 1 shows that the two tagged entries were
    // moved into the log and not left for the caller to trip over.
    ASSERT_EQ(client.vDataOut.arrayLength(), 1);
    EXPECT_EQ(client.vDataOut[0].toString(), QStringLiteral("resultado"));
    const QString text = client.mvLog().Text();
    // Client lines and server lines carry different marks, so finding both shows that the server's
    // text was joined to the client's and did not replace it.
    EXPECT_TRUE(text.contains(QStringLiteral("[CLI "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[SRV "))) << text.toStdString();
    // The number after "calculando" is left out of the check, since it counts the packed input
    // array and not the one parameter set here.
    EXPECT_TRUE(text.contains(QStringLiteral("] calculando "))) << text.toStdString();
    // One error and one warning: both kinds are counted in the same list.
    EXPECT_EQ(client.mvLog().mvLogErrores().count(), 2);
    EXPECT_TRUE(client.mvLog().HayErrores());
    EXPECT_TRUE(client.mvLog().HayWarnings());
}

TEST_P(EnvelopeAppServer, ParametersGoOutAndComeBackPacked) {
    TmvDCOMClient client(connection.get());
    client.Init()
        .mvParams()
        .SetParam(QStringLiteral("json"), QStringLiteral("{\"a\":1}"))
        .SetParam(QStringLiteral("Dato"), 7);
    // Procesar hands its parameters back in the output, so one call tests the packing in both
    // directions. The text and the integer are read back as what they were.
    ASSERT_EQ(client.ExecRemoteFunction(QStringLiteral("Procesar")), 0) << client.StError().toStdString();
    EXPECT_TRUE(TmvDCOM::ContieneParams(client.vDataOut));
    TmvParametros back;
    back.AssignFromVarArray(client.vDataOut);
    EXPECT_EQ(back.GetParametro(QStringLiteral("json"))->AsString(), QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(back.GetParametro(QStringLiteral("Dato"))->AsInteger(), 7);
    EXPECT_EQ(TmvDCOM::GetIndexParametro(QStringLiteral("<%TEXTOLOG%>"), client.vDataOut), -1);  // taken out

    // a function the server does not know is its own failure, with its own text
    EXPECT_NE(client.ExecRemoteFunction(QStringLiteral("NoExisteEstaFuncion")), 0);
    EXPECT_FALSE(client.StError().isEmpty());
}

TEST_P(EnvelopeAppServer, AServerFolderComesDownAndIsDeleted) {
    TmvDCOMClient client(connection.get());
    // Asks Procesar for three test files. It writes them to a folder on the server and returns
    // that folder's path in the parameter "ruta".
    client.Init().mvParams().SetParam(QStringLiteral("PruebaArchivos"), 3);
    ASSERT_EQ(client.ExecRemoteFunction(QStringLiteral("Procesar")), 0) << client.StError().toStdString();
    TmvParametros back;
    back.AssignFromVarArray(client.vDataOut);
    const QString ruta = back.GetParametro(QStringLiteral("ruta"))->AsString();
    ASSERT_FALSE(ruta.isEmpty());

    const QString local = test::tempDir(QStringLiteral("descargas"));
    // Returns the name of the subfolder it filled below the local folder, not a full path, so the
    // checks join the two. The last argument is true, and the server folder is expected to be gone
    // afterwards.
    const QString sub =
        process::TmvDCOMFileTransfer::DownloadFilesFromServerDir(*connection, ruta, local, true);
    EXPECT_FALSE(sub.isEmpty());
    const QStringList files = QDir(QDir(local).filePath(sub)).entryList(QDir::Files, QDir::Name);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(files, (QStringList{QStringLiteral("archivo_1.txt"), QStringLiteral("archivo_2.txt"),
                                  QStringLiteral("archivo_3.txt")}));
    QFile first(QDir(QDir(local).filePath(sub)).filePath(QStringLiteral("archivo_1.txt")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.readAll().startsWith("Archivo 1 del proceso"));

    QString error;
    // The returned list is of no interest here; the listing is asked for only to get the error
    // that a missing folder gives.
    process::TmvDCOMFileTransfer::GetFileListFromServer(ruta, *connection, error);
    EXPECT_FALSE(error.isEmpty());  // the server folder is gone
}

TEST_P(EnvelopeAppServer, SettingsFilesAreSavedAndReadBack) {
    {
        // The inner block ends this client's life before the second one is made, so what is read
        // back cannot come from its memory.
        process::TmvIniClient ini(connection.get());
        ini.Init(QStringLiteral("VNmVadar"), QStringLiteral("1"));
        ini.ArchivoIni().WriteString(QStringLiteral("GENERAL"), QStringLiteral("SalarioDia"),
                                     QStringLiteral("S"));
        // The accented key and value check that the text survives the way to the server and back,
        // in names as well as in values.
        ini.ArchivoIni().WriteString(QStringLiteral("GENERAL"), QStringLiteral("Título"),
                                     QStringLiteral("Tabulación"));
        // WriteString changes the settings held by the client; this call is what sends them to the
        // server.
        ini.GuardarIni();
    }
    // A new session and a new client object, opened with the same two names, have to find what the
    // first one saved.
    auto other = fixture->session(QStringLiteral("SUPERVIS"), 1);
    process::TmvIniClient ini(other.get());
    ini.Init(QStringLiteral("VNmVadar"), QStringLiteral("1"));
    EXPECT_EQ(ini.ArchivoIni().ReadString(QStringLiteral("GENERAL"), QStringLiteral("SalarioDia")),
              QStringLiteral("S"));
    EXPECT_EQ(ini.ArchivoIni().ReadString(QStringLiteral("GENERAL"), QStringLiteral("Título")),
              QStringLiteral("Tabulación"));
}

TEST_P(EnvelopeAppServer, TheRunsLogAndRegistrationAreDeletedThroughEjecutarSQL) {
    int session = 0;
    // The session number comes back through the pointer, and both deletions below are given it, so
    // they apply to this session's own run.
    auto c = fixture->session(QStringLiteral("SUPERVIS"), 1, &session);
    library::TDtmGnLibre m;
    // No rows are counted: the point is that both databases accept the statements and that nothing
    // to delete is not an error.
    EXPECT_NO_THROW(
        m.LimpiarLogErrores(c.get(), 1, session, QStringLiteral("SUPERVIS"), QStringLiteral("VNmVadar")));
    EXPECT_NO_THROW(
        m.LimpiarRegistroProc(c.get(), 1, session, QStringLiteral("SUPERVIS"), QStringLiteral("VNmVadar")));
}

INSTANTIATE_TEST_SUITE_P(Databases, EnvelopeAppServer,
                         ::testing::Values(test::ServerDb::SQLite, test::ServerDb::PostgreSQL),
                         test::serverDbName);
