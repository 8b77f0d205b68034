// Where an installed program finds its libraries and configuration: from its own file, so that an
// installation under any prefix (or unpacked into another root) works, and a program in the build
// folder is not taken for an installed one.
#include "platform/install_dirs.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace veltra {
namespace {

TEST(InstallDirs, aProgramIsInstalledWhenItsBinSitsBesideLibVeltra) {
    const QString root = test::tempDir(QStringLiteral("install-dirs"));
    for (const char* dir : {"usr/bin", "usr/lib/veltra", "opt/v/bin", "opt/v/lib/veltra", "build/apps",
                            "build/modules", "other/bin"})
        ASSERT_TRUE(QDir().mkpath(root + '/' + dir));
    struct Case {
        const char* program;
        const char* prefix;  // relative to root; nullptr: not installed
        const char* config;
    };
    const Case cases[] = {
        {"usr/bin/veltra-appserver", "usr", "etc/veltra"},
        {"opt/v/bin/vnmvadar", "opt/v", "opt/v/etc/veltra"},
        {"build/apps/vnmvadar", nullptr, nullptr},
        {"other/bin/veltra-host", nullptr, nullptr},  // a bin without the library folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const QString prefix = install::prefixOf(root + '/' + c.program);
        if (!c.prefix) {
            EXPECT_TRUE(prefix.isEmpty()) << prefix.toStdString();
            continue;
        }
        EXPECT_EQ(prefix, QDir::cleanPath(root + '/' + c.prefix));
        EXPECT_EQ(install::configDirOf(prefix), QDir::cleanPath(root + '/' + c.config));
    }
    EXPECT_EQ(install::configDirOf(QStringLiteral("/usr")), QStringLiteral("/etc/veltra"));
    EXPECT_EQ(install::configDirOf(QStringLiteral("/usr/local")), QStringLiteral("/usr/local/etc/veltra"));
    // the test program itself runs from the build folder
    EXPECT_TRUE(install::prefix().isEmpty());
}

}  // namespace
}  // namespace veltra
