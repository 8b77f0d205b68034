// Guesses that arrive together when a closed door opens: only the try the policy lets through
// gets its password checked, the others are refused at once; and the counts live in the
// database, so a second server of the same installation keeps the door closed too.
#include "support/appserver_fixture.h"

#include <atomic>
#include <thread>

namespace veltra::test {
namespace {

using namespace std::chrono;

void slowDoor(server::AppConfig& c) {
    c.throttle.freeFailures = 3;
    c.throttle.firstDelay = milliseconds(600);
    c.throttle.maxDelay = milliseconds(600);
    c.throttle.freeAddressFailures = 100000;
    c.throttle.freeUserFailures = 100000;
}

bool closed(const AppServerFixture::Login& l) {
    return l.error.startsWith(QStringLiteral("Demasiados intentos"));
}

class LoginRace : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        app = AppServerFixture::start(GetParam(), &reason, slowDoor);
        if (!app) GTEST_SKIP() << reason.toStdString();
    }
    std::unique_ptr<AppServerFixture> app;
};

TEST_P(LoginRace, GuessesMeetingAnOpeningDoorGetOneCheck) {
    auto conn = app->connect();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(AppServerFixture::login(*conn, AppServerFixture::loginArray("AUDITOR", 1, "mala")).error,
                  server::LoginService::kBadCredentials)
            << i;
    ASSERT_TRUE(closed(AppServerFixture::login(*conn, AppServerFixture::loginArray("AUDITOR", 1, "mala"))));

    // Guessers hammer the closed door until it has opened once and closed again.
    std::atomic<int> checked{0}, refused{0}, sent{0};
    std::atomic<bool> done{false};
    const auto deadline = steady_clock::now() + seconds(20);
    std::vector<std::thread> guessers;
    for (int t = 0; t < 50; ++t) {
        guessers.emplace_back([&] {
            auto c = app->connect();
            while (!done && sent < 200000 && steady_clock::now() < deadline) {
                ++sent;
                const auto l =
                    AppServerFixture::login(*c, AppServerFixture::loginArray("AUDITOR", 1, "mala"));
                if (closed(l)) {
                    ++refused;
                    if (checked > 0) done = true;
                } else if (l.error == server::LoginService::kBadCredentials) {
                    ++checked;
                }
            }
        });
    }
    for (auto& t : guessers) t.join();
    ASSERT_TRUE(done.load()) << "the door never opened within the bound; sent " << sent.load();
    EXPECT_GE(sent.load(), 250);
    EXPECT_EQ(checked.load(), 1) << "guesses that got a password check in one opening, of " << sent.load();
}

TEST_P(LoginRace, AFreeFailureClosesNoDoor) {
    // Were the door of the address marked closed until the moment the failure was counted, a
    // try of another user from there that read the clock a moment earlier would be refused.
    auto conn = app->connect();
    EXPECT_EQ(AppServerFixture::login(*conn, AppServerFixture::loginArray("AUDITOR", 1, "mala")).error,
              server::LoginService::kBadCredentials);
    db::Connection c(db::DatabaseUrl::parse(app->databaseUrl()));
    const data::Packet counts = c.select(QStringLiteral("SELECT CLA_INTE, NUM_FALL, HAS_CERR FROM SV_INTEN"));
    ASSERT_EQ(counts.rows.size(), 3) << "the user from the address, the address, the user";
    for (const VariantArray& row : counts.rows) {
        EXPECT_EQ(row[1].toInt64(), 1) << row[0].toString().toStdString();
        EXPECT_EQ(row[2].toInt64(), 0) << row[0].toString().toStdString();
    }
}

TEST_P(LoginRace, ASecondServerOfTheInstallationSeesTheClosedDoor) {
    server::AppConfig c;
    c.databaseUrl = app->databaseUrl();
    c.aliases = {{kAppAlias, app->databaseUrl()}};
    c.listenHost = QStringLiteral("127.0.0.1");
    c.listenPort = 0;
    c.filesDir =
        QFileInfo(freshSqliteFile(QStringLiteral("files2"))).absolutePath() + QStringLiteral("/files2");
    slowDoor(c);
    c.throttle.firstDelay = c.throttle.maxDelay = milliseconds(60000);
    server::AppServer second(c);
    second.start();

    rpc::DCOMConnection other;
    other.setComputerName(QStringLiteral("127.0.0.1:%1").arg(second.port()));
    other.setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
    other.Open();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(AppServerFixture::login(other, AppServerFixture::loginArray("NOMINA", 1, "mala")).error,
                  server::LoginService::kBadCredentials);
    auto conn = app->connect();
    EXPECT_TRUE(closed(AppServerFixture::login(*conn, AppServerFixture::loginArray("NOMINA", 1))));
    // another user is not held up
    EXPECT_EQ(AppServerFixture::login(*conn, AppServerFixture::loginArray("SUPERVIS", 1)).code, 0);
    second.stop();
}

INSTANTIATE_TEST_SUITE_P(Db, LoginRace, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
