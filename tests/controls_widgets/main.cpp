// The controls' widget tests: like the other widget tests (a private VELTRA_ROOT and data home, a
// QApplication on the offscreen platform in the Fusion style), with the real application server
// linked in for the lookup and query-by-example tests.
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
