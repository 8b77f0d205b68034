// ProgramLogin and sessions over the wire, on SQLite and PostgreSQL: the answer of each user type,
// the refusals, the worker login, 401 without a valid token, the end of a program's session.
#include "controls/s_dcom_connection.h"
#include "platform/datetime.h"
#include "platform/rpc/http_transport.h"
#include "platform/rpc/wire_message.h"
#include "protocol/remote_names.h"
#include "support/appserver_fixture.h"

#include <thread>

namespace veltra::test {
namespace {

using Login = AppServerFixture::Login;

struct UserCase {
    const char* name;
    QString user;
    int company;
    QString permissionText;
};

class LoginTest : public WireTest {};

TEST_P(LoginTest, AnswersTheSixteenElementsEachUserTypeReads) {
    const QList<UserCase> cases{
        {"supervisor", QStringLiteral("SUPERVIS"), 1, QStringLiteral("1DSSSSSSSSS")},
        {"normal", QStringLiteral("NOMINA"), 1, QStringLiteral("1CSSNSSNNNN")},
        {"auditor", QStringLiteral("auditor"), 2, QStringLiteral("2ANNNSSNNNN")},
    };
    QSet<int> numbers;
    for (const UserCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = server->connect();
        const Login l = AppServerFixture::login(*conn, AppServerFixture::loginArray(c.user, c.company));
        ASSERT_EQ(l.code, 0) << l.error.toStdString();
        ASSERT_EQ(l.output.size(), 16);
        EXPECT_EQ(l.output[0].toString(), GetParam() == ServerDb::SQLite ? "SQLITE" : "PG");
        EXPECT_FALSE(l.output[1].toString().isEmpty());
        EXPECT_EQ(l.output[3].toString(), "");
        EXPECT_FALSE(l.output[4].toBool());
        EXPECT_TRUE(l.output[6].toBool());
        EXPECT_EQ(l.output[7].toString(), "1,2");
        EXPECT_EQ(l.output[8].toString().split(',').size(), 2);
        EXPECT_EQ(l.output[9].toString(), server::AppServer::kVersion);
        EXPECT_EQ(l.output[11].toString(), c.permissionText);
        EXPECT_GT(l.output[12].toInt(), 0);
        EXPECT_EQ(l.output[13].toString(), "dd/mm/yyyy");
        EXPECT_EQ(l.output[14].toInt(), 4);
        EXPECT_FALSE(l.output[15].toBool());
        numbers << l.output[12].toInt();
        // the session works at once
        EXPECT_EQ(AppServerFixture::generic(*conn, QStringLiteral("&Ping")).code, 0);
    }
    EXPECT_EQ(numbers.size(), 3);
}

TEST_P(LoginTest, RefusalsAnswerOneWithAPlainText) {
    struct Case {
        const char* name;
        VariantArray login;
        QString error;
    };
    const QString bad = QStringLiteral("Usuario o clave no válidos");
    const QList<Case> cases{
        {"wrong password", AppServerFixture::loginArray("NOMINA", 1, "otra"), bad},
        {"unknown user", AppServerFixture::loginArray("NADIE", 1), bad},
        {"empty password", AppServerFixture::loginArray("NOMINA", 1, ""), bad},
        {"unknown alias", AppServerFixture::loginArray("NOMINA", 1, kAppPassword, false, "OTRA"),
         QStringLiteral("El alias de conexión \"OTRA\" no está configurado en el servidor")},
        {"company not granted", AppServerFixture::loginArray("NOMINA", 9),
         QStringLiteral("El usuario no tiene acceso a la empresa 9")},
        {"short array", VariantArray{Variant(kAppAlias), Variant("NOMINA")},
         QStringLiteral("Los datos de inicio de sesión no son válidos")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = server->connect();
        const Login l = AppServerFixture::login(*conn, c.login);
        EXPECT_EQ(l.code, 1);
        EXPECT_EQ(l.error, c.error);
        // no session came of it
        EXPECT_THROW(AppServerFixture::generic(*conn, QStringLiteral("&Ping")), Error);
    }
}

TEST_P(LoginTest, RepeatedFailuresDoNotLockOutTheRightPassword) {
    auto conn = server->connect();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(AppServerFixture::login(*conn, AppServerFixture::loginArray("AUDITOR", 1, "mala")).code, 1);
    // once the door opens again (at most the fixture's 20 ms ceiling) the right password gets in
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(AppServerFixture::login(*conn, AppServerFixture::loginArray("AUDITOR", 1)).code, 0);
}

TEST_P(LoginTest, AWorkerLoginOpensItsOwnSessionForTheSameUser) {
    int form = 0, worker = 0;
    auto a = server->session("NOMINA", 1, &form);
    auto b = server->session("NOMINA", 1, &worker, true);
    EXPECT_NE(form, worker);
    const auto s = server->server().sessions().byNumber(server->databaseUrl(), worker);
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->worker);
    EXPECT_EQ(s->user, "NOMINA");
}

TEST_P(LoginTest, CallsWithoutAValidTokenAnswer401) {
    rpc::HttpTransport t(rpc::Endpoint::parse(server->computerName(), false),
                         rpc::TransportSettings::defaults());
    rpc::Request r;
    r.method = QStringLiteral("Generic");
    r.args = {Variant(VariantArray{Variant("&Ping")}), Variant(VariantArray())};
    for (const QString& token :
         {QString(), QStringLiteral("VELTRA~inventado"), QStringLiteral("sin-alias")}) {
        try {
            t.post(rpc::encodeRequest(r), token);
            ADD_FAILURE() << "answered without a session: " << token.toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains("HTTP 401")) << e.message().toStdString();
        }
    }
    // unknown methods are not told apart from known ones before a session exists
    r.method = QStringLiteral("NoExiste");
    EXPECT_THROW(t.post(rpc::encodeRequest(r)), Error);
}

TEST_P(LoginTest, TheProgramsEndDropsItsToken) {
    auto conn = server->session("SUPERVIS", 2);
    VariantArray args{Variant(QStringLiteral("VNmVadar"))};
    EXPECT_EQ(conn->AppServer().invoke(protocol::method::ActualizarSalidas, args).toInt(), 0);
    try {
        AppServerFixture::generic(*conn, QStringLiteral("&Ping"));
        ADD_FAILURE() << "the session outlived its program";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("401")) << e.message().toStdString();
    }
}

