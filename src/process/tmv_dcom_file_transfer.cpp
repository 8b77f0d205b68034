#include "process/tmv_dcom_file_transfer.h"
#include "process/phase_clock.h"

#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/sys.h"
#include "platform/variant.h"
#include "process/batch_file_writer.h"
#include "process/tmv_dcom_client.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace veltra::process {

namespace {

// One request; the answer array as it came (Unassigned when the server gave none).
int call(rpc::DCOMConnection& dcom, const QString& function, const Variant& argument, Variant& answer) {
    Variant request(VariantArray{Variant(function), argument});
    answer = Variant(VariantArray());
    return TmvDCOMClient::invokeGeneric(dcom, request, answer);
}

QString errorText(const Variant& answer) {
    return answer.arrayLength() > 0 ? answer[0].toString() : QString();
}

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

constexpr qint64 kBatchBytes = qint64(16) * 1024 * 1024;
// Fetched side by side on as many connections from this many files on: one call's answer is
// read, decoded and written while the others are on the wire or being read on the server.
constexpr int kRangesFrom = 256;
constexpr int kRanges = 8;
// A range's calls ask for less, since its last answer may run past the range's end.
constexpr qint64 kRangeBatchBytes = qint64(4) * 1024 * 1024;

// The files [from, past) of the folder (past < 0: to its end), many per call ("GetFiles"), into
// writer: answers false when the server does not offer the function, so the caller falls back to
// one call per file. Counts the files it could not fetch in failures (the writer counts its own).
bool fetchRange(rpc::DCOMConnection& dcom, const QString& folder, BatchFileWriter& writer, int from, int past,
                qint64 budget, int& failures) {
    qint64 offset = 0;  // where the piece of file `from` starts, for a file too large for a batch
    bool first = true;
    bool pieces = true;  // until a server refuses the offset: then every file comes whole
    for (;;) {
        // the function's arguments follow its name in the request, each in its own element
        VariantArray arguments{Variant(QStringLiteral("GetFiles")), Variant(folder), Variant(from),
                               Variant(budget)};
        if (pieces) arguments << Variant(offset);
        Variant request(arguments);
        Variant answer(VariantArray{});
        int code = 1;
        try {
            code = TmvDCOMClient::invokeGeneric(dcom, request, answer);
        } catch (const Error&) {
            // a server of another kind may raise on an argument it does not expect
        }
        if (code != 0 || answer.arrayLength() < 4) {
            if (first && pieces) {
                pieces = false;
                continue;
            }
            if (first) return false;
            ++failures;  // the rest of the folder stays on the server
            return true;
        }
        first = false;
        const Variant& names = answer[1];
        const Variant& contents = answer[2];
        int n = std::min(names.arrayLength(), contents.arrayLength());
        failures += std::max(names.arrayLength(), contents.arrayLength()) - n;
        // a server without pieces answers no offset: every file whole
        qint64 nextOffset = answer.arrayLength() > 4 && !answer[4].isEmptyOrNull()
                                ? std::max<qint64>(0, answer[4].toInt64())
                                : 0;
        int next = answer[3].isEmptyOrNull() ? -1 : answer[3].toInt();
        // the files past the range are the next range's
        if (past >= 0 && from + n > past) {
            n = std::max(0, past - from);
            next = -1;
            nextOffset = 0;
        }
        QStringList batchNames;
        QList<QByteArray> batchContents;
        batchNames.reserve(n);
        batchContents.reserve(n);
        for (int i = 0; i < n; ++i) {
            batchNames << sys::extractFileName(names[i].toString());
            batchContents << (contents[i].isEmptyOrNull() ? QByteArray() : contents[i].toByteArray());
        }
        writer.add(std::move(batchNames), std::move(batchContents), offset > 0 && n > 0,
                   nextOffset > 0 && n > 0);
        from = next;
        offset = from >= 0 ? nextOffset : 0;
        if ((from <= 0 || (past >= 0 && from >= past)) && offset == 0) break;
    }
    return true;
}

// The folder's files in batches: answers false when the server does not offer them. Sets durable
// when every file came and is on disk with its name.
bool downloadInBatches(rpc::DCOMConnection& dcom, const QString& folder, const QString& target, int count,
                       int& failures, bool& durable) {
    // connections of the same session for the ranges after the first, noted where this one's are
    std::vector<std::unique_ptr<rpc::DCOMConnection>> twins;
    const int ranges = count >= kRangesFrom ? kRanges : 1;
    for (int r = 1; r < ranges; ++r) {
        twins.push_back(dcom.twin(dcom.callControl()));
        if (!twins.back()) {
            twins.clear();
            break;
        }
    }
    if (twins.empty()) {
        // the files reach the disk on the writer's thread while the next batch is on the wire
        BatchFileWriter writer(target);
        if (!fetchRange(dcom, folder, writer, 0, -1, kBatchBytes, failures)) return false;
        failures += writer.finish();
        durable = failures == 0 && writer.durable();
        return true;
    }
    const int parts = int(twins.size()) + 1;
    struct Range {
        std::unique_ptr<BatchFileWriter> writer;
        int failures = 0;
        bool offered = true;
        bool durable = false;
    };
    std::vector<Range> all(static_cast<std::size_t>(parts));
    const auto fetch = [&](int r) {
        Range& range = all[std::size_t(r)];
        range.writer = std::make_unique<BatchFileWriter>(target);
        rpc::DCOMConnection& connection = r == 0 ? dcom : *twins[std::size_t(r - 1)];
        const int from = int(qint64(count) * r / parts), past = int(qint64(count) * (r + 1) / parts);
        try {
            // the last range goes on to the folder's end: a file added after the listing comes too
            range.offered = fetchRange(connection, folder, *range.writer, from, r + 1 == parts ? -1 : past,
                                       kRangeBatchBytes, range.failures);
        } catch (const std::exception&) {
            ++range.failures;
        }
        range.failures += range.writer->finish();
        range.durable = range.offered && range.failures == 0 && range.writer->durable();
    };
    std::vector<std::thread> threads;
    for (int r = 1; r < parts; ++r) threads.emplace_back(fetch, r);
    fetch(0);
    for (std::thread& t : threads) t.join();
    durable = true;
    for (const Range& r : all) {
        if (!r.offered) return false;
        failures += r.failures;
        durable = durable && r.durable;
    }
    return true;
}

void writeFile(const QString& fileName, const QByteArray& content) {
    const QString path = sys::nativePath(fileName);
    // Written beside the target and renamed into place, so a half-written file never remains.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Error(QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
}

}  // namespace

