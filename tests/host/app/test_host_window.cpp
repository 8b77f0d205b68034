// veltra-host driven with QTest on the offscreen platform: the "Procesos" menu, a module opened
// into the task area with the test server's session, the size limits following the window, the
// task closed, the failures the host meets, the "Acerca de" text and the connection dialog.
#include "app/host_test_support.h"
#include "connection_dialog.h"
#include "host_options.h"
#include "host_window.h"
#include "platform/db/thread_connections.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>

using namespace veltra;
using veltra_host::HostWindow;

namespace {

// Each test gets a window of its own over a server shared by the tests. The two lists keep the
// speakers apart: what the host says comes through the message handler, what the module says is
// read off real message boxes. A test can so tell which side reported a failure.
class HostWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QString reason;
        server = test::sharedAppServer(test::ServerDb::SQLite, &reason);
        // A server that cannot start skips the test instead of failing it. The skip returns from
        // here with `window` still null, and GoogleTest then leaves the test body out.
        if (!server) GTEST_SKIP() << reason.toStdString();
        window = std::make_unique<HostWindow>(test::hostModulesFolder());
        window->setSession(test::hostSession(*server));
        window->setMessageHandler([this](const QString&, const QString& text) { hostMessages << text; });
        // The prompt answers as a cancelled dialog would, so a test that reaches it by accident
        // goes on instead of waiting for input.
        window->setSessionPrompt([](veltra_host::HostSession&) { return false; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Finds the entry by its visible text, the Nombre that hostModulesFolder() writes into the
    // description file. Null when the menu does not list the module.
    QAction* processAction() const {
        for (QAction* a : window->processMenu()->actions())
            if (a->text() == QStringLiteral("Virevevo de Zevez")) return a;
        return nullptr;
    }

    // Counts the module's session rows straight in the server's database. Other tests use the same
    // server, so callers compare with a count taken before and not with a fixed number.
    int openSessions() {
        return db::threadConnection(server->databaseUrl())
            .scalar(QStringLiteral("SELECT COUNT(*) FROM SV_SESIO WHERE TRIM(COD_PROG) = 'VNmVadar'"))
            .toInt();
    }

    // Answers the next modal message box with OK and keeps its text.
    void answerNextMessageBox() {
        // Has to be armed before the call that raises the box: a modal box runs its own event loop
        // inside that call, and only a timer already ticking can answer it from there.
        auto* timer = new QTimer(window.get());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, window.get(), [this, timer] {
            // A tick without a message box changes nothing and the next one, 20 ms later, looks
            // again. After the first box the timer is gone, so a second box needs a new call.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                moduleMessages << box->text();
                box->accept();
                // Deleted later because this code still runs inside the timer's own signal. A
                // timer that meets no box goes with the window, its parent.
                timer->deleteLater();
            }
        });
        timer->start();
    }

    // Borrowed: the shared server outlives the test.
    test::AppServerFixture* server = nullptr;
    std::unique_ptr<HostWindow> window;
    QStringList hostMessages, moduleMessages;
};

