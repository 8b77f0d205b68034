#include "process/tmv_dcom_file_transfer.h"

#include "platform/error.h"
#include "platform/sys.h"
#include "platform/variant.h"
#include "process/tmv_dcom_client.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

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
                                                        bool pConservaRutaBase) {
    QString result;
    QString target = sys::nativePath(pRutaLocal);
    if (pConservaRutaBase) {
        result = lastFolderName(pDirectorio);
        target = QDir(target).filePath(result);
    }
    sys::forceDirectories(target);

    QString error;
    const QString list = GetFileListFromServer(pDirectorio, DCOMServer, error);
    if (!error.isEmpty()) throw Error(error);

    int failures = 0;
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
    if (failures == 0) DeleteServerDir(pDirectorio, DCOMServer, error);
    return result;
}

}  // namespace veltra::process
