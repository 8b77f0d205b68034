// The test programs' entry: a private VELTRA_ROOT and data home (tests never touch the user's
// files), then a Qt application object (timers, sockets and event loops need one) around
// GoogleTest. A test program that needs widgets defines its own main with a QApplication.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include "platform/sys.h"

int main(int argc, char** argv) {
    veltra::sys::ignoreBrokenPipe();
    QTemporaryDir root;
    qputenv("VELTRA_ROOT", QDir(root.path()).filePath("Veltra").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(root.path()).filePath("data").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