TEST_F(HostWindowTest, OpensTheModuleIntoTheTaskAreaFollowsTheSizeAndClosesTheTask) {
    QAction* open = processAction();
    ASSERT_NE(open, nullptr) << "Procesos no lista el módulo";
    // The row count before the module opens; one more is expected while the task runs, and the
    // same number again after it closes.
    const int before = openSessions();
    open->trigger();
    ASSERT_TRUE(window->hasTask()) << hostMessages.join('\n').toStdString();
    // A QPointer becomes null when its widget is destroyed, so the check after the close proves
    // that the form is gone and not merely hidden.
    QPointer<QWidget> form = window->embedded();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->parentWidget(), window->taskArea());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->objectName(), "FrmNmVadar");
    // The login took place during trigger(): the row is there as soon as the call returns, without
    // waiting.
    EXPECT_EQ(openSessions(), before + 1);
    EXPECT_EQ(window->windowTitle(), "VeltrA - Virevevo de Zevez");
    // The form shows the user its session started with.
    bool userShown = false;
    for (const QLabel* l : form->findChildren<QLabel*>())
        userShown = userShown || l->text().contains("SUPERVIS");
    EXPECT_TRUE(userShown);

    // Growing the window twice shows that the limits are worked out again at each resize. They
    // come from the task area's real size: an area 600 high and 898 wide allows a form of 582 by
    // 896.
    for (const QSize size : {QSize(900, 640), QSize(1200, 800)}) {
        window->resize(size);
        QTRY_COMPARE(window->taskArea()->size().width() > 0, true);
        // Lets the pending resize and layout events run before the limits are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(form->maximumHeight(), window->taskArea()->height() - 18);
        EXPECT_EQ(form->maximumWidth(), window->taskArea()->width() - 2);
        EXPECT_LE(form->height(), window->taskArea()->height() - 18);
    }
    test::saveScreenshot(*window, QStringLiteral("veltra-host"));

    QAction* closeTask = nullptr;
    // The entry sits in the first menu and is found by its raw text, in which the & marks the
    // shortcut letter.
    for (QAction* a : window->menuBar()->actions().first()->menu()->actions())
        if (a->text() == QStringLiteral("C&errar tarea")) closeTask = a;
    ASSERT_NE(closeTask, nullptr);
    closeTask->trigger();
    EXPECT_FALSE(window->hasTask());
    EXPECT_FALSE(form);
    EXPECT_EQ(openSessions(), before);
    EXPECT_TRUE(hostMessages.isEmpty());
}

// The close comes from the form and not from the host, whose state may follow only after events
// have run; hence the waiting check. The module is opened by path here, without the menu.
TEST_F(HostWindowTest, AFormThatClosesItselfEndsTheTask) {
    ASSERT_TRUE(window->openModule(test::hostModulesFolder() + QStringLiteral("/libVNmVadar.so")));
    QPointer<QWidget> form = window->embedded();
    ASSERT_TRUE(form);
    form->close();
    QTRY_VERIFY(!window->hasTask());
    EXPECT_FALSE(form);
}

TEST_F(HostWindowTest, AFormThatRefusesToCloseKeepsTheTask) {
    ASSERT_TRUE(window->openModule(test::placeholderModule()));
    QPointer<QWidget> form = window->embedded();
    ASSERT_TRUE(form);
    form->setProperty("rechazarCierre", true);
    // The form ignores the close event, so the task stays. Closing the whole window must be
    // refused too, as it would take the form along.
    window->closeTask();
    EXPECT_TRUE(window->hasTask());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(form && form->isVisible());
    // With the refusal lifted the same form closes: the earlier attempts have left the task in
    // working order.
    form->setProperty("rechazarCierre", false);
    window->closeTask();
    EXPECT_FALSE(window->hasTask());
    EXPECT_FALSE(form);
}

TEST_F(HostWindowTest, ARefusedLoginIsShownAndTheHostStaysUsable) {
    veltra_host::HostSession s = test::hostSession(*server);
    // Wrong but not empty: an empty password would lead to the session prompt and not to the
    // server's refusal.
    s.password = QStringLiteral("no es la clave");
    window->setSession(s);
    // Armed first, because openModule() does not return until the module's box has been answered.
    answerNextMessageBox();
    window->openModule(test::hostModulesFolder() + QStringLiteral("/libVNmVadar.so"));
    // Stops the test here when no box came, since the next line reads the first entry.
    ASSERT_EQ(moduleMessages.size(), 1);
    EXPECT_TRUE(moduleMessages[0].startsWith(QStringLiteral("Error al iniciar sesión: ")))
        << moduleMessages[0].toStdString();
    // The form came back all the same; the user closes it and opens again with the right session.
    window->closeTask();
    window->setSession(test::hostSession(*server));
    EXPECT_TRUE(window->openModule(test::hostModulesFolder() + QStringLiteral("/libVNmVadar.so")));
    EXPECT_TRUE(window->hasTask());
}

