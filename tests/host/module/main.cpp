// The module tests' entry: a private VELTRA_ROOT, data and settings home, and a QApplication on
// the offscreen platform (the module refuses to load without one).
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <csignal>

int main(int argc, char** argv) {
    // as the programs do: a peer that closes its end fails the call instead of ending the tests
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir root;
    qputenv("VELTRA_ROOT", QDir(root.path()).filePath("Veltra").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(root.path()).filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(root.path()).filePath("config").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
