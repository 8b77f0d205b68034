// Server file transfer against a loopback server that serves a folder of files by the suite's
// backslash paths: listing, fetching, deleting, and when the server folder must be kept.
#include "platform/error.h"
#include "process/test_tmv_dcom_server.h"
#include "process/tmv_dcom_file_transfer.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace veltra;
using veltra::process::TmvDCOMFileTransfer;
using veltra::test::answerOf;

namespace {

// The server side: files by server path, a set of paths that fail, and the deleted folders.
struct FileStore {
    QMap<QString, QByteArray> files;  // "D:\Runs\42\a.txt" -> content
    QSet<QString> failing;            // GetFile answers an error for these
    QSet<QString> withoutContent;     // GetFile answers only the error element
    QStringList deleted;
    bool batches = false;  // offers "GetFiles" (two files a call)
    int singleCalls = 0;   // "GetFile" calls
    std::mutex mutex;

    int generic(Variant& request, Variant& answer) {
        std::lock_guard lock(mutex);
        const QString function = request[0].toString();
        const QString path = request.arrayLength() > 1 ? request[1].toString() : QString();
        if (function == QLatin1String("GetFileList")) {
            QStringList listed;
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                if (it.key().startsWith(path)) listed << it.key();
            answer = answerOf({QString(), listed.join(QStringLiteral("\r\n"))});
            return 0;
        }
        if (function == QLatin1String("GetFiles") && batches) {
            // [folder, from, budget], each argument in its own element after the name
            if (request.arrayLength() != 4 || request[1].isArray()) {
                answer = answerOf({QStringLiteral("Argumentos no válidos")});
                return 1;
            }
            const int from = request[2].toInt();
            QStringList listed;
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                if (it.key().startsWith(path)) listed << it.key();
            VariantArray names, contents;
            int i = from;
            for (; i < listed.size() && i < from + 2; ++i) {
                names << Variant(listed[i].mid(path.size()));
                contents << Variant(files.value(listed[i]));
            }
            answer = Variant(VariantArray{Variant(QString()), Variant(names), Variant(contents),
                                          Variant(i < listed.size() ? i : -1)});
            return 0;
        }
        if (function == QLatin1String("GetFile")) {
            ++singleCalls;
            if (failing.contains(path)) {
                answer = answerOf({QStringLiteral("Archivo bloqueado: ") + path});
                return 1;
            }
            if (withoutContent.contains(path)) {
                answer = answerOf({QString()});
                return 0;
            }
            answer = answerOf({QString(), files.value(path)});
            return 0;
        }
        if (function == QLatin1String("DeleteServerDir")) {
            deleted << path;
            answer = answerOf({QString()});
            return 0;
        }
        answer = answerOf({QStringLiteral("Función no encontrada")});
        return 1;
    }
};

// A download that left files on the server says so, naming how many.
void expectPartial(const std::function<void()>& download) {
    try {
        download();
        ADD_FAILURE() << "a partial download was reported as finished";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("No se pudo descargar 1 archivo de la carpeta del servidor")))
            << e.message().toStdString();
    }
}

class FileTransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.setGeneric([this](Variant& r, Variant& a) { return store.generic(r, a); });
        server.configure(connection);
        store.files.insert(QStringLiteral("D:\\Runs\\42\\Recibos.pdf"), QByteArray("%PDF-1.4 recibos"));
        store.files.insert(QStringLiteral("D:\\Runs\\42\\Resumen.xlsx"),
                           QByteArray("PK\x03\x04 resumen", 13));
        store.files.insert(QStringLiteral("D:\\Runs\\42\\Notas ñ.txt"), QByteArray("línea"));
        local = test::tempDir(QStringLiteral("download"));
    }

    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    FileStore store;
    test::GenericServer server;
    rpc::DCOMConnection connection;
    QString local;
};

}  // namespace

TEST_F(FileTransferTest, DownloadsAFolderIntoItsOwnSubfolderAndDeletesIt) {
    const QString sub = TmvDCOMFileTransfer::DownloadFilesFromServerDir(
        connection, QStringLiteral("D:\\Runs\\42\\"), local, true);
    EXPECT_EQ(sub, QStringLiteral("42"));
    const QString target = QDir(local).filePath(QStringLiteral("42"));
    EXPECT_EQ(read(QDir(target).filePath(QStringLiteral("Recibos.pdf"))), QByteArray("%PDF-1.4 recibos"));
    EXPECT_EQ(read(QDir(target).filePath(QStringLiteral("Resumen.xlsx"))),
              QByteArray("PK\x03\x04 resumen", 13));
    EXPECT_EQ(read(QDir(target).filePath(QStringLiteral("Notas ñ.txt"))), QByteArray("línea"));
    EXPECT_EQ(store.deleted, QStringList{QStringLiteral("D:\\Runs\\42\\")});
}

