// The run folders over the wire, on SQLite and PostgreSQL: a run leaves files in a folder of its
// own, the owner lists, reads and deletes it, and every other path is refused with one text.
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/database_url.h"
#include "process/tmv_dcom_file_transfer.h"
#include "protocol/packed_params.h"
#include "server/files/run_folder_store.h"
#include "support/appserver_fixture.h"
#include "support/testenv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>

namespace veltra::test {
namespace {

using protocol::SpecialParams;

// Runs against a real server over the wire, once for each database. The tests also look at the run
// folders on disk directly, so server and test must share a file system; that is how they plant
// files and links and see what a deletion removed.
class ServerFilesTest : public WireTest {
  protected:
    // A run of NOMINA that left `files` files; answers the folder.
    QString runWithFiles(rpc::DCOMConnection& form, int run, int files) {
        // The parameters go as one packed list. PruebaArchivos sets how many files the run leaves,
        // and the appended values tie the call to the session's run number and to the index range
        // 1 to 1.
        VariantArray in = protocol::SpecialParams::pack({{"PruebaArchivos", Variant(files)}});
        protocol::SpecialParams::append(in, "<%__SESSIONID%>", QString::number(run));
        protocol::SpecialParams::append(in, "<%__IDXMINIMO%>", "1");
        protocol::SpecialParams::append(in, "<%__IDXMAXIMO%>", "1");
        const AppServerFixture::Call r = AppServerFixture::generic(form, "Procesar", in);
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. A failed
        // call therefore goes on and may answer an empty string, which is why the tests assert
        // that the folder is not empty before they use it.
        EXPECT_EQ(r.code, 0) << r.error.toStdString();
        return protocol::SpecialParams::named(r.output, "ruta").value_or(Variant()).toString();
    }
};

// Follows one folder through its life: list, read, delete, then list again. The last call must
// answer code 1, as for a path that never was the caller's.
TEST_P(ServerFilesTest, TheOwnerListsReadsAndDeletesTheRunsFolder) {
    int run = 0;
    auto c = server->session("NOMINA", 1, &run);
    const QString folder = runWithFiles(*c, run, 2);
    ASSERT_FALSE(folder.isEmpty());
    // The folder is sent with a trailing backslash, and the answer must still be built from the
    // plain folder with forward slashes.
    AppServerFixture::Call list = AppServerFixture::generic(*c, "GetFileList", {Variant(folder + "\\")});
    ASSERT_EQ(list.code, 0) << list.error.toStdString();
    // The listing is a single string of full paths joined by CRLF, in name order, so files[1] is
    // archivo_2.txt and can be handed to GetFile as it stands.
    const QStringList files = list.output.value(0).toString().split("\r\n");
    ASSERT_EQ(files, (QStringList{folder + "/archivo_1.txt", folder + "/archivo_2.txt"}));
    const AppServerFixture::Call file = AppServerFixture::generic(*c, "GetFile", {Variant(files[1])});
    ASSERT_EQ(file.code, 0);
    // The type is checked apart from the content: a file must travel as a byte array, not as text.
    EXPECT_EQ(file.output.value(0).type(), VarType::ByteArray);
    EXPECT_EQ(file.output.value(0).toByteArray(),
              QStringLiteral("Archivo 2 del proceso %1\n").arg(run).toUtf8());
    EXPECT_EQ(AppServerFixture::generic(*c, "DeleteServerDir", {Variant(folder)}).code, 0);
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(AppServerFixture::generic(*c, "GetFileList", {Variant(folder)}).code, 1);
}

TEST_P(ServerFilesTest, ManyFilesComeInBatchesAndTheDownloadDeletesTheFolderOnlyWhenWhole) {
    int run = 0;
    auto c = server->session("NOMINA", 1, &run);
    const QString folder = runWithFiles(*c, run, 7);
    ASSERT_FALSE(folder.isEmpty());
    // a budget of one byte gives one file per call, in name order, until next is -1
    QStringList names;
    int next = 0;
    // Seven files at one per call need seven calls. The limit of 20 ends the loop if next never
    // reaches -1, and the count of names after the loop then fails instead of the test hanging.
    for (int calls = 0; next >= 0 && calls < 20; ++calls) {
        const AppServerFixture::Call r =
            AppServerFixture::generic(*c, "GetFiles", {Variant(folder), Variant(next), Variant(1)});
        ASSERT_EQ(r.code, 0) << r.error.toStdString();
        // The answer holds the names, the contents at the same positions, and the index to ask for
        // next. The sizes are asserted because the lines below index into them.
        ASSERT_EQ(r.output.size(), 3);
        ASSERT_EQ(r.output[0].arrayLength(), 1);
        names << r.output[0][0].toString();
        // The name was appended just before, so names.size() is the number of the file in hand: 1
        // on the first call, 7 on the last. This holds because the numbers 1 to 7 sort alike as
        // text and as numbers.
        EXPECT_EQ(r.output[1][0].toByteArray(),
                  QStringLiteral("Archivo %1 del proceso %2\n").arg(names.size()).arg(run).toUtf8());
        next = r.output[2].toInt();
    }
    EXPECT_EQ(names.size(), 7);
    EXPECT_EQ(names.first(), "archivo_1.txt");

    // Reading in batches left the folder in place, so the download starts from all seven files. It
    // is the download that removes the folder, once it has everything.
    const QString local = tempDir("descarga_lotes");
    process::TmvDCOMFileTransfer::DownloadFilesFromServerDir(*c, folder, local, false);
    EXPECT_EQ(QDir(local).entryList(QDir::Files).size(), 7);
    // Names that begin with a dot are hidden, so without QDir::Hidden a leftover partial file
    // would go unseen and this check would pass whatever happened.
    EXPECT_TRUE(QDir(local).entryList({".*.part"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QDir(folder).exists()) << "every file came down: the server's copy goes";
}

// A folder of hundreds of files comes down in ranges side by side; files larger than a range's
// call, at the ranges' edges too, come in pieces; every file arrives byte for byte.
TEST_P(ServerFilesTest, AManyFilesFolderDownloadsInRangesSideBySideByteForByte) {
    int run = 0;
    auto c = server->session("NOMINA", 1, &run);
    const QString folder = runWithFiles(*c, run, 600);
    ASSERT_FALSE(folder.isEmpty());
    // larger than a range's 4 MB call, spread over the name order
    for (const char* name : {"archivo_1_grande.bin", "archivo_3_grande.bin", "archivo_45_grande.bin",
                             "archivo_7_grande.bin", "archivo_99_grande.bin"}) {
        // The size is 5 MB plus the length of the name, so 5,242,900 bytes for
        // archivo_1_grande.bin with its 20 characters. It is no multiple of a round piece size,
        // which makes the last piece a short one.
        QByteArray big(5 * 1024 * 1024 + int(qstrlen(name)), Qt::Uninitialized);
        // The buffer starts uninitialized, so every byte is set here. The value follows the
        // position, 2 at index 0 and 18 at index 1 for a name of 20 characters, so a byte lost or
        // doubled where pieces meet shifts all that follows.
        for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 131 + qstrlen(name)) >> 3);
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(big), big.size());
    }
    // The expected bytes are read from the server's folder before the download, because a complete
    // download deletes it. The count is the run's 600 files plus the five large ones.
    QMap<QString, QByteArray> expected;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        expected.insert(name, f.readAll());
    }
    ASSERT_EQ(expected.size(), 605);

