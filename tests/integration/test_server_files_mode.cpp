// What the server program creates is its own user's alone: the SQLite database and its journal,
// the server key and its folder are not readable by other users of the machine.
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QDirIterator>
#include <QProcess>

namespace veltra::test {
namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_mode & 0777 : 0777;
}

TEST(ServerFilesMode, TheDatabaseAndTheKeyAreTheServerUsersAlone) {
    const QString root = tempDir(QStringLiteral("modo_archivos"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRA_ROOT"), root);
    p.setProcessEnvironment(env);
    p.start(QDir(binaryDir()).filePath(QStringLiteral("server/veltra-appserver")),
            {QStringLiteral("init"), QStringLiteral("--db"),
             QStringLiteral("sqlite:") + root + QStringLiteral("/v.db"), QStringLiteral("--demo"),
             QStringLiteral("--employees"), QStringLiteral("3"), QStringLiteral("--password"),
             QStringLiteral("Clave-De-Prueba-1")});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    int checked = 0;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_EQ(modeOf(path) & 0077, 0u) << path.toStdString() << " " << std::oct << modeOf(path);
        ++checked;
    }
    EXPECT_GE(checked, 3) << "the database, the server folder and its key";
}

}  // namespace
}  // namespace veltra::test
