// Helpers of the controls' widget tests: acting on a modal dialog once it is up, typing into the
// focused widget, and writing a widget's picture to build/screenshots/<name>.png.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace veltra::test {

// Once a modal dialog of class Dialog is up, hands it to act (which closes it). Polls on the
// event loop the modal dialog runs; gives up after a generous time so a hung test fails.
template <typename Dialog>
void whenModal(std::function<void(Dialog*)> act, int timeoutMs = 20000) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto left = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, left] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            if (!d->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            // keys typed by the test follow the focus, which only an active window has
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d, 5000)) << "the dialog did not become active";
            act(d);
        } else if (--*left <= 0) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        }
    });
    timer->start();
}

inline QWidget* focused(QWidget* fallback) {
    QWidget* w = QApplication::focusWidget();
    return w ? w : fallback;
}

inline void keys(QWidget* fallback, std::initializer_list<Qt::Key> list) {
    for (Qt::Key k : list) QTest::keyClick(focused(fallback), k);
}

// The widget's picture in the build's screenshots folder.
inline void screenshot(QWidget* w, const QString& name) {
    const QString dir = QStringLiteral(VELTRA_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    QApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace veltra::test
