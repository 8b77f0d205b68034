// A connection's twin: the same server and session on a socket and a CallControl of its own, for
// another thread. Its calls go in the form's session (a twin of a connection that never logged in
// is refused like it), they are noted in its own control, and cutting them leaves the form's
// connection working. Nothing comes of a connection that is not connected.
#include "support/appserver_fixture.h"

#include <thread>

namespace veltra::test {
namespace {

TEST(ConnectionTwin, CallsInTheSameSessionFromAnotherThreadAndIsCutAlone) {
    auto app = AppServerFixture::start(ServerDb::SQLite);
    ASSERT_TRUE(app);
    auto form = app->session(QStringLiteral("NOMINA"), 1);
    const qint64 formAnswered = form->callControl()->lastAnswerMs();

    auto control = std::make_shared<rpc::CallControl>();
    std::unique_ptr<rpc::DCOMConnection> twin = form->twin(control);
    ASSERT_TRUE(twin);
    int code = -1;
    std::thread([&] { code = AppServerFixture::generic(*twin, QStringLiteral("&Ping")).code; }).join();
    EXPECT_EQ(code, 0) << "the twin calls in the form's session";
    EXPECT_GT(control->lastAnswerMs(), 0);
    EXPECT_EQ(form->callControl()->lastAnswerMs(), formAnswered) << "noted in the twin's control only";

    control->abort();
    EXPECT_THROW(AppServerFixture::generic(*twin, QStringLiteral("&Ping")), Error);
    EXPECT_EQ(AppServerFixture::generic(*form, QStringLiteral("&Ping")).code, 0);

    auto anonymous = app->connect();
    anonymous->Open();
    auto anonymousTwin = anonymous->twin(std::make_shared<rpc::CallControl>());
    ASSERT_TRUE(anonymousTwin);
    EXPECT_THROW(AppServerFixture::generic(*anonymousTwin, QStringLiteral("&Ping")), Error)
        << "no session, no call";

    rpc::DCOMConnection closed;
    EXPECT_FALSE(closed.twin(std::make_shared<rpc::CallControl>()));
}

}  // namespace
}  // namespace veltra::test
