/*
 * Checks the helpers that let Windows-style suite paths work on a native file system: mapping
 * under a root folder, creating folders, replacing files and taking path texts apart. The root
 * comes from VELTRA_ROOT, or else from the user's data folder, so the tests set these variables
 * before each mapping. Real folders are used where the result depends on what exists, as with
 * letter case.
 */
#include "platform/platformtest.h"
#include "platform/sys.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace veltra;

using test::ScopedEnv;

// The prefix C:\Veltra is matched without regard to case and only as a whole folder name, so
// C:\VeltraX keeps its drive. The expected letter case relies on /srv/veltra holding no entries
// with these names, because existing ones would lend their own spelling.
TEST(Sys, SuitePathsMapUnderTheRoot) {
    ScopedEnv root("VELTRA_ROOT", "/srv/veltra");
    const struct {
        const char* name;
        const char* input;
        const char* expected;
    } cases[] = {
        {"installation file", "C:\\Veltra\\Version\\Textos.ini", "/srv/veltra/Version/Textos.ini"},
        {"lower case", "c:\\veltra\\version\\help.ini", "/srv/veltra/version/help.ini"},
        {"forward slashes", "c:/Veltra/Consultas/TFrm/q.vqb", "/srv/veltra/Consultas/TFrm/q.vqb"},
        {"mixed separators", "C:\\VELTRA/Consultas\\x.vqb", "/srv/veltra/Consultas/x.vqb"},
        {"the root itself", "C:\\Veltra", "/srv/veltra"},
        {"a trailing separator stays", "C:\\Veltra\\Tmp\\", "/srv/veltra/Tmp/"},
        {"doubled separator", "C:\\Veltra\\\\Tmp\\a.txt", "/srv/veltra/Tmp/a.txt"},
        {"a longer folder name is not the root", "C:\\VeltraX\\a", "C:/VeltraX/a"},
        {"another path only changes separators", "Tmp\\sub\\a.txt", "Tmp/sub/a.txt"},
        {"a native path stays", "/tmp/a.txt", "/tmp/a.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(sys::nativePath(c.input), c.expected) << c.name;
}

// Without a value for VELTRA_ROOT the root is the Veltra folder inside the data folder, which in
// turn falls back to .local/share under the home folder.
TEST(Sys, RootAndDataFolderDefaults) {
    ScopedEnv root("VELTRA_ROOT", QByteArray());
    {
        ScopedEnv data("XDG_DATA_HOME", "/home/x/data");
        EXPECT_EQ(sys::localAppDataDir(), "/home/x/data");
        EXPECT_EQ(sys::veltraRoot(), "/home/x/data/Veltra");
        EXPECT_EQ(sys::nativePath("C:\\Veltra\\Wrk"), "/home/x/data/Veltra/Wrk");
    }
    ScopedEnv data("XDG_DATA_HOME", QByteArray());
    EXPECT_EQ(sys::localAppDataDir(), QDir::homePath() + "/.local/share");
    EXPECT_EQ(sys::veltraRoot(), QDir::homePath() + "/.local/share/Veltra");
}

TEST(Sys, ForceDirectoriesCreatesEveryParent) {
    const QString base = test::tempDir("sys");
    const QString deep = base + "/a/b/c";
    EXPECT_TRUE(sys::forceDirectories(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // An existing folder counts as success, so callers need not test for it first.
    EXPECT_TRUE(sys::forceDirectories(deep));  // already there
    ScopedEnv root("VELTRA_ROOT", (base + "/root").toUtf8());
    // Suite paths are mapped before the folders are made, so they appear under the root set above.
    EXPECT_TRUE(sys::forceDirectories("C:\\Veltra\\Consultas\\TFrmX"));
    EXPECT_TRUE(QFileInfo(base + "/root/Consultas/TFrmX").isDir());
    EXPECT_FALSE(sys::forceDirectories(""));
}

// The old content is longer than the new on purpose: writing over it without cutting the file
// would leave a tail behind "nuevo;1".
TEST(Sys, AFileIsReplacedWholeAndNothingIsLeftBeside) {
    const QString dir = test::tempDir(QStringLiteral("replacing"));
    const QString path = QDir(dir).filePath(QStringLiteral("Tabulado.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("una version anterior, mas larga que la nueva");
    }
    ASSERT_TRUE(sys::writeFileReplacing(path, QByteArray("nuevo;1")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("nuevo;1"));
    // Hidden entries are listed as well, so a leftover temporary file whose name starts with a dot
    // would be seen.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Tabulado.csv")});
    // into a folder that does not exist: refused, nothing created
    EXPECT_FALSE(sys::writeFileReplacing(QDir(dir).filePath(QStringLiteral("no/x.csv")), "x"));
    // The missing parent is not created as a side effect of the refused write.
    EXPECT_FALSE(QDir(dir).exists(QStringLiteral("no")));
}

// Both kinds of slash separate parts, and empty parts from leading, doubled or trailing ones are
// dropped.
TEST(Sys, FolderAndFileNameParts) {
    EXPECT_EQ(sys::splitFolderPath("2024\\03/run 7\\"), QStringList({"2024", "03", "run 7"}));
    EXPECT_EQ(sys::splitFolderPath("/a//b"), QStringList({"a", "b"}));
    EXPECT_TRUE(sys::splitFolderPath("").isEmpty());
    EXPECT_EQ(sys::extractFileName("C:\\Veltra\\Tmp/x.txt"), "x.txt");
    EXPECT_EQ(sys::extractFileName("x.txt"), "x.txt");
    // The path part keeps its last separator, so path and file name put together give the input
    // again.
    EXPECT_EQ(sys::extractFilePath("C:\\Veltra\\Tmp\\x.txt"), "C:\\Veltra\\Tmp\\");
    EXPECT_EQ(sys::extractFilePath("x.txt"), "");
    EXPECT_EQ(sys::extractFileExt("a/b.c/name.vqb"), ".vqb");
    // Only a dot in the last part starts an extension; the one in the folder b.c does not count.
    EXPECT_EQ(sys::extractFileExt("a/b.c/name"), "");
    EXPECT_EQ(sys::changeFileExt("a/VNmVadar.log", ".ERR"), "a/VNmVadar.ERR");
    // A name without an extension gets the new one appended.
    EXPECT_EQ(sys::changeFileExt("a.b/VNmVadar", ".bgr"), "a.b/VNmVadar.bgr");
}

TEST(Sys, IdentityOfTheMachineAndUser) {
    EXPECT_FALSE(sys::userName().isEmpty());
    EXPECT_FALSE(sys::computerName().isEmpty());
    // The list may be empty on a machine without a network, so only the form of the entries is
    // checked: three dots each.
    const QStringList addresses = sys::localIPv4Addresses();
    for (const QString& a : addresses) EXPECT_EQ(a.count('.'), 3) << a.toStdString();
    // the tests do not run under a debugger
    EXPECT_FALSE(sys::isDebuggerPresent());
}

TEST(Sys, OpeningWithoutAnOpenerFails) {
    // No program can be found through this PATH, so the failure does not depend on what is
    // installed.
    ScopedEnv path("PATH", "/nonexistent");
    EXPECT_FALSE(sys::openWithDefaultProgram("/tmp/a.txt"));
}

// On a file system that tells cases apart, the mapped path has to be matched against the names on
// disk, part by part.
TEST(Sys, LetterCaseOfExistingFilesIsResolved) {
    const QString root = test::tempDir("case");
    ScopedEnv env("VELTRA_ROOT", root.toUtf8());
    ASSERT_TRUE(QDir().mkpath(root + "/Version"));
    QFile f(root + "/Version/Textos.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(sys::nativePath("c:\\veltra\\version\\textos.ini"), root + "/Version/Textos.ini");
    EXPECT_EQ(sys::nativePath("C:\\Veltra\\Version\\Textos.ini"), root + "/Version/Textos.ini");
    // what does not exist yet keeps the case it was written in
    EXPECT_EQ(sys::nativePath("c:\\veltra\\version\\Nuevo\\a.txt"), root + "/Version/Nuevo/a.txt");
    EXPECT_EQ(sys::nativePath("c:\\veltra\\otra\\a.txt"), root + "/otra/a.txt");
}