    const QString local = tempDir("descarga_rangos");
    process::TmvDCOMFileTransfer::DownloadFilesFromServerDir(*c, folder, local, false);
    QMap<QString, QByteArray> got;
    // Hidden files are included, so a partial file left behind would appear as an extra key and
    // fail the comparison.
    for (const QString& name : QDir(local).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(local + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        got.insert(name, f.readAll());
    }
    // The names are compared first, so a missing or extra file is named in the failure. The
    // contents go through EXPECT_TRUE, which does not print megabytes of data when they differ.
    EXPECT_EQ(got.keys(), expected.keys());
    EXPECT_TRUE(got == expected) << "every file byte for byte";
    EXPECT_FALSE(QDir(folder).exists()) << "every file came down: the server's copy goes";
}

// The listing a download's batches share is kept only while the folder and its shelves are as
// they were: a file added since shows in the next listing, even when the folders' modification
// times are set back to what they were.
TEST_P(ServerFilesTest, AFileAddedAfterAListingShowsInTheNext) {
    int run = 0;
    auto c = server->session("NOMINA", 1, &run);
    const QString folder = runWithFiles(*c, run, 2);
    ASSERT_FALSE(folder.isEmpty());
    const QString shelf = server::RunFolderStore::shelf(folder, "000000001_9");
    // folders whose modification time says an hour old
    const auto age = [](const QString& dir) {
        // utimensat takes the access time first and the modification time second; both are set an
        // hour back. An ASSERT inside this lambda leaves only the lambda, not the test.
        const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir).constData(), old, 0), 0);
    };
    const auto listed = [&] {
        const AppServerFixture::Call r = AppServerFixture::generic(*c, "GetFileList", {Variant(folder)});
        EXPECT_EQ(r.code, 0) << r.error.toStdString();
        QStringList names;
        for (const QString& path : r.output.value(0).toString().split("\r\n", Qt::SkipEmptyParts))
            names << QFileInfo(path).fileName();
        return names;
    };
    const auto write = [](const QString& path) {
        // The QFile is closed when the lambda returns, so the bytes are on disk before the next
        // listing is asked for.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nuevo\n");
    };
    // The folders are aged only after the shelf was made, since creating an entry in a folder
    // renews its modification time.
    age(folder);
    age(shelf);
    EXPECT_EQ(listed(), (QStringList{"archivo_1.txt", "archivo_2.txt"}));
    write(shelf + "/archivo_3.txt");
    EXPECT_EQ(listed(), (QStringList{"archivo_1.txt", "archivo_2.txt", "archivo_3.txt"})) << "in a shelf";
    // Adding archivo_3.txt renewed the shelf's modification time, and this sets it an hour back
    // again. A listing kept and judged by that time alone could now pass for current with only two
    // files in it.
    age(shelf);
    EXPECT_EQ(listed(), (QStringList{"archivo_1.txt", "archivo_2.txt", "archivo_3.txt"}));
    write(folder + "/archivo_4.txt");
    EXPECT_EQ(listed(), (QStringList{"archivo_1.txt", "archivo_2.txt", "archivo_3.txt", "archivo_4.txt"}))
        << "in the folder";
}

