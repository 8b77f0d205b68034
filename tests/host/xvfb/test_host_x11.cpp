// The host under a real X server: the handle the module answers is an X11 window, and the form
// embedded in the host's task area paints on the screen.
#include "app/host_test_support.h"
#include "host_window.h"
#include "xvfb/xvfb_display.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>

using namespace veltra;

namespace {

TEST(HostX11, TheModulesWindowIsAnX11WindowAndPaintsInTheHost) {
    if (!g_xvfbProblem.empty()) GTEST_SKIP() << "sin servidor X: " << g_xvfbProblem;
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QString reason;
    test::AppServerFixture* server = test::sharedAppServer(test::ServerDb::SQLite, &reason);
    if (!server) GTEST_SKIP() << reason.toStdString();

    veltra_host::HostWindow window(test::hostModulesFolder());
    window.setSession(test::hostSession(*server));
    window.setMessageHandler(
        [](const QString&, const QString& text) { ADD_FAILURE() << text.toStdString(); });
    window.resize(900, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.openModule(test::hostModulesFolder() + QStringLiteral("/libVNmVadar.so")));
    QWidget* form = window.embedded();
    ASSERT_NE(form, nullptr);

    // The X server knows the window behind the handle.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const xcb_window_t id = xcb_window_t(form->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    ASSERT_NE(geometry, nullptr) << "la ventana " << id << " no existe en el servidor X";
    EXPECT_GT(geometry->width, 0);
    free(geometry);

    // What the X server shows where the form sits is what the form draws of itself: an unpainted
    // window would show one flat background colour.
    const QRect area(form->mapTo(&window, QPoint(0, 0)), form->size());
    int colours = 0;
    for (int attempt = 0; attempt < 100 && colours < 3; ++attempt) {
        QTest::qWait(50);
        const QImage shot = window.screen()->grabWindow(window.winId()).toImage().copy(area);
        QSet<QRgb> seen;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3) seen.insert(shot.pixel(x, y));
        colours = int(seen.size());
    }
    EXPECT_GE(colours, 3) << "la forma no se ve en la ventana del anfitrión";
    window.closeTask();
}

}  // namespace
