// The entry of test programs that draw with QtGui (reports, pay statements): as the shared entry,
// with a QGuiApplication on the offscreen platform instead of a QCoreApplication.
#include <gtest/gtest.h>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <csignal>

int main(int argc, char** argv) {
    // as the programs do: a peer that closes its end fails the call instead of ending the tests
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir root;
    qputenv("VELTRA_ROOT", QDir(root.path()).filePath("Veltra").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(root.path()).filePath("data").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