// A file larger than a batch comes alone, in pieces of the budget, for a client that asks with
// an offset; the download puts the pieces together into the whole file.
TEST_P(ServerFilesTest, AFileLargerThanABatchComesInPiecesAndDownloadsWhole) {
    int run = 0;
    auto c = server->session("NOMINA", 1, &run);
    const QString folder = runWithFiles(*c, run, 2);
    ASSERT_FALSE(folder.isEmpty());
    // between the two small files by name; larger than the client's 16 MB batch
    QByteArray big(20 * 1024 * 1024 + 7, Qt::Uninitialized);
    // The size is 20,971,527 bytes. Every byte is written here, as the buffer was created
    // uninitialized.
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 7919) >> 8);
    {
        // The inner block closes the file, and so flushes it, before the server is asked to read
        // it.
        QFile f(folder + "/archivo_1_grande.bin");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(big), big.size());
    }
    // What one call must answer. bytes is the size of the first content, or -1 where it is not
    // checked; next and nextOffset are the position the following call has to send back.
    struct Piece {
        QStringList names;
        qsizetype bytes;
        int next;
        qint64 nextOffset;
    };
    const qint64 budget = 8 * 1024 * 1024;
    // By name the order is archivo_1.txt, archivo_1_grande.bin, archivo_2.txt, because a dot sorts
    // before an underscore. The large file is index 1 and gives two pieces of 8,388,608 bytes; the
    // 4,194,311 left over leave room in the budget, so archivo_2.txt comes in the same answer and
    // next is -1.
    const QList<Piece> expected{
        {{"archivo_1.txt"}, -1, 1, 0},  // the small file alone: the big one does not fit beside it
        {{"archivo_1_grande.bin"}, budget, 1, budget},
        {{"archivo_1_grande.bin"}, budget, 1, 2 * budget},
        {{"archivo_1_grande.bin", "archivo_2.txt"}, -1, -1, 0},
    };
    QByteArray joined;
    int next = 0;
    qint64 offset = 0;
    for (const Piece& p : expected) {
        const AppServerFixture::Call r = AppServerFixture::generic(
            *c, "GetFiles", {Variant(folder), Variant(next), Variant(budget), Variant(offset)});
        ASSERT_EQ(r.code, 0) << r.error.toStdString();
        // Sending an offset, even 0, adds a fourth value to the answer: the offset to go on from
        // within the file that next names. It is 0 when the next call begins a file or nothing is
        // left.
        ASSERT_EQ(r.output.size(), 4);
        QStringList names;
        for (int i = 0; i < r.output[0].arrayLength(); ++i) names << r.output[0][i].toString();
        EXPECT_EQ(names, p.names);
        for (int i = 0; i < names.size(); ++i) {
            // Names and contents share their positions, so only the pieces of the large file are
            // joined, in the order they came. The last answer also carries a small file, which
            // must stay out.
            if (names[i] == "archivo_1_grande.bin") joined += r.output[1][i].toByteArray();
        }
        if (p.bytes >= 0) {
            EXPECT_EQ(r.output[1][0].toByteArray().size(), p.bytes);
        }
        next = r.output[2].toInt();
        offset = r.output[3].toInt64();
        EXPECT_EQ(next, p.next);
        EXPECT_EQ(offset, p.nextOffset);
    }
    EXPECT_TRUE(joined == big) << "the pieces make the file";
    // without an offset every file comes whole, as before
    const AppServerFixture::Call whole =
        AppServerFixture::generic(*c, "GetFiles", {Variant(folder), Variant(1), Variant(budget)});
    // Without an offset the answer has three values and the budget does not cut a file: starting
    // at index 1, all 20,971,527 bytes come in one answer although the budget is 8 MB.
    ASSERT_EQ(whole.code, 0) << whole.error.toStdString();
    ASSERT_EQ(whole.output.size(), 3);
    EXPECT_EQ(whole.output[1][0].toByteArray().size(), big.size());

    const QString local = tempDir("descarga_en_piezas");
    process::TmvDCOMFileTransfer::DownloadFilesFromServerDir(*c, folder, local, false);
    EXPECT_EQ(QDir(local).entryList(QDir::Files),
              (QStringList{"archivo_1.txt", "archivo_1_grande.bin", "archivo_2.txt"}));
    QFile got(local + "/archivo_1_grande.bin");
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_TRUE(got.readAll() == big);
    EXPECT_TRUE(QDir(local).entryList({".*.part"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QDir(folder).exists()) << "every file came down: the server's copy goes";
}

// A shelf is a subfolder of the run's folder whose files count as the run's own. The test puts a
// file in one and follows it through the listing, the single read, the batch and the download,
// where the subfolder must no longer show.
TEST_P(ServerFilesTest, AShelfsFilesAreListedFetchedAndDownloadedAsTheFoldersOwn) {
    int run = 0;
    auto c = server->session("NOMINA", 1, &run);
    const QString folder = runWithFiles(*c, run, 2);
    ASSERT_FALSE(folder.isEmpty());
    const QString shelf = server::RunFolderStore::shelf(folder, "000000001_9");
    EXPECT_EQ(server::RunFolderStore::shelf(folder, "000000001_9"), shelf) << "made once";
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // archivo_15.txt sorts between archivo_1.txt and archivo_2.txt, so the shelf's file must land
    // in the middle of the listing. Appending the shelf's files after the folder's own would fail.
    write(shelf + "/archivo_15.txt", "del estante\n");
    // A name that begins with a dot stands for a file still being written, and it must appear in
    // neither the listing nor the batch.
    write(shelf + "/.a_medias.txt", "escribiéndose");
    // neither another hidden folder nor a link named like a shelf is one
    QDir(folder).mkdir(".otra");
    write(folder + "/.otra/oculto.txt", "x");
    const QString outside = tempDir("fuera_del_estante");
    write(outside + "/ajeno.txt", "x");
    // The link carries the shelf prefix and leads to a real folder with a file in it, so only its
    // being a link tells it from a shelf.
    QFile::link(outside, folder + "/" + server::RunFolderStore::kShelfPrefix + "enlace");

    const AppServerFixture::Call list = AppServerFixture::generic(*c, "GetFileList", {Variant(folder)});
    ASSERT_EQ(list.code, 0) << list.error.toStdString();
    EXPECT_EQ(list.output.value(0).toString().split("\r\n"),
              (QStringList{folder + "/archivo_1.txt", shelf + "/archivo_15.txt", folder + "/archivo_2.txt"}))
        << "by file name, wherever the file sits";
    const AppServerFixture::Call one =
        AppServerFixture::generic(*c, "GetFile", {Variant(shelf + "/archivo_15.txt")});
    ASSERT_EQ(one.code, 0) << one.error.toStdString();
    EXPECT_EQ(one.output.value(0).toByteArray(), "del estante\n");
    const AppServerFixture::Call batch =
        AppServerFixture::generic(*c, "GetFiles", {Variant(folder), Variant(0), Variant(1 << 20)});
    ASSERT_EQ(batch.code, 0) << batch.error.toStdString();
    ASSERT_EQ(batch.output[0].arrayLength(), 3);
    EXPECT_EQ(batch.output[0][1].toString(), "archivo_15.txt")
        << "names only: the client writes them side by side";
    EXPECT_EQ(batch.output[1][1].toByteArray(), "del estante\n");

    const QString local = tempDir("descarga_estante");
    process::TmvDCOMFileTransfer::DownloadFilesFromServerDir(*c, folder, local, false);
    // Folders and hidden entries are asked for too, so the exact list also proves that the client
    // made no shelf folder and left no partial file.
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot),
              (QStringList{"archivo_1.txt", "archivo_15.txt", "archivo_2.txt"}));
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(QFile::exists(outside + "/ajeno.txt")) << "a link is not followed when the folder goes";
}