// The library does not load, so no module code can speak: the text must arrive through the host's
// handler and no task may be left.
TEST_F(HostWindowTest, ALibraryThatCannotBeOpenedIsShownByTheHost) {
    EXPECT_FALSE(window->openModule(test::tempDir() + QStringLiteral("/libNoExiste.so")));
    ASSERT_EQ(hostMessages.size(), 1);
    EXPECT_TRUE(hostMessages[0].startsWith(QStringLiteral("No se pudo abrir la librería")))
        << hostMessages[0].toStdString();
    EXPECT_FALSE(window->hasTask());
}

TEST_F(HostWindowTest, WithoutASessionTheHostAsksAndACancelOpensNothing) {
    veltra_host::HostSession s = test::hostSession(*server);
    // A session without a password counts as incomplete, and that is what makes openModule() ask.
    s.password.clear();
    window->setSession(s);
    int asked = 0;
    window->setSessionPrompt([&asked](veltra_host::HostSession&) {
        ++asked;
        return false;
    });
    EXPECT_FALSE(window->openModule(test::hostModulesFolder() + QStringLiteral("/libVNmVadar.so")));
    // Asked once: a cancel ends the opening and does not bring the question back.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window->hasTask());
}

TEST_F(HostWindowTest, AboutShowsTheModulesServerIdentity) {
    // The first pass runs with no task and the second with the module open; the text must name the
    // module's server in both.
    for (bool open : {false, true}) {
        if (open) {
            ASSERT_TRUE(window->openModule(test::hostModulesFolder() + QStringLiteral("/libVNmVadar.so")));
        }
        const QString text = window->aboutText();
        EXPECT_TRUE(text.contains(QStringLiteral("Virevevo de Zevez"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("{DFA51EE0-7AB7-4E8D-88C1-3AB47D8A7F8D}")));
        EXPECT_TRUE(text.contains(QStringLiteral("VNmVadarBD.VNmVadar")));
        EXPECT_TRUE(text.contains(QStringLiteral("7c48e05f9d13ab6e")));
    }
    QMessageBox* box = window->aboutBox();
    // show() returns at once, unlike exec(), so the test can take the picture and close the box
    // itself.
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    test::saveScreenshot(*box, QStringLiteral("veltra-host-acerca-de"));
    box->close();
}

// F10 opens the host's first menu from inside the task, and the arrows go on through the menus.
TEST_F(HostWindowTest, F10OpensTheFirstMenuFromInsideTheTask) {
    ASSERT_TRUE(window->openModule(test::hostModulesFolder() + QStringLiteral("/libVNmVadar.so")));
    window->activateWindow();
    // Without an active window setFocus() would not make the line edit the application's focus
    // widget, and the check below would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* inside = window->embedded()->findChild<QLineEdit*>();
    ASSERT_TRUE(inside);
    inside->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), inside);
    const QList<QAction*> menus = window->menuBar()->actions();
    // The right arrow below needs a second menu to move to.
    ASSERT_GE(menus.size(), 2);
    // The key goes to a field inside the embedded form, so it has to find its way from there to
    // the host's menu bar.
    QTest::keyClick(inside, Qt::Key_F10);
    ASSERT_EQ(window->menuBar()->activeAction(), menus[0]);
    QTRY_VERIFY(menus[0]->menu()->isVisible());
    test::saveScreenshot(*menus[0]->menu(), QStringLiteral("veltra-host-menu-f10"));
    // An open menu takes the keyboard, so this key is sent to the menu and no longer to the field.
    QTest::keyClick(menus[0]->menu(), Qt::Key_Right);
    EXPECT_EQ(window->menuBar()->activeAction(), menus[1]);
    QTRY_VERIFY(menus[1]->menu()->isVisible());
    // Closes the popup, so that none is left open when the window goes.
    QTest::keyClick(menus[1]->menu(), Qt::Key_Escape);
    QTRY_VERIFY(!menus[1]->menu()->isVisible());
}

