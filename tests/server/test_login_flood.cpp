// A flood of wrong passwords: tries that come while the door is closed are refused at once with
// the time left, before any password is checked, so that no request thread waits and other
// users' calls go on.
#include "support/appserver_fixture.h"

#include <atomic>
#include <thread>

namespace veltra::test {
namespace {

class LoginFlood : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        app = AppServerFixture::start(GetParam(), &reason, [](server::AppConfig& c) {
            c.throttle.firstDelay = std::chrono::milliseconds(30000);
            c.throttle.maxDelay = std::chrono::milliseconds(60000);
            c.throttle.freeAddressFailures = 100000;
            c.throttle.freeUserFailures = 100000;
        });
        if (!app) GTEST_SKIP() << reason.toStdString();
    }
    std::unique_ptr<AppServerFixture> app;
};

TEST_P(LoginFlood, TriesWhileTheDoorIsClosedAreRefusedAtOnce) {
    auto conn = app->connect();
    for (int i = 0; i < 4; ++i) {
        const auto l = AppServerFixture::login(*conn, AppServerFixture::loginArray("NOMINA", 1, "mala"));
        EXPECT_EQ(l.error, server::LoginService::kBadCredentials) << i;
    }
    const auto right = AppServerFixture::login(*conn, AppServerFixture::loginArray("NOMINA", 1));
    EXPECT_EQ(right.code, 1);
    EXPECT_EQ(right.error, QStringLiteral("Demasiados intentos; intente de nuevo en 30 s"));

    // a hundred at once for another user: all answered, nearly all refused without a check
    std::atomic<int> refused{0}, answered{0};
    std::vector<std::jthread> guessers;  // joined on every way out
    for (int t = 0; t < 20; ++t) {
        guessers.emplace_back([&] {
            auto c = app->connect();
            for (int i = 0; i < 5; ++i) {
                const auto l =
                    AppServerFixture::login(*c, AppServerFixture::loginArray("AUDITOR", 1, "mala"));
                ++answered;
                if (l.error.startsWith(QStringLiteral("Demasiados intentos"))) ++refused;
            }
        });
    }
    auto supervisor = app->session(QStringLiteral("SUPERVIS"), 1);
    EXPECT_EQ(AppServerFixture::generic(*supervisor, QStringLiteral("&Ping")).code, 0);
    for (auto& t : guessers) t.join();
    EXPECT_EQ(answered.load(), 100);
    EXPECT_GE(refused.load(), 50) << "checked: the free failures and the first tries racing them";
}

INSTANTIATE_TEST_SUITE_P(Db, LoginFlood, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