TEST_P(ServerFilesTest, FoldersOlderThanTheRetentionGoWhenTheNextRunFolderIsMade) {
    int run = 0;
    auto c = server->session("NOMINA", 1, &run);
    // Both folders belong to the same run number, so a run can own several and each expires by its
    // own creation time.
    const QString old = runWithFiles(*c, run, 2);
    const QString recent = runWithFiles(*c, run, 1);
    ASSERT_FALSE(old.isEmpty());
    db::Connection db(db::DatabaseUrl::parse(server->databaseUrl()));
    // the first run was registered ten days ago
    db.execute("UPDATE SV_RUTAS SET FEC_CREA = :F WHERE RUT_SERV = :R",
               {{"F", data::FieldType::DateTime, Variant::date(dt::now() - 10)},
                {"R", data::FieldType::String, old}});
    // A second store over the server's own root, with its own retention setting. The server's
    // store keeps the setting it was started with.
    server::RunFolderStore store(server->server().folders().root());
    EXPECT_EQ(store.removeExpired(db), 0) << "no retention set: every folder stays";
    store.setRetentionHours(24 * 7);
    // Making a folder is what clears the expired ones. The limit is 168 hours: the folder set back
    // ten days, or 240 hours, goes, while the one made a moment ago stays.
    const QString made = store.create(db, "NOMINA", run, "VNmVadar");
    EXPECT_FALSE(QDir(old).exists());
    EXPECT_TRUE(QDir(recent).exists());
    EXPECT_TRUE(QDir(made).exists());
    // The registration must go together with the folder, or the table would keep naming a path
    // that no longer exists.
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM SV_RUTAS WHERE RUT_SERV = :R", {{"R", data::FieldType::String, old}})
            .toInt(),
        0);
    EXPECT_EQ(AppServerFixture::generic(*c, "GetFileList", {Variant(old)}).code, 1);
}

