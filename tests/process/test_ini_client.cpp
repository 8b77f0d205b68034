// Settings files kept on a loopback server: loaded, changed, saved and read back by another
// client; the errors without a code and from the server.
#include "platform/error.h"
#include "process/test_tmv_dcom_server.h"
#include "process/tmv_ini_client.h"

#include <gtest/gtest.h>

using namespace veltra;
using veltra::process::TmvIniClient;
using veltra::test::answerOf;

namespace {

// Fixture that answers settings requests from a map in memory. Clients opened on the same
// connection see one another's saves through that map, which a test can also fill directly before
// loading.
class IniClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Element 0 of the request names the function, elements 1 and 2 identify the file, and
        // element 3 carries the text of a save. The answer's element 0 is the error text, empty on
        // success, and the return value is 0 for success or 1 for failure.
        server.setGeneric([this](Variant& request, Variant& answer) {
            std::lock_guard lock(mutex);
            const QString function = request[0].toString();
            const QString key = request[1].toString() + QLatin1Char('|') + request[2].toString();
            if (function == QLatin1String("getIniFile")) {
                // A key that was never stored gives an empty text instead of an error, which is
                // why company 2 loads a file without sections.
                answer = answerOf({QString(), files.value(key)});
                return 0;
            }
            if (function == QLatin1String("setIniFile") && request.arrayLength() == 4) {
                files.insert(key, request[3].toString());
                answer = answerOf({QString()});
                return 0;
            }
            answer = answerOf({QStringLiteral("Función no encontrada: ") + function});
            return 1;
        });
        server.configure(connection);
    }

    test::GenericServer server;
    rpc::DCOMConnection connection;
    std::mutex mutex;
    QMap<QString, QString> files;
};

}  // namespace

TEST_F(IniClientTest, SavedSettingsReadBackInAnotherClient) {
    // Seeded with a comment line and CRLF endings so that the last text check can tell whether a
    // load, change and save preserves them.
    files.insert(QStringLiteral("VNmVadar|1"),
                 QStringLiteral("; parámetros del proceso\r\n[GENERAL]\r\nSalarioDia=N\r\n"));
    TmvIniClient ini(&connection);
    // Init already loads the file, so the value can be read without calling CargarIni.
    ini.Init(QStringLiteral("VNmVadar"), QStringLiteral("1"));
    EXPECT_EQ(ini.ArchivoIni().ReadString(QStringLiteral("GENERAL"), QStringLiteral("SalarioDia")),
              QStringLiteral("N"));
    ini.ArchivoIni().WriteString(QStringLiteral("GENERAL"), QStringLiteral("SalarioDia"),
                                 QStringLiteral("S"));
    ini.ArchivoIni().WriteString(QStringLiteral("CORREO"), QStringLiteral("Asunto"),
                                 QStringLiteral("Tabulación de pagos"));
    // The handler replaces the whole stored text, so the comment line survives only if the client
    // sends it back with the changes.
    ini.GuardarIni();

    TmvIniClient other(&connection);
    other.Init(QStringLiteral("VNmVadar"), QStringLiteral("1"));
    EXPECT_EQ(other.ArchivoIni().ReadString(QStringLiteral("GENERAL"), QStringLiteral("SalarioDia")),
              QStringLiteral("S"));
    EXPECT_EQ(other.ArchivoIni().ReadString(QStringLiteral("CORREO"), QStringLiteral("Asunto")),
              QStringLiteral("Tabulación de pagos"));
    EXPECT_TRUE(other.ArchivoIni().text().startsWith(QStringLiteral("; parámetros del proceso\r\n")));

    // another company's file is another file
    TmvIniClient company2(&connection);
    company2.Init(QStringLiteral("VNmVadar"), QStringLiteral("2"));
    EXPECT_TRUE(company2.ArchivoIni().ReadSections().isEmpty());
}

TEST_F(IniClientTest, WithoutACodeNothingLoadsAndBothOperationsRefuse) {
    TmvIniClient ini(&connection);
    ini.Init(QString(), QStringLiteral("1"));
    // An empty code makes Init return quietly, before any request reaches the server.
    EXPECT_EQ(server.calls(), 0);
    try {
        ini.CargarIni();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Código de archivo INI no asignado"));
    }
    try {
        ini.GuardarIni();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("No se puede guardar el archivo INI. Codigo de archivo no asignado"));
    }
}

TEST_F(IniClientTest, ServerErrorsAreRaisedWithTheEnvelopesText) {
    // Takes the place of the handler from SetUp, so that the load inside Init is refused.
    server.setGeneric([](Variant&, Variant& answer) {
        answer = answerOf({QStringLiteral("No autorizado para el programa")});
        return 1;
    });
    TmvIniClient ini(&connection);
    try {
        ini.Init(QStringLiteral("VNmVadar"), QStringLiteral("1"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No autorizado para el programa"));
    }
    // The client was built before Init threw, so it stays usable and holds no sections.
    EXPECT_TRUE(ini.ArchivoIni().ReadSections().isEmpty());
}