// The first dialog lives in a block of its own and is destroyed before the settings are read; the
// second one then shows what was kept.
TEST(ConnectionDialog, RemembersTheValuesButNeverThePassword) {
    {
        veltra_host::ConnectionDialog d;
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.serverEdit()->setFocus();
        // What is typed replaces any text the field starts with.
        d.serverEdit()->selectAll();
        QTest::keyClicks(d.serverEdit(), QStringLiteral("servidor.empresa:7250"));
        QTest::keyClick(&d, Qt::Key_Tab);  // protocol
        QTest::keyClick(&d, Qt::Key_Tab);  // alias
        QTest::keyClick(&d, Qt::Key_Tab);  // user
        // Typed into whatever has the focus after three tabs. That this is the user field shows
        // below, where the session's user is NOMINA: the name typed in small letters comes back in
        // capitals.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nomina"));
        QTest::keyClick(&d, Qt::Key_Tab);  // password
        EXPECT_EQ(QApplication::focusWidget(), d.passwordEdit());
        QTest::keyClicks(d.passwordEdit(), QStringLiteral("secreto-de-prueba"));
        test::saveScreenshot(d, QStringLiteral("veltra-host-conexion"));
        QTest::keyClick(d.passwordEdit(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.session().user, "NOMINA");
        EXPECT_EQ(d.session().password, "secreto-de-prueba");
    }
    // Takes the organization and application names set in main(), and the file lies under the
    // private settings home made there.
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << settings.fileName().toStdString();
    // The raw file is searched and not single keys, so the password would be found under whatever
    // name it had been stored.
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("servidor.empresa:7250"));
    EXPECT_FALSE(stored.contains("secreto")) << stored.toStdString();

    veltra_host::ConnectionDialog again;
    EXPECT_EQ(again.serverEdit()->text(), "servidor.empresa:7250");
    EXPECT_EQ(again.userEdit()->text(), "NOMINA");
    EXPECT_TRUE(again.passwordEdit()->text().isEmpty());
}

}  // namespace

namespace {

TEST(HostOptions, SessionModuleAndPasswordAsTheCommandLineProgramTakesThem) {
    const QString file = test::tempDir() + QStringLiteral("/clave");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the first line is the password: the second one and the line end must not reach the
    // session. The Ñ checks that the file is read as UTF-8.
    f.write("Clave-Ñ\nsegunda linea\n");
    f.close();
    // User and protocol are given in small letters and expected in capitals, while the hyperlink
    // keeps its inner quotes and blanks unchanged.
    const veltra_host::HostOptions o = veltra_host::HostOptionsParser::parse(
        {"veltra-host", "--server", "srv:7250", "--user", "nomina", "--company", "2", "--protocol", "https",
         "--module", "/m/libVNmVadar.so", "--hyperlink", "\"AND COD_EMPL = 1\" X", "--password-file", file});
    EXPECT_EQ(o.session.server, "srv:7250");
    EXPECT_EQ(o.session.user, "NOMINA");
    EXPECT_EQ(o.session.company, 2);
    EXPECT_EQ(o.session.protocol, "HTTPS");
    EXPECT_EQ(o.session.password, QStringLiteral("Clave-Ñ"));
    EXPECT_EQ(o.session.hyperlink, "\"AND COD_EMPL = 1\" X");
    EXPECT_EQ(o.module, "/m/libVNmVadar.so");
    EXPECT_EQ(o.session.companyText(), "2CSSSSSSSSS");
    EXPECT_TRUE(o.sessionGiven);

    // One refusal of each kind: a password on the command line, a company that is no number, an
    // unknown protocol and a password file that does not exist.
    for (const QStringList& bad :
         {QStringList{"veltra-host", "--password", "x"}, QStringList{"veltra-host", "--company", "uno"},
          QStringList{"veltra-host", "--protocol", "FTP"},
          QStringList{"veltra-host", "--password-file", "/no/existe"}})
        EXPECT_THROW(veltra_host::HostOptionsParser::parse(bad), std::runtime_error)
            << bad.join(' ').toStdString();
}

}  // namespace