TEST_P(LoginTest, AsignaEmpresaAcceptsOnlyTheUsersCompanies) {
    int number = 0;
    auto conn = server->session("NOMINA", 1, &number);
    VariantArray ok{Variant(VariantArray{Variant(2)})};
    EXPECT_EQ(conn->AppServer().invoke(protocol::method::AsignaEmpresa, ok).toInt(), 0);
    EXPECT_EQ(server->server().sessions().byNumber(server->databaseUrl(), number)->company, 2);
    VariantArray refused{Variant(VariantArray{Variant(7)})};
    EXPECT_THROW(conn->AppServer().invoke(protocol::method::AsignaEmpresa, refused), Error);
    EXPECT_EQ(server->server().sessions().byNumber(server->databaseUrl(), number)->company, 2);
}

TEST_P(LoginTest, TheModulesConnectionComponentLogsIn) {
    auto conn = server->connect<SDCOMConnection>();
    const Login l = AppServerFixture::login(*conn, AppServerFixture::loginArray("SUPERVIS", 1));
    ASSERT_EQ(l.code, 0) << l.error.toStdString();
    VariantArray none;
    const Variant now = conn->AppServer().invoke(protocol::method::BuscarFechaServidor, none);
    EXPECT_EQ(now.type(), VarType::Date);
    EXPECT_NEAR(now.toDateTime(), dt::now(), 1.0 / 24);
}

INSTANTIATE_TEST_SUITE_P(Db, LoginTest, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
