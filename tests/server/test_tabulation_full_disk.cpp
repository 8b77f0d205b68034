// A run that fails because the disk of the run folders filled up leaves none of its files behind,
// so that once space is made the next run works. The run folders live on a tmpfs of their own
// (the tests run as root; elsewhere the test is skipped), filled after a first run until only
// half of what that run took is left.
#include "server/tabulation/tabulation_functions.h"
#include "support/testenv.h"
#include "test_tabulation_fixture.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <QDir>

namespace veltra::test {
namespace {

qint64 usedBytes(const QString& dir) {
    struct statvfs v {};
    if (::statvfs(QFile::encodeName(dir).constData(), &v) != 0) return -1;
    return qint64(v.f_blocks - v.f_bfree) * qint64(v.f_frsize);
}

qint64 freeBytes(const QString& dir) {
    struct statvfs v {};
    if (::statvfs(QFile::encodeName(dir).constData(), &v) != 0) return -1;
    return qint64(v.f_bavail) * qint64(v.f_frsize);
}

struct SmallDisk {
    QString dir;
    bool mounted = false;
    explicit SmallDisk(const QString& at) : dir(at) {
        QDir().mkpath(dir);
        mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64m") == 0;
    }
    ~SmallDisk() {
        if (mounted) ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    }
};

TEST(TabulationFullDisk, AFailedRunLeavesNoFilesAndTheNextOneWorksOnceThereIsRoom) {
    SmallDisk disk(tempDir("disco_lleno") + "/montaje");
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
    QString reason;
    auto f = AppServerFixture::start(
        ServerDb::SQLite, &reason, [&](server::AppConfig& c) { c.filesDir = disk.dir + "/files"; },
        [](server::AppServer& a) {
            server::tabulation::TabulationSettings settings;
            settings.serverKey = QByteArray(32, 'T');
            settings.selfServiceDir = selfServiceDir();
            server::tabulation::registerTabulationFunctions(a, settings);
        });
    ASSERT_TRUE(f) << reason.toStdString();
    const qint64 empty = usedBytes(disk.dir);
    const TabulationOutcome first = runTabulation(*f, TabulationCase{}, 2);
    ASSERT_EQ(first.close.code, 0) << first.close.error.toStdString();
    const qint64 run = usedBytes(disk.dir) - empty;
    ASSERT_GT(run, 0);
    {
        QFile filler(disk.dir + "/relleno");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'x');
        while (freeBytes(disk.dir) > run / 2 + block.size() && filler.write(block) == block.size()) {
        }
    }
    const qint64 full = usedBytes(disk.dir);

    // one worker: with two, the one that finished first keeps its share, a run with errors
    // downloaded as such, and which one that is depends on timing
    const TabulationOutcome second = runTabulation(*f, TabulationCase{}, 1);
    bool failed = second.close.code != 0;
    for (const WorkerAnswer& w : second.workers) failed = failed || w.code != 0;
    EXPECT_TRUE(failed) << "the second run had room after all";
    EXPECT_LE(usedBytes(disk.dir) - full, 64 * 1024) << "the failed run left files behind";

    ASSERT_TRUE(QFile::remove(disk.dir + "/relleno"));
    const TabulationOutcome third = runTabulation(*f, TabulationCase{}, 2);
    EXPECT_EQ(third.close.code, 0) << third.close.error.toStdString();
    for (const WorkerAnswer& w : third.workers) EXPECT_EQ(w.code, 0) << w.error.toStdString();
}

}  // namespace
}  // namespace veltra::test