TEST_P(ServerFilesTest, EveryOtherPathIsRefused) {
    int run = 0;
    auto c = server->session("NOMINA", 1, &run);
    const QString folder = runWithFiles(*c, run, 1);
    ASSERT_FALSE(folder.isEmpty());
    QFile::link("/etc/passwd", folder + "/enlace.txt");
    // This link stays inside the run's folder and leads to a file the owner may read. It is still
    // left out of the listing and the batch below, so links are skipped wherever they lead.
    QFile::link(folder + "/archivo_1.txt", folder + "/enlace_interno.txt");
    {
        QFile hidden(folder + "/.a_medias.txt");
        ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    }
    // The subfolder really exists, so the path through sub and back names a real file, and
    // deleting sub is refused for what it is rather than for being absent.
    QDir(folder).mkdir("sub");
    const QString store = server->server().folders().root();
    // A real file beside the store's root. The end of the test checks that it is still there.
    QFile outside(store + "/../fuera.txt");
    outside.open(QIODevice::WriteOnly);
    outside.write("x");
    outside.close();

    auto otherUser = server->session("AUDITOR", 1);
    // who only borrows the connection; c and otherUser own the two sessions and outlive the list.
    struct Case {
        const char* name;
        rpc::DCOMConnection* who;
        QString function;
        QString path;
    };
    const QList<Case> cases{
        {"system file", c.get(), "GetFile", "/etc/passwd"},
        {"dot dot out of the folder", c.get(), "GetFile", folder + "/../../../fuera.txt"},
        {"dot dot back inside", c.get(), "GetFile", folder + "/sub/../archivo_1.txt"},
        {"link out of the store", c.get(), "GetFile", folder + "/enlace.txt"},
        {"store root", c.get(), "GetFileList", store},
        {"user folder above the run", c.get(), "GetFileList", QFileInfo(folder).absolutePath()},
        {"a folder as a file", c.get(), "GetFile", folder},
        {"relative", c.get(), "GetFileList", "NOMINA"},
        {"another users list", otherUser.get(), "GetFileList", folder},
        {"another users file", otherUser.get(), "GetFile", folder + "/archivo_1.txt"},
        {"another users delete", otherUser.get(), "DeleteServerDir", folder},
        {"deleting a subfolder", c.get(), "DeleteServerDir", folder + "/sub"},
        {"deleting the store", c.get(), "DeleteServerDir", store},
        {"another users batch", otherUser.get(), "GetFiles", folder},
        {"batch of the store", c.get(), "GetFiles", store},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const AppServerFixture::Call r = AppServerFixture::generic(*k.who, k.function, {Variant(k.path)});
        EXPECT_EQ(r.code, 1);
        // The text repeats the path exactly as it was sent and is the same for each case, so the
        // answer does not tell a path that exists from one that does not, nor another user's
        // folder from a system file.
        EXPECT_EQ(r.error, QStringLiteral("La ruta \"%1\" no está disponible en el servidor").arg(k.path));
        EXPECT_TRUE(r.output.isEmpty());
    }
    // links and hidden files are not listed as the run's files, and nothing was removed
    const AppServerFixture::Call list = AppServerFixture::generic(*c, "GetFileList", {Variant(folder)});
    // The whole string is compared: one path and no separator. Both links, the hidden file and the
    // subfolder are in the folder at this point and none may appear.
    EXPECT_EQ(list.output.value(0).toString(), folder + "/archivo_1.txt");
    // Only the folder is sent; the start index and the budget may be left out.
    const AppServerFixture::Call batch = AppServerFixture::generic(*c, "GetFiles", {Variant(folder)});
    ASSERT_EQ(batch.code, 0) << batch.error.toStdString();
    ASSERT_EQ(batch.output.value(0).arrayLength(), 1);
    EXPECT_EQ(batch.output[0][0].toString(), "archivo_1.txt");
    EXPECT_TRUE(QFile::exists("/etc/passwd"));
    EXPECT_TRUE(QFile::exists(store + "/../fuera.txt"));
}

