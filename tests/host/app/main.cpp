// The host tests' entry: a private VELTRA_ROOT, data and settings home (the connection dialog
// remembers its values there), the Fusion style and a QApplication on the offscreen platform.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QStyleFactory>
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
    QApplication::setOrganizationName(QStringLiteral("Tessalworks"));
    QApplication::setApplicationName(QStringLiteral("veltra-host-test"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
