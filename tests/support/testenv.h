// Small helpers every test program shares: where the sources are, a private VELTRA_ROOT per
// test program, and the Qt application object that timers, sockets and PDF writing need.
#pragma once

#include <QString>

namespace veltra::test {

QString sourceDir();  // the repository root
QString binaryDir();  // the build folder
// A fresh temporary folder, removed when the test program ends.
QString tempDir(const QString& name = QString());

}  // namespace veltra::test