TEST_F(FileTransferTest, AServerThatSendsManyFilesACallGetsNoCallPerFile) {
    store.batches = true;
    TmvDCOMFileTransfer::DownloadFilesFromServerDir(connection, QStringLiteral("D:\\Runs\\42\\"), local,
                                                    false);
    EXPECT_EQ(store.singleCalls, 0);
    EXPECT_EQ(read(QDir(local).filePath(QStringLiteral("Recibos.pdf"))), QByteArray("%PDF-1.4 recibos"));
    EXPECT_EQ(read(QDir(local).filePath(QStringLiteral("Notas ñ.txt"))), QByteArray("línea"));
    EXPECT_EQ(read(QDir(local).filePath(QStringLiteral("Resumen.xlsx"))),
              QByteArray("PK\x03\x04 resumen", 13));
    EXPECT_EQ(store.deleted, QStringList{QStringLiteral("D:\\Runs\\42\\")});
}

TEST_F(FileTransferTest, ABatchReplacesLocalFilesWholeAndKeepsTheFolderWhenOneCannotBeWritten) {
    store.batches = true;
    {
        QFile old(QDir(local).filePath(QStringLiteral("Recibos.pdf")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("una version anterior, mas larga que la nueva");
    }
    TmvDCOMFileTransfer::DownloadFilesFromServerDir(connection, QStringLiteral("D:\\Runs\\42\\"), local,
                                                    false);
    EXPECT_EQ(read(QDir(local).filePath(QStringLiteral("Recibos.pdf"))), QByteArray("%PDF-1.4 recibos"));
    // nothing half-written or hidden is left beside the files
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_EQ(store.deleted.size(), 1);

    // in a second run one name is taken by a folder: the others come down, the server keeps its copy
    store.deleted.clear();
    const QString again = test::tempDir(QStringLiteral("download_again"));
    QDir(again).mkpath(QStringLiteral("Resumen.xlsx"));
    expectPartial([&] {
        TmvDCOMFileTransfer::DownloadFilesFromServerDir(connection, QStringLiteral("D:\\Runs\\42\\"), again,
                                                        false);
    });
    EXPECT_EQ(read(QDir(again).filePath(QStringLiteral("Notas ñ.txt"))), QByteArray("línea"));
    EXPECT_TRUE(store.deleted.isEmpty());
}

TEST_F(FileTransferTest, WithoutTheBaseFolderFilesLandInTheChosenFolder) {
    const QString sub = TmvDCOMFileTransfer::DownloadFilesFromServerDir(
        connection, QStringLiteral("D:\\Runs\\42"), local, false);
    EXPECT_EQ(sub, QString());
    EXPECT_EQ(read(QDir(local).filePath(QStringLiteral("Recibos.pdf"))), QByteArray("%PDF-1.4 recibos"));
    EXPECT_EQ(store.deleted.size(), 1);
}

TEST_F(FileTransferTest, ServerFoldersSplitOnEitherSeparator) {
    const struct {
        const char* folder;
        const char* last;
    } cases[] = {
        {"D:\\Runs\\42\\", "42"},      {"D:\\Runs\\42", "42"},  {"/srv/veltra/runs/43/", "43"},
        {"/srv/veltra/runs/43", "43"}, {"D:\\Runs/44\\", "44"}, {"45", "45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TmvDCOMFileTransfer::lastFolderName(QString::fromUtf8(c.folder)), QString::fromUtf8(c.last))
            << c.folder;

    store.files.clear();
    store.files.insert(QStringLiteral("/srv/veltra/runs/43/total.csv"), QByteArray("1;2"));
    EXPECT_EQ(TmvDCOMFileTransfer::DownloadFilesFromServerDir(
                  connection, QStringLiteral("/srv/veltra/runs/43/"), local, true),
              QStringLiteral("43"));
    EXPECT_EQ(read(QDir(local).filePath(QStringLiteral("43/total.csv"))), QByteArray("1;2"));
}

TEST_F(FileTransferTest, OneFailedFileKeepsTheServerFolder) {
    const struct {
        const char* name;
        std::function<void(FileStore&)> spoil;
    } cases[] = {
        {"server error for one file",
         [](FileStore& s) { s.failing.insert(QStringLiteral("D:\\Runs\\42\\Resumen.xlsx")); }},
        {"answer without content",
         [](FileStore& s) { s.withoutContent.insert(QStringLiteral("D:\\Runs\\42\\Resumen.xlsx")); }},
        {"a name that leaves the folder",
         [](FileStore& s) { s.files.insert(QStringLiteral("D:\\Runs\\42\\.."), "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(store.mutex);
            store.failing.clear();
            store.withoutContent.clear();
            store.deleted.clear();
            c.spoil(store);
        }
        const QString target = test::tempDir(QStringLiteral("partial"));
        expectPartial([&] {
            TmvDCOMFileTransfer::DownloadFilesFromServerDir(connection, QStringLiteral("D:\\Runs\\42\\"),
                                                            target, false);
        });
        EXPECT_TRUE(store.deleted.isEmpty());
        // the other files still came down
        EXPECT_EQ(read(QDir(target).filePath(QStringLiteral("Recibos.pdf"))), QByteArray("%PDF-1.4 recibos"));
    }
}

TEST_F(FileTransferTest, ALocalFileThatCannotBeWrittenCountsAsAFailure) {
    // a folder where the file should go cannot be replaced by the file
    QDir(local).mkpath(QStringLiteral("Recibos.pdf"));
    expectPartial([&] {
        TmvDCOMFileTransfer::DownloadFilesFromServerDir(connection, QStringLiteral("D:\\Runs\\42\\"), local,
                                                        false);
    });
    EXPECT_TRUE(store.deleted.isEmpty());

    QString error;
    try {
        TmvDCOMFileTransfer::GetFileFromServer(QStringLiteral("D:\\Runs\\42\\Recibos.pdf"),
                                               QDir(local).filePath(QStringLiteral("Recibos.pdf")),
                                               connection, error);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create file \"")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Recibos.pdf")));
    }
}

TEST_F(FileTransferTest, AnEmptyListDeletesTheServerFolder) {
    store.files.clear();
    TmvDCOMFileTransfer::DownloadFilesFromServerDir(connection, QStringLiteral("D:\\Runs\\50\\"), local,
                                                    false);
    EXPECT_EQ(store.deleted, QStringList{QStringLiteral("D:\\Runs\\50\\")});
}

TEST_F(FileTransferTest, ErrorTextsOfTheSingleOperations) {
    QString error;
    store.withoutContent.insert(QStringLiteral("D:\\Runs\\42\\Recibos.pdf"));
    EXPECT_FALSE(TmvDCOMFileTransfer::GetFileFromServer(QStringLiteral("D:\\Runs\\42\\Recibos.pdf"),
                                                        QDir(local).filePath(QStringLiteral("r.pdf")),
                                                        connection, error));
    EXPECT_EQ(error, QStringLiteral("Error: Archivo no recuperado"));

    store.failing.insert(QStringLiteral("D:\\Runs\\42\\Resumen.xlsx"));
    EXPECT_FALSE(TmvDCOMFileTransfer::GetFileFromServer(QStringLiteral("D:\\Runs\\42\\Resumen.xlsx"),
                                                        QDir(local).filePath(QStringLiteral("r.xlsx")),
                                                        connection, error));
    EXPECT_EQ(error, QStringLiteral("Archivo bloqueado: D:\\Runs\\42\\Resumen.xlsx"));

    server.setGeneric([](Variant&, Variant& a) {
        a = answerOf({QString()});
        return 0;
    });
    EXPECT_EQ(TmvDCOMFileTransfer::GetFileListFromServer(QStringLiteral("D:\\Runs\\42"), connection, error),
              QString());
    EXPECT_EQ(error, QStringLiteral("Error: Lista no recuperada"));
    try {
        TmvDCOMFileTransfer::DownloadFilesFromServerDir(connection, QStringLiteral("D:\\Runs\\42"), local,
                                                        false);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error: Lista no recuperada"));
    }

    server.setGeneric([](Variant&, Variant& a) {
        a = answerOf({QStringLiteral("Ruta no permitida")});
        return 1;
    });
    EXPECT_FALSE(TmvDCOMFileTransfer::DeleteServerDir(QStringLiteral("C:\\Windows"), connection, error));
    EXPECT_EQ(error, QStringLiteral("Ruta no permitida"));
}
