// The module's entry points called in-process, with the stand-in form against the real server.
#include "host/session_context.h"
#include "placeholder/placeholder_form.h"
#include "platform/db/thread_connections.h"
#include "platform/ui/scripted_dialogs.h"
#include "support/appserver_fixture.h"
#include "vnmvadar/module.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

using namespace veltra;

namespace {

// Gives each test a server and scripted dialogs, and unloads the module afterwards. The module's
// state belongs to the process, so a load left behind would make the next test's load be refused.
class ModuleLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        QString reason;
        // Without a server the test is skipped with the reason, rather than failed.
        server = test::sharedAppServer(test::ServerDb::SQLite, &reason);
        if (!server) GTEST_SKIP() << reason.toStdString();
    }
    // Runs after a failed ASSERT too, and while the scripted dialogs still exist. With nothing
    // loaded the call is ignored, so tests may unload by themselves.
    void TearDown() override { VOpUnLoadDll(); }

    // The pointer belongs to the QString and is valid only while that string lives unchanged, so
    // it must not be taken from a temporary that ends before the call.
    const char16_t* u(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

    // Every argument of a load, as texts.
    struct Args {
        QString protocol = QStringLiteral("DCOM"), alias = test::kAppAlias, server,
                user = QStringLiteral("SUPERVIS"), password = test::kAppPassword,
                company = QStringLiteral("1DSSSSSSSSS"),
                hyperlink = QStringLiteral("\"AND COD_EMPL = 1001\" X"),
                version = QStringLiteral("1.0.0;25/12/2026");
    };
    // Valid only after SetUp has found the server, whose address it fills in; the other fields
    // keep their defaults.
    Args args() {
        Args a;
        a.server = server->computerName();
        return a;
    }
    VnmWindowHandle loadW(const Args& a) {
        return VOpLoadDllW(77, u(a.protocol), u(a.alias), u(a.server), u(a.user), u(a.password), u(a.company),
                           u(a.hyperlink), u(a.version));
    }
    // Makes the same load as loadW with counted strings, listed in parameter order because they
    // are passed by index. The caller owns them and frees them once the load returns, so the
    // session is read after they are gone.
    VnmWindowHandle loadBstr(const Args& a) {
        QList<VnmBstr> b;
        for (const QString* t :
             {&a.protocol, &a.alias, &a.server, &a.user, &a.password, &a.company, &a.hyperlink, &a.version})
            b << VnmSysAllocStringLen(u(*t), uint32_t(t->size()));
        const VnmWindowHandle h = VOpLoadDll(77, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
        for (VnmBstr s : b) VnmSysFreeString(s);
        return h;
    }

    test::AppServerFixture* server = nullptr;
    ui::ScriptedDialogs dialogs;
    // Declared after dialogs because it is built from it; members are destroyed in reverse order,
    // so it goes first.
    ui::ScopedDialogs scoped{dialogs};
};

// The values the host passes, and the login's, as the session holds them after a load.
QStringList sessionValues() {
    // Tests pick values by position: 7 is gStParHpv, 8 the joined gSlParams and 12 gStCodiUsua. A
    // new value in the middle shifts them. "(ninguna)" tells an absent parameter list from an
    // empty one.
    const SessionContext& s = currentSession();
    return {QString::number(s.gHandleTareas),
            s.gStProtocolo,
            s.gStAliasCnx,
            s.gStParSrv,
            s.gStParUsu,
            s.gStParPas,
            s.gStParEmp,
            s.gStParHpv,
            s.gSlParams.value_or(QStringList{QStringLiteral("(ninguna)")}).join('|'),
            s.gStVersionCliente,
            s.gStFechaCliente,
            s.gStServerGUIDNet,
            s.gStCodiUsua,
            s.gStCodiEmpr,
            s.gStTipoUsuario};
}

TEST_F(ModuleLoad, BothFamiliesGiveTheSameSession) {
    const Args a = args();  // the password is not Latin-1: both forms carry UTF-16
    const VnmWindowHandle w = loadW(a);
    ASSERT_NE(w, 0u);
    const QStringList viaW = sessionValues();
    // The first session must be closed before the second load, which would otherwise be refused
    // and return 0. Its values were copied above.
    VOpUnLoadDll();

    const VnmWindowHandle b = loadBstr(a);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(sessionValues(), viaW);
    // The hyperlink "AND COD_EMPL = 1001" X is split: the quoted part arrives without its quotes,
    // and the X after it becomes the only parameter.
    EXPECT_EQ(viaW.value(7), "AND COD_EMPL = 1001");
    EXPECT_EQ(viaW.value(8), "X");
    EXPECT_EQ(viaW.value(12), "SUPERVIS");
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

// A failed login does not undo the load: the form exists and is visible, and the error is shown in
// exactly one dialog.
TEST_F(ModuleLoad, RefusedLoginIsShownAndTheHandleStillComesBack) {
    Args a = args();
    a.password = QStringLiteral("no es la clave");
    const VnmWindowHandle h = loadW(a);
    ASSERT_NE(h, 0u);
    QWidget* form = QWidget::find(WId(h));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    // An ASSERT, because the next check reads the first message and would index an empty list.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Error al iniciar sesión: ")))
        << dialogs.messages()[0].toStdString();
}

TEST_F(ModuleLoad, AFormThatCannotBeMadeEndsTheLoadWithItsError) {
    // Arms one failure only, so the second load in this test can succeed.
    test::failNextPlaceholder(QStringLiteral("sin memoria para la forma"));
    EXPECT_EQ(loadW(args()), 0u);
    EXPECT_EQ(dialogs.messages(), QStringList{"sin memoria para la forma"});
    // Nothing is left loaded: the next load works.
    dialogs.clear();
    // A non-zero handle shows that the failed load left no state behind, as a load over another is
    // refused.
    EXPECT_NE(loadW(args()), 0u);
}

TEST_F(ModuleLoad, ALoadOverALoadIsRefused) {
    const VnmWindowHandle first = loadW(args());
    ASSERT_NE(first, 0u);
    EXPECT_EQ(loadW(args()), 0u);
    // The refusal must leave the first form in place, not replace or close it.
    EXPECT_EQ(QWidget::find(WId(first)) != nullptr, true);
}

TEST_F(ModuleLoad, SizesFollowTheHostAndBadTextChangesNothing) {
    const VnmWindowHandle h = loadW(args());
    QWidget* form = QWidget::find(WId(h));
    ASSERT_NE(form, nullptr);
    CambiarAltura(600);
    EXPECT_EQ(form->maximumHeight(), 582);
    CambiarTamano(600, 800);
    EXPECT_EQ(form->maximumSize(), QSize(798, 582));
    // 700 - 18 = 682 high and 900 - 2 = 898 wide.
    CambiarTamanoW(u"700", u"900");
    EXPECT_EQ(form->maximumSize(), QSize(898, 682));
    // Each call pairs one good value with a bad one: a letter inside the number, a null pointer, a
    // decimal. The size must stay as it was, so neither a leading "7" nor a leading "12" is taken
    // as the number.
    CambiarTamanoW(u"7x0", u"900");
    CambiarTamanoW(u"700", nullptr);
    CambiarTamanoW(u"12.5", u"900");
    EXPECT_EQ(form->maximumSize(), QSize(898, 682));
}

TEST_F(ModuleLoad, UnloadClosesTheFormOnceAndIsIgnoredAfterwards) {
    VOpUnLoadDll();  // nothing loaded: ignored
    const VnmWindowHandle h = loadW(args());
    ASSERT_NE(h, 0u);
    // QPointer turns null when the widget is destroyed, so the check after the unload proves
    // deletion and not just hiding.
    QPointer<QWidget> form = QWidget::find(WId(h));
    ASSERT_TRUE(form);
    // Read before the unload, since the form that holds it is gone afterwards. The id lets the
    // query below look for this session alone on a server shared with other tests.
    const int sessionId = static_cast<test::PlaceholderFrmNmVadar*>(form.data())->sessionId();
    EXPECT_GT(sessionId, 0);
    VOpUnLoadDll();
    EXPECT_FALSE(form);
    VOpUnLoadDll();
    // The server ended the program's session.
    db::Connection& c = db::threadConnection(server->databaseUrl());
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM SV_SESIO WHERE RMT_SESI = %1").arg(sessionId)).toInt(),
        0);
    // The size calls after an unload reach nothing.
    CambiarTamano(600, 800);
}

}  // namespace