// Here the path is one the auditor's own run was given, so the owner is right and only what lies
// on disk has changed. The check therefore has to look at the links along the path, not just at
// its text.
TEST_P(ServerFilesTest, ARunFolderReplacedByALinkIsNeitherFollowedNorDeletedThrough) {
    int run = 0;
    auto nomina = server->session("NOMINA", 1, &run);
    const QString theirs = runWithFiles(*nomina, run, 1);
    int ownRun = 0;
    auto auditor = server->session("AUDITOR", 1, &ownRun);
    const QString mine = runWithFiles(*auditor, ownRun, 1);
    ASSERT_FALSE(theirs.isEmpty());
    ASSERT_FALSE(mine.isEmpty());
    // the auditor's own folder, and then the folder of its user, become links to NOMINA's
    ASSERT_TRUE(QDir(mine).removeRecursively());
    ASSERT_TRUE(QFile::link(theirs, mine));
    const QString userFolder = QFileInfo(mine).absolutePath();
    // A path under the auditor's user folder that ends in the name of NOMINA's run folder. Once
    // the user folder is a link, it leads to NOMINA's files though its text stays within the
    // auditor's.
    const QString sibling = userFolder + "/" + QFileInfo(theirs).fileName();
    struct Case {
        const char* name;
        QString function, path;
    };
    const QList<Case> cases{
        {"list through the link", "GetFileList", mine},
        {"file through the link", "GetFile", mine + "/archivo_1.txt"},
        {"batch through the link", "GetFiles", mine},
        {"the target's own path", "GetFileList", theirs},
        {"delete through the link", "DeleteServerDir", mine},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const AppServerFixture::Call r = AppServerFixture::generic(*auditor, k.function, {Variant(k.path)});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.error, QStringLiteral("La ruta \"%1\" no está disponible en el servidor").arg(k.path));
    }
    // a link higher up: the user folder itself
    const QString moved = userFolder + "_antes";
    // The real user folder is moved aside first, because a link cannot be made where an entry
    // already exists.
    ASSERT_TRUE(QDir().rename(userFolder, moved));
    ASSERT_TRUE(QFile::link(QFileInfo(theirs).absolutePath(), userFolder));
    EXPECT_EQ(AppServerFixture::generic(*auditor, "GetFile", {Variant(sibling + "/archivo_1.txt")}).code, 1);
    EXPECT_EQ(AppServerFixture::generic(*auditor, "DeleteServerDir", {Variant(sibling)}).code, 1);
    // This removes the link itself and not the folder it leads to, which frees the name so that
    // the real folder can be moved back.
    QFile::remove(userFolder);
    QDir().rename(moved, userFolder);
    EXPECT_TRUE(QFile::exists(theirs + "/archivo_1.txt")) << "NOMINA's folder is untouched";
    // The owner can still list the folder, so the refused calls took away neither its files nor
    // its registration.
    EXPECT_EQ(AppServerFixture::generic(*nomina, "GetFileList", {Variant(theirs)}).code, 0);
}

// Each test above runs twice, once on SQLite and once on PostgreSQL, with serverDbName giving the
// suffix that tells the two apart in the results.
INSTANTIATE_TEST_SUITE_P(Db, ServerFilesTest, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