QString TmvDCOMFileTransfer::GetFileListFromServer(const QString& DirOrig, rpc::DCOMConnection& DCOMServer,
                                                   QString& pStError) {
    pStError.clear();
    Variant answer;
    if (call(DCOMServer, QStringLiteral("GetFileList"), Variant(DirOrig), answer) != 0) {
        pStError = errorText(answer);
        return QString();
    }
    if (answer.arrayLength() < 2) {
        pStError = QStringLiteral("Error: Lista no recuperada");
        return QString();
    }
    return answer[1].toString();
}

bool TmvDCOMFileTransfer::GetFileFromServer(const QString& FileNameOrig, const QString& FileNameDest,
                                            rpc::DCOMConnection& DCOMServer, QString& pStError) {
    pStError.clear();
    Variant answer;
    if (call(DCOMServer, QStringLiteral("GetFile"), Variant(FileNameOrig), answer) != 0) {
        pStError = errorText(answer);
        return false;
    }
    if (answer.arrayLength() < 2) {
        pStError = QStringLiteral("Error: Archivo no recuperado");
        return false;
    }
    writeFile(FileNameDest, answer[1].isEmptyOrNull() ? QByteArray() : answer[1].toByteArray());
    return true;
}

bool TmvDCOMFileTransfer::DeleteServerDir(const QString& ServerDirName, rpc::DCOMConnection& DCOMServer,
                                          QString& pStError) {
    pStError.clear();
    Variant answer;
    if (call(DCOMServer, QStringLiteral("DeleteServerDir"), Variant(ServerDirName), answer) != 0) {
        pStError = errorText(answer);
        return false;
    }
    return true;
}

QString TmvDCOMFileTransfer::lastFolderName(const QString& pDirectorio) {
    QString folder = pDirectorio;
    if (!folder.isEmpty() && isSeparator(folder.back())) folder.chop(1);
    return sys::extractFileName(folder);
}

QString TmvDCOMFileTransfer::DownloadFilesFromServerDir(rpc::DCOMConnection& DCOMServer,
                                                        const QString& pDirectorio, const QString& pRutaLocal,
                                                        bool pConservaRutaBase, int pCantidad) {
    QString result;
    QString target = sys::nativePath(pRutaLocal);
    if (pConservaRutaBase) {
        result = lastFolderName(pDirectorio);
        target = QDir(target).filePath(result);
    }
    sys::forceDirectories(target);

    QString error;
    int failures = 0;
    // Files that did not come down are not a finished download: the user hears it, and the
    // server keeps the folder so that they can be fetched again.
    const auto partial = [&] {
        const QString files = failures == 1
                                  ? QStringLiteral("No se pudo descargar 1 archivo")
                                  : QStringLiteral("No se pudieron descargar %1 archivos").arg(failures);
        return Error(files + QStringLiteral(
                                 " de la carpeta del servidor \"%1\"; la carpeta se conserva en el servidor")
                                 .arg(pDirectorio));
    };
    // how many files there are, to fetch them in ranges side by side
    int count = std::max(0, pCantidad);
    if (pCantidad < 0) {
        QString listError;
        const QString list = GetFileListFromServer(pDirectorio, DCOMServer, listError);
        if (listError.isEmpty())
            count =
                int(list.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts).size());
    }
    bool durable = false;
    if (downloadInBatches(DCOMServer, pDirectorio, target, count, failures, durable)) {
        if (failures > 0) throw partial();
        veltra::process::phase("files written and on disk");
        if (durable) DeleteServerDir(pDirectorio, DCOMServer, error);
        veltra::process::phase("server folder deleted");
        return result;
    }

    const QString list = GetFileListFromServer(pDirectorio, DCOMServer, error);
    if (!error.isEmpty()) throw Error(error);

    const QStringList files =
        list.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    for (const QString& serverFile : files) {
        const QString name = sys::extractFileName(serverFile);
        if (name.isEmpty()) continue;
        // a name that would leave the target folder is refused, and the server folder kept
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            ++failures;
            continue;
        }
        try {
            // A file the server would not hand over counts too: deleting the folder would lose it.
            if (!GetFileFromServer(serverFile, QDir(target).filePath(name), DCOMServer, error)) ++failures;
        } catch (const std::exception&) {
            ++failures;
        }
    }
    if (failures > 0) throw partial();
    DeleteServerDir(pDirectorio, DCOMServer, error);
    return result;
}

}  // namespace veltra::process
